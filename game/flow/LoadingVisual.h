#pragma once

#include <string>

#include "engine/core/NonCopyable.h"
#include "tb/TBWidgetSafePointer.h"

namespace tb {
class TBImageWidget;
class TBTextField;
class TBWidget;
} // namespace tb

namespace zorva {

// What covers the screen while a scene loads.
class LoadingVisual : public grelt::NonCopyable {
public:
    virtual ~LoadingVisual() = default;
    // Keeps the visual above whatever the loading scene adds to the GUI.
    virtual void update() = 0;
    virtual void setTip(const std::string& text) = 0;
};

// The very first switch of a run: nothing is shown.
class LoadingVisualNull final : public LoadingVisual {
public:
    void update() override {}
    void setTip(const std::string&) override {}
};

// The plain loading screen ("data/gui/loading_screen.tb.txt") with a spinner.
class LoadingVisualSimple final : public LoadingVisual {
public:
    LoadingVisualSimple();
    ~LoadingVisualSimple() override;
    void update() override;
    // Into the layout's "txt_loading_tip"; dropped when the layout has none.
    void setTip(const std::string& text) override;

    tb::TBWidget* container() const { return m_container.Get(); }

private:
    tb::TBWidgetSafePointer m_container;
    tb::TBWidgetSafePointer m_spinner;
};

// A picture of a location across the screen's width, a tip on it and a
// spinner.
class LoadingVisualLocationPreview final : public LoadingVisual {
public:
    explicit LoadingVisualLocationPreview(const std::string& picture);
    ~LoadingVisualLocationPreview() override;
    void update() override;
    void setTip(const std::string& text) override;

    tb::TBWidget* picture() const { return m_picture.Get(); }
    const std::string& picturePath() const { return m_path; }
    tb::TBWidget* tip() const { return m_tip.Get(); }

private:
    std::string m_path;
    tb::TBWidgetSafePointer m_picture;
    tb::TBWidgetSafePointer m_tip;
    tb::TBWidgetSafePointer m_spinner;
};

} // namespace zorva
