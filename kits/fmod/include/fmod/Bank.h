#pragma once

#include "fmod/Common.h"

namespace FMOD::Studio {

// A loaded bank. Unloading it stops its events' instances at once and
// invalidates their handles and its own.
class Bank {
public:
    FMOD_RESULT unload();
    FMOD_RESULT getEventCount(int* count) const;
    // The file name it was loaded from, as given to loadBankFile.
    FMOD_RESULT getPath(char* path, int size, int* retrieved) const;
    bool isValid() const;

    Bank() = delete;
    ~Bank() = delete;
};

} // namespace FMOD::Studio
