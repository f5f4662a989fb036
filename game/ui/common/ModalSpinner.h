#pragma once

#include <functional>

// The modal spinner: a full-screen blocker with a spinning wheel while the
// game waits for a platform service (a cloud save). Input is off exactly
// while one is shown. At most one exists; showing another replaces it.
//
// An answer that never comes must not lock the player out: after
// kModalSpinnerGiveUpSeconds of real time the spinner hides itself, input
// comes back, and the owner's give-up action runs (its failure path) at the
// start of the next engine update.
namespace zorva::utils {

inline constexpr float kModalSpinnerGiveUpSeconds = 20.0f;

void showModalSpinner(std::function<void()> onGiveUp = {});
// Nothing when none is shown.
void hideModalSpinner();
bool isModalSpinnerShown();

} // namespace zorva::utils
