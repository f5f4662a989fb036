/*
 * Passes the dialog's result on to the callback given at construction; with an empty callback the
 * result is dropped.
 */
#include "game/ui/level/CompleteMissionDialog.h"

#include <utility>

namespace zorva {

CompleteMissionDialog::CompleteMissionDialog(LevelUi* ui, std::function<void(bool leave)> answer)
    : LevelDialog(ui, Options{kLayout, false}), m_answer(std::move(answer)) {}

void CompleteMissionDialog::onClosed(bool completed) {
    if (m_answer) m_answer(completed);
}

} // namespace zorva
