#include "game/gameplay/LoaderReports.h"

#include <cstdio>
#include <utility>

namespace zorva {

namespace {

LoaderReportSink& installedSink() {
    static LoaderReportSink sink;
    return sink;
}

std::string& reportedFile() {
    static std::string file;
    return file;
}

} // namespace

LoaderReportSink setLoaderReportSink(LoaderReportSink sink) {
    return std::exchange(installedSink(), std::move(sink));
}

void reportLoaderProblem(const char* component, const std::string& problem) {
    const std::string& file = reportedFile();
    const std::string line = std::string(component) + ": " + (file.empty() ? problem : file + ": " + problem);
    if (const LoaderReportSink& sink = installedSink()) {
        sink(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

ScopedLoaderReportFile::ScopedLoaderReportFile(std::string file)
    : m_previous(std::exchange(reportedFile(), std::move(file))) {}

ScopedLoaderReportFile::~ScopedLoaderReportFile() { reportedFile() = std::move(m_previous); }

} // namespace zorva
