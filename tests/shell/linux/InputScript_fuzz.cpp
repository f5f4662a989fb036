// Any input script either is refused with a line number, or is played out
// whole as a run plays it: frame after frame, each scene a line is anchored
// to showing when that line comes up (again when another showed since),
// each click or wait handed over and done once due, and the game's event
// log writing what each until line waits for a frame after it fell due
// (first a line that only starts with the same letters, which must not
// release it). Every line is taken once, in script order, no earlier than
// its frame, an until line holds the lines after it until its log line is
// written, log+N lines count from that log line, and the events reach the
// view, which delivers them to the input manager whatever their
// coordinates, pads and keys.
#include "shell/linux/InputScript.h"

#include <cstdlib>
#include <limits>
#include <string>

#include "engine/core/Id.h"
#include "engine/core/InputManager.h"
#include "shell/linux/GreltView.h"

namespace {

void deliver(shell::GreltView& view, const os::Event& event) {
    using Kind = os::Event::Kind;
    switch (event.kind) {
    case Kind::Touch: view.processTouch(event); break;
    case Kind::MouseMove:
    case Kind::MouseButton:
    case Kind::MouseWheel: view.processMouse(event); break;
    case Kind::Key: view.processKey(event); break;
    case Kind::PadConnected: view.controllerWasConnected(event); break;
    case Kind::PadDisconnected: view.controllerWasDisconnected(event); break;
    case Kind::PadButton: view.processPadButton(event); break;
    case Kind::PadAxis: view.processPadAxis(event); break;
    default: break;  // window and sensor events belong to the application, not the view
    }
}

// The frame a line falls due in, given the scene shown now and the frame of
// the log line the last until line waited for; the last frame there is for
// an offset past it.
std::int64_t dueFrame(const shell::ScriptedEvent& line, const shell::ShownScene& shown, std::int64_t logAnchor) {
    if (!line.afterLog && line.scene.empty()) return line.frame;
    std::int64_t due = 0;
    return __builtin_add_overflow(line.afterLog ? logAnchor : shown.frame, line.frame, &due)
               ? std::numeric_limits<std::int64_t>::max()
               : due;
}

// Takes what is due now after the lines already taken: each event must be
// the next line's, in order, and no runner or until line.
void takeEvents(shell::InputScript& script, shell::GreltView& view, std::int64_t frame, const shell::ShownScene& shown,
                std::size_t& taken) {
    const auto& lines = script.events();
    for (const os::Event& event : script.take(frame, &shown)) {
        if (taken >= lines.size()) std::abort();
        const shell::ScriptedEvent& line = lines[taken];
        if (event.kind != line.event.kind || line.isRunnerLine() || !line.until.empty()) std::abort();
        deliver(view, event);
        ++taken;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string error;
    auto script = shell::InputScript::parse(std::string(reinterpret_cast<const char*>(data), size), error);
    if (!script) {
        if (error.rfind("line ", 0) != 0) std::abort();
        // A script refused at its first line: nothing of it was read.
        return error.rfind("line 1:", 0) == 0 ? -1 : 0;
    }
    grelt::InputManager input;
    {
        auto view = shell::GreltView::create({0, 0, 64, 48}, MTL::CreateSystemDefaultDevice(), 2.0);
        if (!view) std::abort();
        view->setInputManager(&input);
        const auto& lines = script->events();
        shell::ShownScene shown;
        std::int64_t frame = 0;
        std::int64_t logAnchor = -1;
        std::size_t taken = 0;
        while (!script->empty()) {
            if (taken >= lines.size()) std::abort();
            const shell::ScriptedEvent& line = lines[taken];
            // The run shows the scene the next line waits for.
            if (!line.scene.empty() && (shown.shown == 0 || shown.id != grelt::Id(line.scene).getId())) {
                shown = {grelt::Id(line.scene).getId(), frame, shown.shown + 1};
            }
            // The reader refuses log+N before any until line.
            if (line.afterLog && logAnchor < 0) std::abort();
            const std::int64_t due = dueFrame(line, shown, logAnchor);
            if (due > frame) {
                // Nothing of the line may be taken before its frame.
                if (script->dueRunnerLine(due - 1, &shown) != nullptr || script->dueUntil(due - 1, &shown) != nullptr ||
                    !script->take(due - 1, &shown).empty()) {
                    std::abort();
                }
                frame = due;
            }
            if (!line.until.empty()) {
                // Due, it holds what comes after it until its log line.
                if (script->dueUntil(frame, &shown) != &line || !script->take(frame, &shown).empty()) std::abort();
                script->noteLog(frame, line.until + "x");
                if (script->dueUntil(frame, &shown) != &line) std::abort();
                if (frame < std::numeric_limits<std::int64_t>::max()) ++frame;
                script->noteLog(frame, line.until + " and more");
                if (script->dueUntil(frame, &shown) != nullptr) std::abort();
                logAnchor = frame;
                // Taken with the next events due: it gives none itself.
                ++taken;
                takeEvents(*script, *view, frame, shown, taken);
                continue;
            }
            if (const shell::ScriptedEvent* click = script->dueRunnerLine(frame, &shown)) {
                if (click != &line) std::abort();
                script->runnerLineDone();
                ++taken;
                continue;
            }
            // A line due now is taken now, with those due after it in order.
            const std::size_t before = taken;
            takeEvents(*script, *view, frame, shown, taken);
            if (taken == before) std::abort();
        }
        if (taken != lines.size()) std::abort();
        // Pads still connected at the end leave with the view.
        for (const auto& scripted : lines) {
            if (!scripted.isRunnerLine() && scripted.event.kind == os::Event::Kind::PadConnected) {
                view->controllerWasDisconnected(scripted.event);
            }
        }
    }
    return 0;
}
