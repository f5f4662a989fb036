#pragma once

#include <memory>
#include <string>

#include "tb/TBWindow.h"

namespace zorva {

class FadeAnimationChain;
class MainMenuScene;

// The main menu itself, over the main menu's backdrop: continue (only once
// the first story mission is complete), new game (asking first when there
// is progress to lose), load game, options, the maker's site and the
// promotion banner the game server configures. Its widgets fade in one
// after another; the scene keeps it deaf to clicks (its input-blocked flag)
// for its first second, then calls onInputDelayOver. The leave buttons fade
// it out and hand over to the scene's leave operations.
//
// Layout "data/gui/main_menu.tb.txt"; a layout missing any of the ids the
// menu uses is reported once, and the menu works with what is there.
class MainMenuUI : public tb::TBWindow {
public:
    TBOBJECT_SUBCLASS(MainMenuUI, tb::TBWindow);

    static constexpr const char* kLayout = "data/gui/main_menu.tb.txt";

    explicit MainMenuUI(MainMenuScene* scene, const char* layout = kLayout);
    ~MainMenuUI() override;

    bool OnEvent(const tb::TBWidgetEvent& ev) override;
    void OnDie() override;

    // Clicks count from now on; with a game controller the focus goes to
    // the first usable button.
    void onInputDelayOver();
    // The scene refused the chosen save: the menu comes back, with a note.
    void savedGameRefused();

    // Empty unless the banner shows and its address is one the game opens.
    const std::string& getPromoUrl() const { return m_promoUrl; }
    bool isFading() const;

private:
    void startFadeChain();
    void newGame();
    void loadGame();
    void openOptions();
    void fadeOut();

    std::unique_ptr<FadeAnimationChain> m_fadeChain;
    MainMenuScene* m_scene;
    std::string m_promoUrl;
};

} // namespace zorva
