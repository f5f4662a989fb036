#pragma once

#include "engine/core/Allocator.h"

namespace grelt {

// The engine's global allocator, or a process-wide heap allocator when the
// engine has not created one (tools and tests using the renderer alone).
Allocator& renderAllocator();

}  // namespace grelt
