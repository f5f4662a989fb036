#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace tb {

// A model that tells where a Japanese text parts into phrases (bunsetsu),
// as BudouX's models do: weights for the characters around each place
// between two characters, one, two or three of them at each of thirteen
// places around it; a place whose weights add up to more than half of all
// the model's weights is a phrase boundary. The model is data (BudouX's
// Japanese model, kits/tb/data/budoux, built into the kit); this is the
// reader that scores a text with it.
class TBPhraseModel {
public:
    // The model read from its JSON form, {"UW1": {"a": 12, ...}, ...};
    // null when the text is not that form. Throws std::bad_alloc when memory
    // runs out.
    static std::unique_ptr<TBPhraseModel> Read(const char* json, size_t length);

    // The Japanese model built into the kit, read the first time it is asked
    // for and kept for the run; null when it cannot be read. Memory running
    // out while it is read throws std::bad_alloc, and the next call reads it
    // again.
    static const TBPhraseModel* Japanese();

    // For each place between characters of the text (its code points), the
    // place before character i for i from 1, whether a phrase starts there;
    // the first entry (before the text) is always false.
    std::vector<bool> Boundaries(const std::vector<uint32_t>& text) const;

private:
    // The features, in the order their names number them: the single
    // characters three, two and one before the place and one, two and three
    // after it (UW1 to UW6); the pairs before it, across it and after it (BW1
    // to BW3); the triples before it, across it two and one, one and two, and
    // after it (TW1 to TW4). Near the text's ends a window holds what of it
    // lies inside the text, as the models were made.
    static constexpr int kFeatures = 13;
    // Up to three code points packed into one key, each one more than its
    // value in 21 bits, so that no key of one length equals one of another.
    std::unordered_map<uint64_t, int> weights_[kFeatures];
    // The sum of every weight of the model: a place is a boundary where its
    // weights add up to more than half of it.
    int64_t total_ = 0;
};

}  // namespace tb
