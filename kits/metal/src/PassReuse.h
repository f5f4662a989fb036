#pragma once
// Render passes whose opening draws repeat what the same pass drew last time
// (a still camera over a skybox and backdrop layers) take the colour and
// depth those draws left from a copy kept then, and draw only the rest.
#include "Commands.h"

#include <memory>
#include <vector>

namespace MTL::detail {

using RetainedObjects = std::shared_ptr<const std::vector<std::shared_ptr<const void>>>;

// Runs the pass as executeRenderPass does, with the same bytes and the same
// statistics. ordinal is the pass's place among its command buffer's render
// passes; retained holds every object the pass's draws point at (kept alive
// while they are remembered, so an address seen again is the same object).
void executeRenderPassReusingOpening(const RenderPass& pass, unsigned ordinal, const RetainedObjects& retained,
                                     Statistics& stats);

} // namespace MTL::detail
