#include "TBPhraseModel.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "tb/TBFont.h"

namespace tb {

// The Japanese model's JSON text, built into the kit from
// kits/tb/data/budoux/ja.json.
extern const char tb_phrase_model_ja[];

namespace {

constexpr const char* kPhraseFeatureNames[] = {"UW1", "UW2", "UW3", "UW4", "UW5", "UW6", "BW1",
                                               "BW2", "BW3", "TW1", "TW2", "TW3", "TW4"};

// Where each feature's window starts and ends, from the place.
constexpr int kPhraseWindows[][2] = {{-3, -2}, {-2, -1}, {-1, 0}, {0, 1},  {1, 2},  {2, 3}, {-2, 0},
                                     {-1, 1},  {0, 2},   {-3, 0}, {-2, 1}, {-1, 2}, {0, 3}};

uint64_t phrase_key(const uint32_t* cps, int count) {
    uint64_t key = 0;
    for (int k = 0; k < count; ++k) key = (key << 21) | (static_cast<uint64_t>(cps[k]) + 1);
    return key;
}

// A reader of the one form the models take: an object of objects of
// strings to integers, in JSON.
struct ModelReader {
    const char* at;
    const char* end;

    void spaces() {
        while (at < end && (*at == ' ' || *at == '\n' || *at == '\r' || *at == '\t')) ++at;
    }
    bool take(char c) {
        spaces();
        if (at >= end || *at != c) return false;
        ++at;
        return true;
    }
    // A string without escapes, which no model's characters need.
    bool text(std::string& out) {
        if (!take('"')) return false;
        const char* from = at;
        while (at < end && *at != '"' && *at != '\\') ++at;
        if (at >= end || *at != '"') return false;
        out.assign(from, at);
        ++at;
        return true;
    }
    bool integer(int& out) {
        spaces();
        const bool negative = at < end && *at == '-';
        if (negative) ++at;
        if (at >= end || *at < '0' || *at > '9') return false;
        int64_t value = 0;
        while (at < end && *at >= '0' && *at <= '9') {
            value = value * 10 + (*at++ - '0');
            if (value > 1000000000) return false;
        }
        out = static_cast<int>(negative ? -value : value);
        return true;
    }
};

}  // namespace

std::unique_ptr<TBPhraseModel> TBPhraseModel::Read(const char* json, size_t length) {
    auto model = std::make_unique<TBPhraseModel>();
    ModelReader r{json, json + length};
    if (!r.take('{')) return nullptr;
    int64_t sum = 0;
    std::string name;
    std::string key;
    bool first = true;
    while (!r.take('}')) {
        if (!first && !r.take(',')) return nullptr;
        first = false;
        if (!r.text(name) || !r.take(':') || !r.take('{')) return nullptr;
        const auto named = std::find_if(std::begin(kPhraseFeatureNames), std::end(kPhraseFeatureNames),
                                        [&name](const char* n) { return name == n; });
        const int feature = named != std::end(kPhraseFeatureNames) ? static_cast<int>(named - std::begin(kPhraseFeatureNames)) : -1;
        const int span = feature >= 0 ? kPhraseWindows[feature][1] - kPhraseWindows[feature][0] : 0;
        bool firstEntry = true;
        while (!r.take('}')) {
            if (!firstEntry && !r.take(',')) return nullptr;
            firstEntry = false;
            int weight = 0;
            if (!r.text(key) || !r.take(':') || !r.integer(weight)) return nullptr;
            // Every weight counts toward the base, a feature of another
            // model's kind too: the models are made so.
            sum += weight;
            uint32_t cps[3];
            int count = 0;
            const int bytes = static_cast<int>(key.size());
            for (int i = 0; i < bytes && count <= 3;) {
                const uint32_t cp = tb_utf8_decode(key.c_str(), bytes, i);
                if (count < 3) cps[count] = cp;
                ++count;
            }
            if (feature < 0 || count == 0 || count > span) continue;
            model->weights_[feature][phrase_key(cps, count)] += weight;
        }
    }
    r.spaces();
    if (r.at != r.end) return nullptr;
    model->total_ = sum;
    return model;
}

const TBPhraseModel* TBPhraseModel::Japanese() {
    // Read once for every thread. Memory running out throws out of the
    // reading and leaves the flag unset, so that a later text reads it again
    // rather than being broken without it for the rest of the run.
    static std::once_flag once;
    static std::unique_ptr<TBPhraseModel> model;
    std::call_once(once, [] { model = Read(tb_phrase_model_ja, std::strlen(tb_phrase_model_ja)); });
    return model.get();
}

std::vector<bool> TBPhraseModel::Boundaries(const std::vector<uint32_t>& text) const {
    const int n = static_cast<int>(text.size());
    std::vector<bool> out(text.size(), false);
    for (int i = 1; i < n; ++i) {
        int64_t score = 0;
        for (int f = 0; f < kFeatures; ++f) {
            const int from = std::clamp(i + kPhraseWindows[f][0], 0, n);
            const int to = std::clamp(i + kPhraseWindows[f][1], 0, n);
            if (to <= from) continue;
            const auto found = weights_[f].find(phrase_key(text.data() + from, to - from));
            if (found != weights_[f].end()) score += found->second;
        }
        // Above half the sum of every weight of the model.
        out[static_cast<size_t>(i)] = 2 * score > total_;
    }
    return out;
}

}  // namespace tb
