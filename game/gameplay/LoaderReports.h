#pragma once

#include <functional>
#include <string>

namespace zorva {

// Where the gameplay component loaders say what they left out of an entity
// file: a component of the wrong JSON type, a slot naming a weapon the
// database does not know, a slot without its collision filter. The entity
// itself still loads, without what was refused. Lines go to standard error
// unless a sink is installed (tests and tools collect them). Main thread only.
using LoaderReportSink = std::function<void(const std::string& line)>;

// An empty sink puts standard error back. Returns the sink it replaced.
LoaderReportSink setLoaderReportSink(LoaderReportSink sink);

// One line, "<component>: <problem>", or "<component>: <file>: <problem>"
// while a ScopedLoaderReportFile names a file.
void reportLoaderProblem(const char* component, const std::string& problem);

// Names the entity file the reports made during its life are about (an
// empty name names none); the file named before comes back after it.
class ScopedLoaderReportFile {
public:
    explicit ScopedLoaderReportFile(std::string file);
    ~ScopedLoaderReportFile();
    ScopedLoaderReportFile(const ScopedLoaderReportFile&) = delete;
    ScopedLoaderReportFile& operator=(const ScopedLoaderReportFile&) = delete;

private:
    std::string m_previous;
};

} // namespace zorva
