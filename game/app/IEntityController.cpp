/*
 * Makes an object by its registered name and hands it out only if it is an entity controller; any
 * other is destroyed on return.
 */
#include "game/app/IEntityController.h"

namespace zorva {

std::shared_ptr<IEntityController> IEntityController::create(grelt::Id name) {
    std::unique_ptr<RObject> object = RObject::create(name);
    if (auto* controller = dynamic_cast<IEntityController*>(object.get())) {
        // Ownership is given up first, or the object would be deleted twice.
        object.release();
        return std::shared_ptr<IEntityController>(controller);
    }
    return nullptr;
}

} // namespace zorva
