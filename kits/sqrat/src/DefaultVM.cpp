/*
 * Keeps one machine pointer for the whole process, null until Set is called.
 */
#include "sqrat/Util.h"

namespace Sqrat {

namespace {
HSQUIRRELVM& defaultVm() {
    static HSQUIRRELVM vm = nullptr;
    return vm;
}
}  // namespace

HSQUIRRELVM DefaultVM::Get() { return defaultVm(); }

void DefaultVM::Set(HSQUIRRELVM vm) { defaultVm() = vm; }

}  // namespace Sqrat
