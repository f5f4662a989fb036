#pragma once
// The whole Metal-shaped API.
#include "Metal/MTLBuffer.h"
#include "Metal/MTLCommandBuffer.h"
#include "Metal/MTLCommandQueue.h"
#include "Metal/MTLDepthStencil.h"
#include "Metal/MTLDevice.h"
#include "Metal/MTLLibrary.h"
#include "Metal/MTLRenderCommandEncoder.h"
#include "Metal/MTLRenderPass.h"
#include "Metal/MTLRenderPipeline.h"
#include "Metal/MTLSampler.h"
#include "Metal/MTLTexture.h"
#include "Metal/MTLTypes.h"
