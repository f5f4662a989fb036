#pragma once
#include "MetalKit/MTKView.h"
