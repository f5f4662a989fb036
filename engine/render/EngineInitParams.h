#pragma once

#include <cstdint>
#include <string>

namespace grelt {

// Start parameters of the engine, copied by value. The render manager keeps a
// copy; the Metal back end takes its surface size and view from it.
struct EngineInitParams {
    std::int32_t windowWidth = 640;
    std::int32_t windowHeight = 480;
    bool firstOption = false;
    bool secondOption = false;
    // The platform view hosting the drawing surface (an MTK::View for the
    // Metal back end); not owned.
    void* nativeView = nullptr;
    bool thirdOption = false;
    std::string physicsConfigPath;
};

}  // namespace grelt
