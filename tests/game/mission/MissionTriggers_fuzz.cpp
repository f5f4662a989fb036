// Any mission script's answers go through the trigger contract as the
// battle mode asks for them: the set-up calls, the intro table, frames of
// updates and completion tests, the victory, the rewards table, the outro
// table and its frames, and the respawn. Whatever the script answers (or
// raises, or loops on past its time budget), every call returns, and the
// rewards given stay in their range. Text that does not compile is not
// worth keeping.
//
// The input runs after the sample tree's boot script (its trigger classes
// are there) and defines a root function "triggers". The seeds
// (corpus/triggers) are the triggers() of the sample tree's missions, one
// per trigger class of data/script/missions/Battles.nut, and an object that
// answers every call as a won mission does.
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/resources/DefaultFileSystem.h"
#include "game/database/StandaloneGameData.h"
#include "game/mission/MissionTriggers.h"
#include "sqrat.h"

namespace {

constexpr int kFrames = 12;
constexpr float kFrameSeconds = 1.0f / 30.0f;

void checkRewards(const zorva::MissionRewards& rewards) {
    if (rewards.soft < 0 || rewards.soft > zorva::MissionTriggers::kMaxReward) std::abort();
    if (rewards.xp < 0 || rewards.xp > zorva::MissionTriggers::kMaxReward) std::abort();
    if (rewards.freehuntScore && *rewards.freehuntScore < 0) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static grelt::DefaultFileSystem files;
    const std::string text(reinterpret_cast<const char*>(data), size);
    zorva::StandaloneGameData game(files);
    grelt::ScriptManager& scripts = game.scripts();
    scripts.setLogSink([](const std::string&) {});
    std::string error;
    if (!game.runBootScript(error)) std::abort();
    // Each call may run that long before it is stopped as failed.
    scripts.setTimeBudget(std::chrono::milliseconds(20));
    HSQUIRRELVM vm = scripts.getVM();
    const SQInteger top = sq_gettop(vm);
    const bool compiles =
        SQ_SUCCEEDED(sq_compilebuffer(vm, text.data(), static_cast<SQInteger>(text.size()), "fuzz", SQFalse));
    sq_settop(vm, top);
    if (!compiles) {
        return -1;
    }
    // A script that stops with an error leaves what it defined so far.
    (void)scripts.doString(text, "fuzz");

    zorva::MissionTriggers triggers(Sqrat::RootTable(vm), [](const std::string&) {});
    if (!triggers.isValid()) {
        return 0;
    }
    triggers.call("setLevelScene", Sqrat::Object());
    triggers.call("setFreehuntDuration", 0.0f);
    triggers.call("postInit");
    const Sqrat::Function update = triggers.lookUp("onUpdate");
    const Sqrat::Function outroUpdate = triggers.lookUp("onOutroUpdate");
    const Sqrat::Function isCompleted = triggers.lookUp("isCompleted");
    (void)triggers.askBool("allowPlayerRespawn");
    (void)zorva::MissionTriggers::typeOf(triggers.ask("getIntro"));
    triggers.call("onStarted");
    triggers.call("onIntroCompleted");
    for (int frame = 0; frame < kFrames; ++frame) {
        triggers.callKept("onUpdate", update, kFrameSeconds);
        if (triggers.askKeptBool("isCompleted", isCompleted) || isCompleted.IsNull() ||
            triggers.hasFailed("isCompleted")) {
            break;
        }
    }
    triggers.call("onCompleted");
    if (triggers.askBool("wonMission")) {
        const Sqrat::Object rewards = triggers.ask("getRewards");
        if (!rewards.IsNull()) checkRewards(triggers.readRewards(rewards));
    }
    if (triggers.has("getOutro")) (void)zorva::MissionTriggers::typeOf(triggers.ask("getOutro"));
    for (int frame = 0; frame < kFrames; ++frame) triggers.callKept("onOutroUpdate", outroUpdate, kFrameSeconds);
    (void)triggers.ask("onPlayerStartedRespawn");
    return 0;
}
