// A compiled script, run with the root table as `this`. The compiled closure
// is held only as long as the Script object (or until Release).
#pragma once

#include "sqrat/Object.h"

#include <string>

namespace Sqrat {

class Script : public Object {
public:
    explicit Script(HSQUIRRELVM vm = DefaultVM::Get()) { vm_ = vm; }

    // Compile errors go to the machine's compile error handler as well.
    bool CompileString(const std::string& text, std::string& errorMessage, const std::string& sourceName = "") {
        return CompileBuffer(text.data(), text.size(), errorMessage, sourceName);
    }
    void CompileString(const std::string& text, const std::string& sourceName = "") {
        std::string error;
        if (!CompileString(text, error, sourceName)) throw Exception(error);
    }

    bool CompileBuffer(const char* data, size_t size, std::string& errorMessage, const std::string& sourceName = "");

    // Reads the whole file and compiles it, the path as source name.
    bool CompileFile(const std::string& path, std::string& errorMessage);

    // Runs the compiled script once. False (with the error text) when nothing
    // is compiled or the script raised an error.
    bool Run(std::string& errorMessage);
    void Run() {
        std::string error;
        if (!Run(error)) throw Exception(error);
    }
};

}  // namespace Sqrat
