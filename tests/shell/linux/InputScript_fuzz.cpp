// Any input script either is refused with a line number, or is played out
// whole as a run plays it: frame after frame, each scene a line is anchored
// to showing when that line comes up (again when another showed since),
// each click or wait handed over and done once due. Every line is taken
// once, in script order, no earlier than its frame, and the events reach
// the view, which delivers them to the input manager whatever their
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

// The frame a line falls due in, given the scene shown now; the last frame
// there is for an offset past it.
std::int64_t dueFrame(const shell::ScriptedEvent& line, const shell::ShownScene& shown) {
    if (line.scene.empty()) return line.frame;
    std::int64_t due = 0;
    return __builtin_add_overflow(shown.frame, line.frame, &due) ? std::numeric_limits<std::int64_t>::max() : due;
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
        std::size_t taken = 0;
        while (!script->empty()) {
            if (taken >= lines.size()) std::abort();
            const shell::ScriptedEvent& line = lines[taken];
            // The run shows the scene the next line waits for.
            if (!line.scene.empty() && (shown.shown == 0 || shown.id != grelt::Id(line.scene).getId())) {
                shown = {grelt::Id(line.scene).getId(), frame, shown.shown + 1};
            }
            const std::int64_t due = dueFrame(line, shown);
            if (due > frame) {
                // Nothing of the line may be taken before its frame.
                if (script->dueRunnerLine(due - 1, &shown) != nullptr || !script->take(due - 1, &shown).empty()) std::abort();
                frame = due;
            }
            if (const shell::ScriptedEvent* click = script->dueRunnerLine(frame, &shown)) {
                if (click != &line) std::abort();
                script->runnerLineDone();
                ++taken;
                continue;
            }
            const std::vector<os::Event> events = script->take(frame, &shown);
            // A line due now is taken now, with those due after it in order.
            if (events.empty() || taken + events.size() > lines.size()) std::abort();
            for (const os::Event& event : events) {
                if (event.kind != lines[taken].event.kind || lines[taken].isRunnerLine()) std::abort();
                deliver(*view, event);
                ++taken;
            }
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
