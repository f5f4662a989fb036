/*
 * The installed table is read afresh at each call, so creation follows whatever services() holds
 * then.
 */
#include "game/app/RObject.h"

#include "game/app/GameServices.h"
#include "game/app/NativeTypes.h"

namespace zorva {

std::unique_ptr<RObject> RObject::create(grelt::Id name) {
    const NativeTypes* types = services().nativeTypes;
    return types != nullptr ? types->create(name) : nullptr;
}

} // namespace zorva
