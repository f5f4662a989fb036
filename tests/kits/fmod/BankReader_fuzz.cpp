// Any bytes as a bank file: read, or refused with a reason; never a crash.
// Text that is no JSON at all is not worth keeping.
#include "kits/fmod/src/BankReader.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FMOD::detail::BankDefinition bank;
    std::string error;
    const FMOD_RESULT result =
        FMOD::detail::readBank(std::string_view(reinterpret_cast<const char*>(data), size), bank, error);
    if (result == FMOD_OK) {
        for (const auto& event : bank.events) {
            // What a read bank promises its users.
            if (event.path.rfind("event:/", 0) != 0 || !FMOD::detail::isSafeDataPath(event.sound) ||
                event.minDistance > event.maxDistance) {
                std::abort();
            }
        }
    } else if (error.empty() || !bank.events.empty()) {
        std::abort();
    } else if (error.rfind("not valid JSON", 0) == 0) {
        return -1;
    }
    return 0;
}
