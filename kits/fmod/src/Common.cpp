/*
 * Helpers shared by the API classes: the text for a result code, a warning line on stderr, and the
 * copy of a path into a buffer the caller owns.
 */
#include "fmod/Common.h"

#include "StudioImpl.h"

#include <cstdio>
#include <cstring>

const char* FMOD_ErrorString(FMOD_RESULT result) {
    switch (result) {
    case FMOD_OK: return "No errors.";
    case FMOD_ERR_FILE_BAD: return "Error loading file.";
    case FMOD_ERR_FILE_EOF: return "End of file unexpectedly reached while trying to read essential data.";
    case FMOD_ERR_FILE_NOTFOUND: return "File not found.";
    case FMOD_ERR_FORMAT: return "Unsupported file or audio format.";
    case FMOD_ERR_HEADER_MISMATCH: return "The version of the kit does not match the caller's.";
    case FMOD_ERR_INITIALIZED: return "Cannot call this command after the system is initialized.";
    case FMOD_ERR_INVALID_HANDLE: return "An invalid object handle was used.";
    case FMOD_ERR_INVALID_PARAM: return "An invalid parameter was passed to this function.";
    case FMOD_ERR_NOTREADY: return "Operation could not be performed because the object is not ready.";
    case FMOD_ERR_OUTPUT_INIT: return "Error initializing the output device.";
    case FMOD_ERR_UNINITIALIZED: return "This command needs an initialized system.";
    case FMOD_ERR_UNSUPPORTED: return "A command issued was not supported by this object.";
    case FMOD_ERR_EVENT_ALREADY_LOADED: return "The specified bank has already been loaded.";
    case FMOD_ERR_EVENT_NOTFOUND: return "The requested event, bus or bank could not be found.";
    }
    // Reached by a value with no case above, such as an integer cast to the type.
    return "Unknown error.";
}

namespace FMOD::detail {

void warn(const std::string& what) { std::fprintf(stderr, "fmod: %s\n", what.c_str()); }

// The size reported counts the terminator and is the full need even when the copy is cut. For
// "bus:/" it is 6; a buffer of 4 then receives "bus" with its terminator, and the result is
// FMOD_ERR_INVALID_PARAM.
FMOD_RESULT copyPath(const std::string& text, char* path, int size, int* retrieved) {
    const int needed = static_cast<int>(text.size()) + 1;
    if (retrieved != nullptr) {
        *retrieved = needed;
    }
    // A null buffer is a question about the size and succeeds; a buffer of no size fails
    // untouched, as not even the terminator fits.
    if (path == nullptr || size <= 0) {
        return path == nullptr ? FMOD_OK : FMOD_ERR_INVALID_PARAM;
    }
    const int copied = needed <= size ? needed - 1 : size - 1;
    std::memcpy(path, text.data(), static_cast<std::size_t>(copied));
    path[copied] = '\0';
    return needed <= size ? FMOD_OK : FMOD_ERR_INVALID_PARAM;
}

} // namespace FMOD::detail
