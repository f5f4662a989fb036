/*
 * Compiles source text into a closure held in obj_, then runs it with the root table as its
 * environment. Compile and run errors are both returned as text and recorded with Error::Throw; a
 * missing machine, script or file only fills errorMessage.
 */
#include "sqrat/Script.h"

#include <fstream>
#include <iterator>

namespace Sqrat {

bool Script::CompileBuffer(const char* data, size_t size, std::string& errorMessage, const std::string& sourceName) {
    if (!vm_) {
        errorMessage = "no machine";
        return false;
    }
    // Must come before obj_ is overwritten, while it still names the old closure.
    Release();
    detail::StackGuard guard(vm_);
    if (SQ_FAILED(sq_compilebuffer(vm_, data, static_cast<SQInteger>(size), sourceName.c_str(), SQTrue))) {
        errorMessage = Error::LastErrorText(vm_);
        Error::Throw(vm_, errorMessage);
        return false;
    }
    sq_getstackobj(vm_, -1, &obj_);
    // sq_getstackobj takes no reference, so without this the closure could die once it leaves the
    // stack.
    AddRef();
    return true;
}

bool Script::CompileFile(const std::string& path, std::string& errorMessage) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        errorMessage = "cannot open " + path;
        return false;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return CompileBuffer(text.data(), text.size(), errorMessage, path);
}

bool Script::Run(std::string& errorMessage) {
    if (!vm_ || IsNull()) {
        errorMessage = "no compiled script";
        return false;
    }
    detail::StackGuard guard(vm_);
    sq_pushobject(vm_, obj_);
    sq_pushroottable(vm_);
    // The one parameter is the root table, passed as "this"; the script's return value is dropped.
    if (SQ_FAILED(sq_call(vm_, 1, SQFalse, SQTrue))) {
        errorMessage = Error::LastErrorText(vm_);
        Error::Throw(vm_, errorMessage);
        return false;
    }
    Error::ClearAfterSuccess(vm_);
    return true;
}

}  // namespace Sqrat
