#include "game/ui/level/CompleteMissionDialog.h"

#include "game/app/Events.h"
#include "game/app/GameServices.h"

namespace zorva {

CompleteMissionDialog::CompleteMissionDialog(LevelUi* ui) : LevelDialog(ui, Options{kLayout, false}) {}

void CompleteMissionDialog::onClosed(bool completed) {
    publish(events::SimpleEvent{completed ? events::simple_event::LEAVE_MINING_LOCATION
                                          : events::simple_event::GO_ON_MINING});
}

} // namespace zorva
