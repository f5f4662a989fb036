#pragma once
#include "tb/TBMessageHandler.h"
#include "tb/TBWidget.h"

namespace tb {

// Spins while its value is above 0. Its foreground skin element
// ("TBProgressSpinner.fg") is a horizontal strip of square frames; one
// frame is shown per frame delay.
class TBProgressSpinner : public TBWidget, private TBMessageHandler {
public:
    TBOBJECT_SUBCLASS(TBProgressSpinner, TBWidget);
    TBProgressSpinner();

    void SetValue(int value) override;
    int GetValue() override { return value_; }
    bool IsRunning() const { return value_ > 0; }
    void SetFrameDelay(int ms) { frame_delay_ = ms > 0 ? ms : 1; }
    int GetFrameDelay() const { return frame_delay_; }
    int GetFrame() const { return frame_; }
    void SetSkinFg(const TBID& id) { skin_fg_ = id; }

    PreferredSize OnCalculatePreferredSize(const SizeConstraints& constraints) override;
    void OnPaint(TBSkinPaintProps& props) override;
    void OnInflate(const INFLATE_INFO& info) override;
    void OnMessageReceived(TBMessage* msg) override;

private:
    int value_ = 0;
    int frame_ = 0;
    int frame_delay_ = 83;
    TBID skin_fg_;
};

}  // namespace tb
