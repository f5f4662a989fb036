/*
 * Implements the public Bank handle over the BankImpl that resolve finds for it. A handle that no
 * longer resolves gives FMOD_ERR_INVALID_HANDLE, or false from isValid.
 */
#include "fmod/Bank.h"

#include "StudioImpl.h"

namespace FMOD::Studio {

namespace {

using namespace FMOD::detail;

BankImpl* impl(const Bank* bank) { return resolve<BankImpl>(bank, HandleKind::Bank); }

} // namespace

FMOD_RESULT Bank::unload() {
    BankImpl* bank = impl(this);
    if (bank == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    // Unloading invalidates the bank, so nothing may read it after this call.
    bank->system->unloadBank(*bank);
    return FMOD_OK;
}

FMOD_RESULT Bank::getEventCount(int* count) const {
    BankImpl* bank = impl(this);
    // Checked before the handle: with both wrong, the result is FMOD_ERR_INVALID_PARAM.
    if (count == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    if (bank == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    *count = static_cast<int>(bank->events.size());
    return FMOD_OK;
}

FMOD_RESULT Bank::getPath(char* path, int size, int* retrieved) const {
    BankImpl* bank = impl(this);
    if (bank == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    return copyPath(bank->fileName, path, size, retrieved);
}

bool Bank::isValid() const { return impl(this) != nullptr; }

} // namespace FMOD::Studio
