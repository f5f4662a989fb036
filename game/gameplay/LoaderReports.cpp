#include "game/gameplay/LoaderReports.h"

#include <cstdio>

#include "game/app/GameServices.h"

namespace zorva {

void reportLoaderProblem(const char* component, const std::string& problem) {
    const std::string line = std::string(component) + ": " + problem;
    if (const auto& sink = services().loaderReports) {
        sink(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

} // namespace zorva
