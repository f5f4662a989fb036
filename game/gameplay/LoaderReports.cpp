#include "game/gameplay/LoaderReports.h"

#include <cstdio>
#include <utility>

namespace zorva {

namespace {

LoaderReportSink& installedSink() {
    static LoaderReportSink sink;
    return sink;
}

} // namespace

LoaderReportSink setLoaderReportSink(LoaderReportSink sink) {
    return std::exchange(installedSink(), std::move(sink));
}

void reportLoaderProblem(const char* component, const std::string& problem) {
    const std::string line = std::string(component) + ": " + problem;
    if (const LoaderReportSink& sink = installedSink()) {
        sink(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

} // namespace zorva
