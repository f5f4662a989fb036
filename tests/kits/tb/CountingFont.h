#pragma once
#include <cstdint>
#include <cstring>

#include "tb/TBFont.h"

namespace tbtest {

// A font whose every glyph is 8 px wide and 16 px tall, and which counts the
// character pairs it is asked about: each character measured or drawn asks
// once, so the count is the text work done.
class CountingFont : public tb::TBFontRendererFactory {
public:
    static constexpr const char* kFile = "counting.font";
    explicit CountingFont(long& pairs) : pairs_(pairs) {}
    tb::TBFontRenderer* Create(const char* filename, int) override {
        return std::strcmp(filename, kFile) == 0 ? new Renderer(pairs_) : nullptr;
    }

private:
    class Renderer : public tb::TBFontRenderer {
    public:
        explicit Renderer(long& pairs) : pairs_(pairs) {}
        bool RenderGlyph(tb::TBFontGlyphData* data, uint32_t) override {
            data->data8 = coverage_;
            data->w = data->h = data->stride = 2;
            return true;
        }
        void GetGlyphMetrics(tb::TBGlyphMetrics* metrics, uint32_t) override {
            metrics->advance = 8;
            metrics->x = 0;
            metrics->y = -12;
        }
        tb::TBFontMetrics GetMetrics() override { return {12, 4, 16}; }
        int GetKerning(uint32_t, uint32_t) override {
            ++pairs_;
            return 0;
        }

    private:
        long& pairs_;
        uint8_t coverage_[4] = {255, 255, 255, 255};
    };
    long& pairs_;
};

}  // namespace tbtest
