/*
 * Checks how named states are added, given handlers and run, one handler for each update. A state
 * needs addState first, then replaceState for its handler, and setState to make it current.
 */
#include "game/app/StateMachine.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zorva {
namespace {

TEST(StateMachine, AFreshMachineRunsNothing) {
    StateMachine machine;
    EXPECT_NO_THROW(machine.update());
    EXPECT_TRUE(machine.getCurrentState().empty());
}

TEST(StateMachine, AStateChangeTakesEffectAtTheNextUpdate) {
    StateMachine machine;
    std::vector<std::string> log;
    machine.addState("idle");
    machine.addState("attack");
    machine.replaceState("idle", [&] {
        log.push_back("idle begins");
        // The change is requested from inside the running handler, which must still finish: "idle
        // ends" is logged before "attack" gets its turn.
        machine.setState("attack");
        log.push_back("idle ends");
    });
    machine.replaceState("attack", [&] { log.push_back("attack"); });
    machine.setState("idle");

    machine.update();
    EXPECT_EQ(log, (std::vector<std::string>{"idle begins", "idle ends"}));
    machine.update();
    EXPECT_EQ(log.back(), "attack");

    // An unknown name leaves the current state alone.
    machine.setState("reload");
    machine.update();
    EXPECT_EQ(log.back(), "attack");
    // Two lines from the first update plus one "attack" from each of the two later ones.
    EXPECT_EQ(log.size(), 4u);
}

TEST(StateMachine, ADuplicateNameAlwaysMeansItsFirstState) {
    StateMachine machine;
    std::vector<std::string> log;
    machine.addState("idle");
    machine.addState("idle");
    machine.replaceState("idle", [&] { log.push_back("first"); });
    // replaceState does not create a state, so a handler for a name that was not added is dropped.
    machine.replaceState("reload", [&] { log.push_back("never stored"); });
    machine.setState("idle");
    machine.update();
    EXPECT_EQ(log, std::vector<std::string>{"first"});
    EXPECT_EQ(machine.getCurrentState(), grelt::Id("idle"));
}

TEST(StateMachine, AStateWithoutAHandlerFailsLoudly) {
    StateMachine machine;
    machine.addState("idle");
    machine.setState("idle");
    // Calling an empty std::function throws bad_function_call, and the machine lets it through.
    EXPECT_THROW(machine.update(), std::bad_function_call);
}

} // namespace
} // namespace zorva
