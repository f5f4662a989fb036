#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/Id.h"
#include "game/database/NarrativeTable.h"
#include "tb/TBAnimation.h"
#include "tb/TBWindow.h"

namespace zorva {

// The story's full-screen dialogue: speech bubbles that come in one after
// another on the left or the right, each with its speaker's portrait and
// name and a text that types itself out. A tap shows the next line (and
// completes the one still typing); after the last line, once its hint to
// continue has appeared, a tap closes the window. The close button or
// Escape asks whether to skip the whole speech.
//
// The window owns itself: the GUI deletes it when it has faded out.
class NarrativeFullScreenWindow : public tb::TBWindow {
public:
    TBOBJECT_SUBCLASS(NarrativeFullScreenWindow, tb::TBWindow);

    // Watches one running bubble animation; the window ignores taps while
    // any is still running.
    class animation_listener : public tb::TBAnimationListener {
    public:
        explicit animation_listener(tb::TBAnimationObject* animation) : m_animation(animation) {}
        void OnAnimationStop(tb::TBAnimationObject* animation, bool aborted) override;
        tb::TBAnimationObject* animation() const { return m_animation; }

    private:
        tb::TBAnimationObject* m_animation;
    };

    // Opens the dialogue of the game database's narrative table over the
    // whole GUI. Null, with nothing shown, when the table has no such
    // dialogue, it has no lines, or the GUI is not up: callers test it.
    static NarrativeFullScreenWindow* create(grelt::Id dialogue);
    // create with what runs when the window goes; false when nothing
    // opened. What the game installs as services().narrativeWindow.
    static bool open(grelt::Id dialogue, std::function<void()> closed);

    ~NarrativeFullScreenWindow() override;

    bool OnEvent(const tb::TBWidgetEvent& ev) override;
    void OnProcess() override;

    // Brings in the bubble of a line on a side (0 left, 1 right): the one
    // before it moves up and dims with its text complete, the one before
    // that leaves.
    void showLine(int side, const NarrativeLine& line);

    grelt::Id getDialogue() const { return m_dialogue; }
    std::size_t getCurrentLine() const { return m_currentLine; }
    int getCurrentSide() const { return m_currentSide; }
    bool isClosing() const { return m_closing; }

    // Runs when the window is destroyed, however it closed.
    std::function<void()> onClosed;

private:
    NarrativeFullScreenWindow(const std::vector<NarrativeLine>& lines, grelt::Id dialogue);

    // Adds a bubble to the main widget and puts it in its place for the side.
    tb::TBWidget* addBubble(int side, const NarrativeLine& line);
    void animate(tb::TBAnimationObject* animation, tb::ANIMATION_CURVE curve);
    void onTap();
    void askToSkip();
    void close();

    bool m_closing = false;
    tb::TBWidget* m_mainWidget = nullptr;
    std::vector<std::unique_ptr<animation_listener>> m_animations;
    grelt::Id m_dialogue;
    std::vector<NarrativeLine> m_lines;
    std::size_t m_currentLine = 0;
    int m_currentSide = 0;
};

} // namespace zorva
