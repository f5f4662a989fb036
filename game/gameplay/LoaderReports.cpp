/*
 * Builds one-line loader problem reports and hands them to a sink or standard error, with the
 * current file name held in shared state that a scope object swaps in and puts back.
 */
#include "game/gameplay/LoaderReports.h"

#include <cstdio>
#include <utility>

#include "engine/world/World.h"
#include "game/app/GameServices.h"

namespace zorva {

void reportLoaderProblem(const char* component, const std::string& problem) {
    LoaderReports* reports = services().loaderReports;
    const std::string file = reports != nullptr ? reports->file : std::string();
    const std::string line = std::string(component) + ": " + (file.empty() ? problem : file + ": " + problem);
    if (reports != nullptr && reports->sink) {
        reports->sink(line);
    } else {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

ScopedLoaderReportFile::ScopedLoaderReportFile(std::string file) : m_reports(services().loaderReports) {
    if (m_reports != nullptr) {
        m_previous = std::exchange(m_reports->file, std::move(file));
    }
}

ScopedLoaderReportFile::~ScopedLoaderReportFile() {
    if (m_reports != nullptr) {
        // Scopes must end in reverse order of creation: with B opened inside A, B's end restores
        // A's name and A's end the earlier one.
        m_reports->file = std::move(m_previous);
    }
}

void FileNamingLoader::loadComponent(const Json::Value& data, grelt::Entity entity, grelt::World& world) {
    const ScopedLoaderReportFile naming(world.spawningFile());
    m_loader->loadComponent(data, entity, world);
}

} // namespace zorva
