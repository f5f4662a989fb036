#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/world/EntityComponentLoader.h"

namespace zorva {

// Where the gameplay component loaders say what they left out of an entity
// file: a component of the wrong JSON type, a slot naming a weapon the
// database does not know, a slot without its collision filter. The entity
// itself still loads, without what was refused. The game's root keeps the
// one of the run (services().loaderReports); tests and tools install their
// own to collect the lines. Main thread only.
struct LoaderReports {
    // Empty: standard error.
    std::function<void(const std::string& line)> sink;
    // The entity file the reports are about now; empty names none. Set
    // through ScopedLoaderReportFile.
    std::string file;
};

// One line, "<component>: <problem>", or "<component>: <file>: <problem>"
// while a ScopedLoaderReportFile names a file, to the installed reports'
// sink; to standard error when none is installed or its sink is empty.
void reportLoaderProblem(const char* component, const std::string& problem);

// Names the entity file the reports made during its life are about (an
// empty name names none); the file named before comes back after it. Names
// nothing while no reports are installed.
class ScopedLoaderReportFile {
public:
    explicit ScopedLoaderReportFile(std::string file);
    ~ScopedLoaderReportFile();
    ScopedLoaderReportFile(const ScopedLoaderReportFile&) = delete;
    ScopedLoaderReportFile& operator=(const ScopedLoaderReportFile&) = delete;

private:
    // The reports named in, kept so that the file goes back where it was
    // set even if another table is installed meanwhile.
    LoaderReports* m_reports;
    std::string m_previous;
};

// A component loader whose reports name the file the world is making the
// entity from (World::spawningFile: an entity file, or the world file whose
// child it is): it names that file around the loader it wraps. The gameplay
// components' loaders are registered wrapped in one.
class FileNamingLoader : public grelt::EntityComponentLoader {
public:
    explicit FileNamingLoader(std::unique_ptr<grelt::EntityComponentLoader> loader) : m_loader(std::move(loader)) {}
    void loadComponent(const Json::Value& data, grelt::Entity entity, grelt::World& world) override;

private:
    std::unique_ptr<grelt::EntityComponentLoader> m_loader;
};

} // namespace zorva
