#pragma once
#include <gtest/gtest.h>

#include "TestRenderer.h"
#include "tb/TBCore.h"
#include "tb/TBSystem.h"
#include "tb/TBWidget.h"
#include "tb/TBWidgetsAnimationManager.h"

namespace tbtest {

// The toolkit brought up as the engine does it, with a recording renderer
// and a clock that only moves when the test says so.
class TBCoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        tb::TBSystem::SetHooks(&clock);
        tb::tb_core_init(&renderer, 800);
        tb::TBWidgetsAnimationManager::Init();
        root.SetRect(tb::TBRect(0, 0, 800, 600));
    }
    void TearDown() override {
        root.DeleteAllChildren();
        tb::TBWidgetsAnimationManager::Shutdown();
        tb::tb_core_shutdown();
        tb::TBSystem::SetHooks(nullptr);
        tb::TBWidget::SetFocusDisplayPredicate(nullptr);
        tb::TBWidget::SetFocusNavigationHook(nullptr);
        tb::TBWidget::SetAutoFocusState(false);
    }
    void Paint() {
        renderer.BeginPaint(root.GetRect().w, root.GetRect().h);
        root.InvokePaint(tb::TBSkinPaintProps());
        renderer.EndPaint();
    }

    tb::TBManualClock clock{1000};
    TestRenderer renderer;
    tb::TBWidget root;
};

}  // namespace tbtest
