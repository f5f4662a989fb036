/*
 * Plays a dialogue from the narrative table as a window that puts itself under the GUI root.
 * create checks the data and builds the window, whose constructor brings in the first bubble;
 * after that each accepted click goes from OnEvent to onTap, which picks the side and calls
 * showLine. Animations on the bubbles are tracked in m_animations, and clicks advance the dialogue
 * only once OnProcess has emptied that list. close starts the final fade, and the destructor
 * publishes the closing event, runs onClosed and may open the outro.
 */
#include "game/ui/narrative/NarrativeFullScreenWindow.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "game/app/Events.h"
#include "game/app/GameServices.h"
#include "game/app/GameSounds.h"
#include "game/database/GameDatabase.h"
#include "game/database/LanguageText.h"
#include "game/gameplay/LoaderReports.h"
#include "game/ui/common/GameOutro.h"
#include "game/ui/common/InformationPopup.h"
#include "game/ui/common/UiHelpers.h"
#include "game/ui/common/UiServices.h"
#include "game/ui/narrative/TypingText.h"
#include "tb/TBImageWidget.h"
#include "tb/TBWidgetSafePointer.h"
#include "tb/TBWidgetsAnimationManager.h"

namespace zorva {

namespace {

// Also sets how long taps are held off after a new line, since onTap waits for these animations to
// end.
constexpr double kBubbleAnimationMs = 300.0;
constexpr double kCloseFadeMs = 400.0;
// Counted from the bubble's first processed frame. On the last line it is also the least time
// before a tap can close the window.
constexpr float kHintDelaySeconds = 1.0f;
constexpr float kHintOpacity = 0.7f;
constexpr float kDimmedOpacity = 0.5f;

// Who speaks in the story: the portrait beside their lines and the key of
// the name above them.
struct Character {
    grelt::Id name;
    const char* portrait; // null: the layout's own picture stays
    const char* nameKey;
};

// Searches the table in order and returns null for a name it lacks. That differs from the
// "unknown" entry, which is found and has a name to show but no portrait. The entries are static,
// so the returned pointer stays valid.
const Character* findCharacter(grelt::Id name) {
    static const Character kCharacters[] = {
        {grelt::Id("drone1"), "data/gui_additional/characters/drone1.texture", "CHARACTER_AV2"},
        {grelt::Id("agent"), "data/gui_additional/characters/agent.texture", "CHARACTER_AGENT"},
        {grelt::Id("main_hero"), "data/gui_additional/characters/main.texture", "CHARACTER_ME"},
        {grelt::Id("enemy_drone_1"), "data/gui_additional/characters/enemy_drone.texture", "CHARACTER_ENEMY_1"},
        {grelt::Id("enemy_drone_2"), "data/gui_additional/characters/enemy_drone_1.texture", "CHARACTER_ENEMY_1"},
        {grelt::Id("farrell"), "data/gui_additional/characters/farrell.texture", "CHARACTER_MAJ_FARRELL"},
        {grelt::Id("mercenary_1"), "data/gui_additional/characters/enemy1.texture", "CHARACTER_MERCENARY_1"},
        {grelt::Id("minkofski"), "data/gui_additional/characters/scientist.texture", "CHARACTER_MINKOFSKI"},
        {grelt::Id("zell_frost"), "data/gui_additional/characters/zell_frost.texture", "CHARACTER_ZELL_FROST"},
        {grelt::Id("unknown"), nullptr, "CHARACTER_UNKNOWN"},
        {grelt::Id("hunter"), "data/gui_additional/characters/boss4.texture", "CHARACTER_HUNTER"},
        {grelt::Id("limt"), "data/gui_additional/characters/limt.texture", "CHARACTER_LIMT"},
        {grelt::Id("apollion"), "data/gui_additional/characters/apollion.texture", "CHARACTER_APOLLION"},
        {grelt::Id("boss_daar"), "data/gui_additional/characters/boss_daar.texture", "CHARACTER_BOSS_DAAR"},
        {grelt::Id("diary"), "data/gui_additional/characters/diary.texture", "CHARACTER_DIARY"},
    };
    for (const Character& character : kCharacters) {
        if (character.name == name) return &character;
    }
    return nullptr;
}

const tb::TBID kMainWidget("main_widget");
const tb::TBID kCloseButton("btn_close");
const tb::TBID kTextId("txt_main");
const tb::TBID kHintId("tap_to_continue");
const tb::TBID kPortraitId("assistant_img");
const tb::TBID kNameId("txt_character");
const tb::TBID kTextLayoutId("layout_text");

// One line of the dialogue: its speaker and a text that types itself out
// whole code points at a time, at a fixed pace per second of game time, so
// no frame ever shows half a character and the pace does not follow the
// frame rate. After a second the hint to continue fades in.
class NarrativeBubble : public tb::TBWidget {
public:
    TBOBJECT_SUBCLASS(NarrativeBubble, tb::TBWidget);

    NarrativeBubble(int side, const NarrativeLine& line) : m_typing(translate(line.lngId)) {
        ui::loadLayout(this, side == 0 ? "data/gui/narrative/narrative_text_widget_left.tb.txt"
                                       : "data/gui/narrative/narrative_text_widget_right.tb.txt");
        m_hint = GetWidgetByID(kHintId);
        if (m_hint != nullptr) {
            // Nearly transparent from the start; OnProcess fades it in from this same value.
            m_hint->SetOpacity(0.001f);
            if (ui::hasGameControllers()) m_hint->SetText(translate(tb::TBID("PRESS_X_TO_CONTINUE")).c_str());
        }
        m_text = GetWidgetByID(kTextId);
        if (m_text != nullptr) {
            // The text types itself out: its field keeps, from the start, the
            // lines the whole text takes at its width, so the bubble is laid
            // out at its final size.
            m_text->SetText(m_typing.text().c_str());
            // Works on a copy of the field's present parameters, so limits other than the minimum
            // height are kept.
            tb::LayoutParams room = m_text->GetLayoutParams() != nullptr ? *m_text->GetLayoutParams() : tb::LayoutParams();
            const int lines = m_text->GetPreferredSize().pref_h;
            // The larger height wins: if the whole text needs 60 and the layout asks for at least
            // 80, the field keeps 80; with no minimum in the layout it gets 60.
            room.min_h = room.min_h == tb::LayoutParams::UNSPECIFIED ? lines : std::max(room.min_h, lines);
            m_text->SetLayoutParams(room);
            // The whole text was there just to be measured; showTyped fills the field again as the
            // typing advances.
            m_text->SetText("");
        }
        const Character* character = findCharacter(line.character);
        if (auto* portrait = GetWidgetByIDAndType<tb::TBImageWidget>(kPortraitId)) {
            if (character != nullptr && character->portrait != nullptr) portrait->SetImage(character->portrait);
            // The two sides share one portrait picture, so the right side flips it.
            portrait->SetMirrored(side == 1);
        }
        if (tb::TBWidget* name = GetWidgetByID(kNameId)) {
            if (character != nullptr) {
                name->SetText(translate(tb::TBID(character->nameKey)).c_str());
                name->SetVisibility(tb::WIDGET_VISIBILITY_VISIBLE);
            } else {
                // Invisible rather than gone, so the name's line keeps its room and the text below
                // does not shift.
                name->SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
            }
        }
        if (tb::TBWidget* layout = GetWidgetByID(kTextLayoutId)) {
            // Lets a key press on the focused text act as a click, which travels up to the
            // window's OnEvent like a tap. retire turns this off again.
            layout->SetIsFocusable(true);
            layout->SetClickByKey(true);
        }
    }

    void OnProcess() override {
        const float dt = ui::gameFrameSeconds();
        m_hintTimer -= dt;
        // The flag is set even if the layout has no hint, because onTap closes the window only
        // after hintShown is true. It turns true as the fade begins, not when it ends.
        if (m_hintTimer <= 0.0f && !m_hintShown) {
            m_hintShown = true;
            if (m_hint != nullptr) {
                tb::TBAnimationManager::StartAnimation(new tb::TBWidgetAnimationOpacity(m_hint, 0.001f, kHintOpacity, false),
                                                       tb::ANIMATION_CURVE_SMOOTH, kBubbleAnimationMs);
            }
        }
        // The field is rewritten only on frames where the typing moved on, which avoids setting
        // the same text again.
        if (m_typing.isTyping() && m_typing.advance(dt)) showTyped();
    }

    // The line is no longer the newest: the rest of its text at once, and
    // no hint.
    void retire() {
        if (m_hint != nullptr) {
            // A hint still fading in is stopped first, so no animation goes on working on a widget
            // that is being hidden.
            tb::TBWidgetsAnimationManager::AbortAnimations(m_hint);
            m_hint->SetVisibility(tb::WIDGET_VISIBILITY_INVISIBLE);
        }
        m_typing.complete();
        showTyped();
        if (tb::TBWidget* layout = GetWidgetByID(kTextLayoutId)) {
            // Only the newest bubble should take the focus and key clicks.
            layout->SetIsFocusable(false);
            layout->SetClickByKey(false);
        }
    }

    bool hintShown() const { return m_hintShown; }

private:
    void showTyped() {
        // Called on progress and by retire; a layout without the text field still types, with
        // nothing drawn.
        if (m_text != nullptr) m_text->SetText(m_typing.shown().c_str());
    }

    tb::TBWidget* m_text = nullptr;
    tb::TBWidget* m_hint = nullptr;
    bool m_hintShown = false;
    // Seconds of game time left before the hint; it goes on falling below zero, so m_hintShown is
    // what keeps the fade from starting twice.
    float m_hintTimer = kHintDelaySeconds;
    TypingText m_typing;
};

// Collects each missing speaker once, in order of first appearance, and makes one report for the
// dialogue instead of one per line. The dialogue is still shown.
void reportUnknownCharacters(const NarrativeTable& table, grelt::Id dialogue, const std::vector<NarrativeLine>& lines) {
    std::vector<grelt::Id> unknown;
    for (const NarrativeLine& line : lines) {
        if (findCharacter(line.character) == nullptr &&
            std::find(unknown.begin(), unknown.end(), line.character) == unknown.end()) {
            unknown.push_back(line.character);
        }
    }
    if (unknown.empty()) return;
    std::string names;
    // Quotes the names and puts commas between them: two ids named a and b give "a", "b".
    for (grelt::Id id : unknown) names += (names.empty() ? "\"" : ", \"") + table.nameOf(id) + "\"";
    reportLoaderProblem("narrative", "dialogue \"" + table.nameOf(dialogue) + "\" names " + names +
                                         ", who have no portrait or name; they speak with the layout's picture");
}

} // namespace

void NarrativeFullScreenWindow::animation_listener::OnAnimationStop(tb::TBAnimationObject* /*animation*/,
                                                                    bool /*aborted*/) {
    // Just marks the animation as finished. The entry is removed later in OnProcess, so the
    // listener is not deleted inside its own callback.
    m_animation = nullptr;
}

NarrativeFullScreenWindow* NarrativeFullScreenWindow::create(grelt::Id dialogue) {
    GameDatabase* database = ui::database();
    const NarrativeTable* table = database != nullptr ? database->getNarrative() : nullptr;
    const std::vector<NarrativeLine>* lines = table != nullptr ? table->find(dialogue) : nullptr;
    // Lines can be found only through a table, so past this check table is valid too and may be
    // dereferenced.
    if (lines == nullptr || lines->empty() || ui::guiRoot() == nullptr) return nullptr;
    reportUnknownCharacters(*table, dialogue, *lines);
    return new NarrativeFullScreenWindow(*lines, dialogue);
}

// On false the callback is dropped without being run, so the caller has to go on by itself.
bool NarrativeFullScreenWindow::open(grelt::Id dialogue, std::function<void()> closed) {
    NarrativeFullScreenWindow* window = create(dialogue);
    if (window == nullptr) return false;
    window->onClosed = std::move(closed);
    return true;
}

NarrativeFullScreenWindow::NarrativeFullScreenWindow(const std::vector<NarrativeLine>& lines, grelt::Id dialogue)
    : m_dialogue(dialogue), m_lines(lines) {
    // Escape is handled in OnEvent, where it asks first instead of closing the window at once.
    SetCloseOnEscape(false);
    SetRect(tb::TBRect(0, 0, ui::screenWidth(), ui::screenHeight()));
    ui::loadLayout(this, "data/gui/narrative/narrative_main.tb.txt");
    SetSkinBg(tb::TBID("AssistantBg"));
    SetGravity(tb::WIDGET_GRAVITY_ALL);
    // From here the root owns the window. It joins the root before its children are laid out, and
    // the bubble area's rect is read after that.
    ui::guiRoot()->AddChild(this);
    utils::layOutChildren(this);

    m_mainWidget = GetWidgetByID(kMainWidget);
    if (m_mainWidget == nullptr) {
        // A layout without its bubble area still shows the dialogue.
        m_mainWidget = new tb::TBWidget;
        AddChild(m_mainWidget);
        m_mainWidget->SetRect(GetPaddingRect());
    }
    const tb::TBRect area = m_mainWidget->GetRect();
    const tb::TBRect parent = m_mainWidget->GetParent()->GetPaddingRect();
    // Centres the area in its parent at its laid-out size: 800 by 600 inside 1280 by 720 goes to
    // 240, 60.
    m_mainWidget->SetRect(tb::TBRect((parent.w - area.w) / 2, (parent.h - area.h) / 2, area.w, area.h));

    // The first line has no earlier speaker to alternate with, so a side other than LEFT starts on
    // the right.
    m_currentSide = m_lines.front().side == NarrativeLine::LEFT ? 0 : 1;
    tb::TBWidget* bubble = addBubble(m_currentSide, m_lines.front());
    const tb::TBRect place = bubble->GetRect();
    const int screenWidth = ui::screenWidth();
    // The first bubble slides in from its own side: with a screen 1280 wide and a bubble 500 wide,
    // it starts at x 1780 on the right or at -500 on the left.
    const int startX = m_currentSide == 1 ? screenWidth + place.w : -place.w;
    animate(new tb::TBWidgetAnimationRect(bubble, tb::TBRect(startX, place.y, place.w, place.h), place),
            tb::ANIMATION_CURVE_SMOOTH);
    animate(new tb::TBWidgetAnimationOpacity(bubble, 0.001f, 1.0f, false), tb::ANIMATION_CURVE_SMOOTH);

    GameSounds::playSound("event:/CommonSounds/popup_open");
    SetID(tb::TBID("_narrative_fullscreen"));
    if (bubble->SetFocusRecursive(tb::WIDGET_FOCUS_REASON_UNKNOWN)) tb::TBWidget::SetAutoFocusState(true);
}

NarrativeFullScreenWindow::~NarrativeFullScreenWindow() {
    for (const auto& listener : m_animations) {
        // Animations may still be running here. They must let go of their listeners before the
        // list frees them, or a later stop would call a deleted object.
        if (listener->animation() != nullptr) listener->animation()->RemoveListener(listener.get());
    }
    m_animations.clear();
    const grelt::Id dialogue = m_dialogue;
    // Subscribers hear of the closing before onClosed runs, whether the dialogue was finished,
    // skipped or taken down.
    publish(events::NarrativeDialogueClosed{dialogue});
    if (onClosed) {
        // The callback may open another window; it must not see this one.
        std::function<void()> closed = std::move(onClosed);
        closed();
    }
    // Only a dialogue that closed itself leads on: one taken down with the
    // whole GUI (a scene change) must not add to a root that is going.
    if (m_closing && dialogue == grelt::Id("ss_cloudy_after_mission_7")) {
        if (tb::TBWidget* root = ui::guiRoot(); root != nullptr && !root->GetIsDying()) {
            auto* outro = new GameOutro;
            outro->SetRect(tb::TBRect(0, 0, ui::screenWidth(), ui::screenHeight()));
            root->AddChild(outro);
            utils::layOutChildren(outro);
            outro->SetFocus(tb::WIDGET_FOCUS_REASON_UNKNOWN);
            utils::fadeInWidget(outro, tb::ANIMATION_CURVE_SPEED_UP, 200.0);
        }
    }
}

tb::TBWidget* NarrativeFullScreenWindow::addBubble(int side, const NarrativeLine& line) {
    auto* bubble = new NarrativeBubble(side, line);
    m_mainWidget->AddChild(bubble);
    // Adding alone does not place the bubble; this lets the main widget give it a rect by its
    // layout rules, which is then read as the starting point below.
    m_mainWidget->OnInflateChild(bubble);
    utils::layOutChildren(bubble);
    const tb::TBRect placed = bubble->GetRect();
    // The right side is shifted by the free width: in an area 800 wide, a bubble 500 wide placed
    // at 0 moves to 300.
    const int x = side == 0 ? 0 : placed.x + m_mainWidget->GetRect().w - placed.w;
    // Where the text rounds up taller than the dp sizes (small screens), the
    // bubble still ends inside the area, hint to continue included.
    const int lowest = std::max(0, m_mainWidget->GetRect().h - placed.h);
    // Leaves room above for the previous bubble, which showLine raises to y 0, with an overlap of
    // 80 dp. Taking dp as pixels, a bubble 200 high placed at 0 goes to 120 in an area 600 high;
    // one 250 high in an area of 300 would go to 170 but is held at 50.
    bubble->SetRect(tb::TBRect(x, std::min(placed.y + placed.h - ui::dp(80), lowest), placed.w, placed.h));
    return bubble;
}

// The listener is attached and stored before the start, so even an early stop is noticed. Until it
// is removed from m_animations, taps do not advance the dialogue.
void NarrativeFullScreenWindow::animate(tb::TBAnimationObject* animation, tb::ANIMATION_CURVE curve) {
    auto listener = std::make_unique<animation_listener>(animation);
    animation->AddListener(listener.get());
    m_animations.push_back(std::move(listener));
    tb::TBAnimationManager::StartAnimation(animation, curve, kBubbleAnimationMs);
}

void NarrativeFullScreenWindow::showLine(int side, const NarrativeLine& line) {
    // Read before addBubble appends the new bubble, which then becomes the last child.
    tb::TBWidget* newest = m_mainWidget->GetLastChild();
    // With one bubble, first and last are the same and nothing has to leave; this starts with the
    // third line.
    if (m_mainWidget->GetFirstChild() != newest) {
        tb::TBWidget* oldest = m_mainWidget->GetFirstChild();
        animate(new tb::TBWidgetAnimationRect(oldest, tb::TBRect(0, -ui::dp(100), 0, 0),
                                              tb::TBWidgetAnimationRect::MODE_DELTA_IN),
                tb::ANIMATION_CURVE_SMOOTH);
        tb::TBAnimationObject* fade = utils::fadeOutWidget(oldest, true, kBubbleAnimationMs);
        // Registered by hand because fadeOutWidget has already started this animation, and animate
        // would start it a second time.
        auto listener = std::make_unique<animation_listener>(fade);
        fade->AddListener(listener.get());
        m_animations.push_back(std::move(listener));
    }
    if (newest != nullptr) {
        if (tb::TBWidget* text = newest->GetWidgetByID(kTextId)) text->SetState(tb::WIDGET_STATE_DISABLED, true);
        const tb::TBRect from = newest->GetRect();
        animate(new tb::TBWidgetAnimationRect(newest, from, tb::TBRect(from.x, 0, from.w, from.h)),
                tb::ANIMATION_CURVE_SMOOTH);
        animate(new tb::TBWidgetAnimationOpacity(newest, 1.0f, kDimmedOpacity, false), tb::ANIMATION_CURVE_SMOOTH);
        // Completes the text at once, so a tap during typing loses none of the line: it stays
        // readable, dimmed, above the new one.
        if (auto* bubble = tb::TBSafeCast<NarrativeBubble>(newest)) bubble->retire();
    }
    tb::TBWidget* bubble = addBubble(side, line);
    // Focus moves to the new bubble, so the next key press clicks there and not on the retired
    // one.
    if (bubble->SetFocusRecursive(tb::WIDGET_FOCUS_REASON_UNKNOWN)) tb::TBWidget::SetAutoFocusState(true);
    const tb::TBRect place = bubble->GetRect();
    // Later lines rise from 500 dp below their place, while the first one comes from the side.
    animate(new tb::TBWidgetAnimationRect(bubble, tb::TBRect(place.x, place.y + ui::dp(500), place.w, place.h), place),
            tb::ANIMATION_CURVE_SMOOTH);
    animate(new tb::TBWidgetAnimationOpacity(bubble, 0.001f, 1.0f, false), tb::ANIMATION_CURVE_SLOW_DOWN);
    GameSounds::playSound("event:/CommonSounds/popup_open");
}

bool NarrativeFullScreenWindow::OnEvent(const tb::TBWidgetEvent& ev) {
    // While the window fades out it swallows all events, so a late tap can neither add a line nor
    // open the question again.
    if (m_closing) return true;
    const bool escape = ev.type == tb::EVENT_TYPE_KEY_UP && ev.special_key == tb::TB_KEY_ESC;
    // Tested before the check for running animations, so skipping works even while bubbles are
    // moving.
    if ((ev.type == tb::EVENT_TYPE_CLICK && ev.target != nullptr && ev.target->GetID() == kCloseButton) || escape) {
        askToSkip();
        return true;
    }
    if (ev.type != tb::EVENT_TYPE_CLICK) return false;
    // A click during an animation is used up without effect and is not remembered for later.
    if (m_animations.empty()) onTap();
    return true;
}

void NarrativeFullScreenWindow::OnProcess() {
    // Drops the listeners whose animation has stopped. Without this the list would never empty and
    // taps would stay blocked after the first bubble.
    m_animations.erase(std::remove_if(m_animations.begin(), m_animations.end(),
                                      [](const auto& listener) { return listener->animation() == nullptr; }),
                       m_animations.end());
}

void NarrativeFullScreenWindow::onTap() {
    const std::size_t next = m_currentLine + 1;
    if (next < m_lines.size()) {
        const NarrativeLine& line = m_lines[next];
        int side = m_currentSide;
        switch (line.side) {
        case NarrativeLine::LEFT: side = 0; break;
        case NarrativeLine::RIGHT: side = 1; break;
        default:
            // A line without a side of its own stays put for the same speaker and switches for
            // another: after agent on side 0, main_hero gets 1 - 0 = 1, and a second main_hero
            // line stays on 1. It has to run before m_currentLine moves on, as it compares with
            // the line now shown.
            side = m_lines[m_currentLine].character == line.character ? m_currentSide : 1 - m_currentSide;
            break;
        }
        m_currentSide = side;
        m_currentLine = next;
        showLine(side, line);
        return;
    }
    // Past the last line m_currentLine is no longer an index into m_lines; the size check above
    // keeps later taps from using it as one.
    m_currentLine = next;
    m_currentSide = 1 - m_currentSide;
    auto* newest = tb::TBSafeCast<NarrativeBubble>(m_mainWidget->GetLastChild());
    // A tap that comes before the hint leaves the window open, so a quick series of taps cannot
    // close the last line as soon as it appears.
    if (newest != nullptr && newest->hintShown()) {
        GameSounds::playSound("event:/CommonSounds/popup_closed");
        close();
    }
}

void NarrativeFullScreenWindow::askToSkip() {
    InformationPopup* popup = InformationPopup::createConfirmationWithKey(tb::TBID("WOULD_YOU_LIKE_TO_SKIP_SPEECH"));
    if (popup == nullptr) return;
    // The window may be gone by the time the player answers. The safe pointer then yields null and
    // the answer does nothing.
    tb::TBWidgetSafePointer self(this);
    popup->onOk = [self] {
        if (auto* window = tb::TBSafeCast<NarrativeFullScreenWindow>(self.Get())) window->close();
    };
}

void NarrativeFullScreenWindow::close() {
    if (m_closing) return;
    // Set before the fade: it blocks further input and a second close, and it later tells the
    // destructor that the dialogue ended by itself and not with the GUI.
    m_closing = true;
    utils::fadeOutWidget(this, true, kCloseFadeMs);
}

} // namespace zorva
