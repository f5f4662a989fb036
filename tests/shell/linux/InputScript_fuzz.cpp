// Any input script either is refused with a line number, or gives events
// in frame order that the view delivers to the input manager, whatever
// their coordinates, pads and keys.
#include "shell/linux/InputScript.h"

#include <cstdlib>
#include <string>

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
        std::int64_t last = -1;
        std::size_t delivered = 0;
        for (const auto& scripted : script->events()) {
            if (scripted.frame < last) std::abort();
            last = scripted.frame;
            for (const os::Event& event : script->take(scripted.frame)) {
                deliver(*view, event);
                ++delivered;
            }
        }
        if (delivered != script->events().size() || !script->empty()) std::abort();
        // Pads still connected at the end leave with the view.
        for (const auto& scripted : script->events()) {
            if (scripted.event.kind == os::Event::Kind::PadConnected) {
                view->controllerWasDisconnected(scripted.event);
            }
        }
    }
    return 0;
}
