#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "tb/TBAnimation.h"
#include "tb/TBWidget.h"

namespace tb {
class TBEditField;
}

namespace zorva {

// What the story's intro and outro share: lines of text that fade in one
// after another over their own background, then a prompt to continue; a
// tap (or the keys the panel takes) shortens the current step, and after
// the prompt closes the panel with a long fade, after which onFinished runs
// and the panel goes. It counts real frame time, so it runs while the game
// is paused.
class StoryPanel : public tb::TBWidget, public tb::TBAnimationListener {
public:
    TBOBJECT_SUBCLASS(StoryPanel, tb::TBWidget);

    enum State { WAITING = 0, LINE_FADING = 1, ALL_SHOWN = 2 };

    ~StoryPanel() override;

    bool OnEvent(const tb::TBWidgetEvent& ev) override;
    void OnProcess() override;
    void OnAnimationStop(tb::TBAnimationObject* animation, bool aborted) override;

    State getState() const { return m_state; }
    // Lines whose fade has started.
    std::size_t getLinesStarted() const { return m_nextLine; }
    const std::vector<tb::TBEditField*>& getLines() const { return m_lines; }
    bool isClosing() const { return m_finalFade != nullptr; }

    std::function<void()> onFinished;

protected:
    // Every line takes the size given (lineDp; 0 for the layout's font):
    // the lines of one story are read as one text, none larger than the
    // rest.
    StoryPanel(const char* layoutPath, const std::vector<tb::TBID>& texts, int lineDp);
    // Whether the event advances the panel: a click, and the release of the
    // keys of the concrete panel.
    virtual bool advancesOn(const tb::TBWidgetEvent& ev) const = 0;

private:
    void showNextLine();
    void advance();

    std::vector<tb::TBEditField*> m_lines;
    std::size_t m_nextLine = 0;
    tb::TBAnimationObject* m_lineFade = nullptr;
    tb::TBAnimationObject* m_finalFade = nullptr;
    State m_state = WAITING;
    float m_delay = 0.5f;
};

} // namespace zorva
