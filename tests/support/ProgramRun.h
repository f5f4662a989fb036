#pragma once
// Runs one of our command-line programs from a test and captures what it
// printed on both streams.

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace grelt::test {

struct ProgramRun {
    int status = -1;  // the exit status; -1 when it did not exit normally
    std::string out;
    std::string err;
};

// `commandLine` is handed to the shell as it stands (quote paths in it);
// standard error goes through `errFile`, a scratch file of the test.
inline ProgramRun runProgram(const std::string& commandLine, const std::filesystem::path& errFile) {
    ProgramRun run;
    const std::string command = commandLine + " 2>'" + errFile.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.out.append(buffer, n);
    const int raw = pclose(pipe);
    run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (FILE* err = std::fopen(errFile.c_str(), "r")) {
        while (std::size_t n = std::fread(buffer, 1, sizeof buffer, err)) run.err.append(buffer, n);
        std::fclose(err);
    }
    return run;
}

} // namespace grelt::test
