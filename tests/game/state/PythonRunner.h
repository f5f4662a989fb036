#pragma once

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace zorva::testing {

// Runs a Python program written in a test (an independent implementation
// to check ours against) with the given arguments and returns what it
// printed, without the final line break; empty when it did not run.
// Arguments are passed as they are: tests give plain words, paths and hex.
inline std::string runPython(const std::string& program, const std::vector<std::string>& args) {
    static int serial = 0;
    const std::filesystem::path script = std::filesystem::temp_directory_path() /
                                         ("zorva-test-" + std::to_string(::getpid()) + "-" +
                                          std::to_string(serial++) + ".py");
    std::ofstream(script) << program;
    std::string command = "python3 " + script.string();
    for (const std::string& arg : args) command += " '" + arg + "'";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        while (std::fgets(buffer, sizeof(buffer), pipe)) out += buffer;
        if (::pclose(pipe) != 0) out.clear();
    }
    std::filesystem::remove(script);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

} // namespace zorva::testing
