// Any mission script's answers go through the trigger contract as the
// battle mode asks for them: the set-up calls, the intro table, frames of
// updates and completion tests, the victory, the rewards table, the outro
// table and its frames, and the respawn. Whatever the script answers (or
// raises, or loops on past its time budget), every call returns, and the
// rewards given stay in their range. Text that does not compile is not
// worth keeping.
//
// The input runs after the sample tree's boot script and its battle
// triggers (data/script/missions/Battles.nut, which the game's boot script
// runs through the file execution a standalone machine does not have), and
// defines a root function "triggers". The seeds (corpus/triggers) are the
// triggers() of the sample tree's missions, one per trigger class, and an
// object that answers every call as a won mission does.
//
// Each input gets a fresh machine; the sample scripts are compiled once and
// each machine runs their compiled code. Text that does not compile is found
// in a machine set up once the same way.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/resources/DefaultFileSystem.h"
#include "engine/resources/ResourceFileSystem.h"
#include "game/database/StandaloneGameData.h"
#include "game/mission/MissionTriggers.h"
#include "sqrat.h"
#include "tests/support/ScriptCompileCheck.h"

namespace {

constexpr int kFrames = 12;
constexpr float kFrameSeconds = 1.0f / 30.0f;
constexpr const char* kScripts[] = {"data/script/Boot.nut", "data/script/missions/Battles.nut"};

void checkRewards(const zorva::MissionRewards& rewards) {
    if (rewards.soft < 0 || rewards.soft > zorva::MissionTriggers::kMaxReward) std::abort();
    if (rewards.xp < 0 || rewards.xp > zorva::MissionTriggers::kMaxReward) std::abort();
    if (rewards.freehuntScore && *rewards.freehuntScore < 0) std::abort();
}

struct Stream {
    const std::vector<char>* bytes;
    std::size_t at = 0;
};

SQInteger appendBytes(SQUserPointer up, SQUserPointer data, SQInteger size) {
    auto* out = static_cast<std::vector<char>*>(up);
    out->insert(out->end(), static_cast<const char*>(data), static_cast<const char*>(data) + size);
    return size;
}

SQInteger readBytes(SQUserPointer up, SQUserPointer out, SQInteger size) {
    auto* stream = static_cast<Stream*>(up);
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(size), stream->bytes->size() - stream->at);
    std::memcpy(out, stream->bytes->data() + stream->at, n);
    stream->at += n;
    return static_cast<SQInteger>(n);
}

bool runClosureOnTop(HSQUIRRELVM vm) {
    sq_pushroottable(vm);
    return SQ_SUCCEEDED(sq_call(vm, 1, SQFalse, SQTrue));
}

// The sample scripts, compiled once in a machine they then set up: the
// machine the inputs' compile check runs in.
struct SampleScripts {
    explicit SampleScripts(grelt::ResourceFileSystem& files) : machine(files) {
        HSQUIRRELVM vm = machine.vm();
        for (const char* path : kScripts) {
            grelt::ScopedDataSource source = grelt::openScoped(files, path);
            if (!source) std::abort();
            std::string text(source->getSize(), '\0');
            text.resize(source->read(text.data(), text.size()));
            const SQInteger top = sq_gettop(vm);
            if (SQ_FAILED(sq_compilebuffer(vm, text.data(), static_cast<SQInteger>(text.size()), path, SQTrue))) {
                std::abort();
            }
            compiled.emplace_back();
            if (SQ_FAILED(sq_writeclosure(vm, appendBytes, &compiled.back())) || !runClosureOnTop(vm)) std::abort();
            sq_settop(vm, top);
        }
    }

    // Runs the compiled scripts in another machine, in order.
    void runIn(HSQUIRRELVM vm) const {
        for (const std::vector<char>& bytes : compiled) {
            const SQInteger top = sq_gettop(vm);
            Stream stream{&bytes};
            if (SQ_FAILED(sq_readclosure(vm, readBytes, &stream)) || !runClosureOnTop(vm)) std::abort();
            sq_settop(vm, top);
        }
    }

    zorva::StandaloneGameData machine;
    std::vector<std::vector<char>> compiled;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static grelt::DefaultFileSystem files;
    static const SampleScripts samples(files);
    static zorva::test::ScriptCompileCheck check(samples.machine.vm());
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (!check.compiles(text, "fuzz")) {
        return -1;
    }
    zorva::StandaloneGameData game(files);
    grelt::ScriptManager& scripts = game.scripts();
    scripts.setLogSink([](const std::string&) {});
    samples.runIn(game.vm());
    // Each call may run that long before it is stopped as failed.
    scripts.setTimeBudget(std::chrono::milliseconds(20));
    HSQUIRRELVM vm = scripts.getVM();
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
