/*
 * OK in the calibration popup starts a wait, at the end of which the current tilt is stored in the
 * game state and the popup closes. The wait passes only as frames are run, so the tests can look
 * at the state before and after it. Closing the popup early removes it and the spinner but not the
 * pending reading, while Cancel starts no reading.
 */
#include "game/ui/hangar/AccelerometerCalibrationPopup.h"

#include <gtest/gtest.h>

#include "game/ui/common/ModalSpinner.h"
#include "tests/game/ui/hangar/MenuFixture.h"

namespace zorva::test {
namespace {

using AccelerometerCalibrationPopupTest = MenuTest;

TEST_F(AccelerometerCalibrationPopupTest, OkTakesTheReadingHalfASecondLaterBehindTheSpinnerThenCloses) {
    auto* popup = new AccelerometerCalibrationPopup();
    frames(6);
    accelerometer.onAccelerometerData(0.2f, -0.5f, -0.8f);
    byId(popup, "btn_ok")->InvokeClick();
    EXPECT_TRUE(utils::isModalSpinnerShown());
    // The click alone stores nothing; the flag changes once the frames below have carried the wait
    // to its end.
    EXPECT_FALSE(installed.gameState->m_hasEverBeenCalibrated);
    frames(11);
    EXPECT_TRUE(installed.gameState->m_hasEverBeenCalibrated);
    EXPECT_EQ(installed.gameState->m_tiltCalibration, glm::vec3(0.2f, -0.5f, -0.8f));
    EXPECT_FALSE(utils::isModalSpinnerShown());
    frames(2);
    EXPECT_TRUE(all<AccelerometerCalibrationPopup>().empty());
    EXPECT_EQ(flow.saves, 0) << "the options window saves when it closes";
}

TEST_F(AccelerometerCalibrationPopupTest, ClosedBeforeTheReadingNothingReachesItAndTheSpinnerGoes) {
    auto* popup = new AccelerometerCalibrationPopup();
    frames(6);
    byId(popup, "btn_ok")->InvokeClick();
    ASSERT_TRUE(utils::isModalSpinnerShown());
    // The back key during the wait.
    popup->Close();
    frames(1);
    EXPECT_FALSE(utils::isModalSpinnerShown());
    EXPECT_TRUE(all<AccelerometerCalibrationPopup>().empty());
    // Data arrives and the wait ends with the popup already deleted, so a callback that still
    // needed the popup would fail here.
    accelerometer.onAccelerometerData(0.3f, 0.3f, 0.3f);
    frames(12);
    // The reading still lands in the game state, where it belongs.
    EXPECT_TRUE(installed.gameState->m_hasEverBeenCalibrated);
    EXPECT_FALSE(utils::isModalSpinnerShown());
}

TEST_F(AccelerometerCalibrationPopupTest, CancelClosesWithoutCalibrating) {
    auto* popup = new AccelerometerCalibrationPopup();
    byId(popup, "btn_cancel")->InvokeClick();
    // One frame more than the eleven that complete a reading after OK, so a reading started by
    // mistake would have landed by now.
    frames(12);
    EXPECT_TRUE(all<AccelerometerCalibrationPopup>().empty());
    EXPECT_FALSE(installed.gameState->m_hasEverBeenCalibrated);
}

} // namespace
} // namespace zorva::test
