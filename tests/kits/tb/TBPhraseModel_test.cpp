// The phrase model's reader: the JSON form read, each place scored from the
// characters around it, and the kit's Japanese model parting texts as
// BudouX's own reader parts them with it.

#include "kits/tb/src/TBPhraseModel.h"

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tb/TBFont.h"

using tb::TBPhraseModel;

namespace {

std::vector<uint32_t> CodePoints(const std::string& text) {
    std::vector<uint32_t> out;
    const int length = static_cast<int>(text.size());
    for (int i = 0; i < length;) out.push_back(tb::tb_utf8_decode(text.c_str(), length, i));
    return out;
}

// The text with "|" at each phrase boundary the model finds.
std::string Parted(const TBPhraseModel& model, const std::string& text) {
    const std::vector<uint32_t> cps = CodePoints(text);
    const std::vector<bool> bounds = model.Boundaries(cps);
    EXPECT_EQ(bounds.size(), cps.size());
    std::string out;
    const int length = static_cast<int>(text.size());
    size_t k = 0;
    for (int i = 0; i < length; ++k) {
        const int start = i;
        tb::tb_utf8_decode(text.c_str(), length, i);
        if (k < bounds.size() && bounds[k]) out += '|';
        out.append(text, static_cast<size_t>(start), static_cast<size_t>(i - start));
    }
    return out;
}

std::unique_ptr<TBPhraseModel> ReadModel(const std::string& json) { return TBPhraseModel::Read(json.data(), json.size()); }

// A place is a boundary where its weights add up to more than half of all
// the model's weights (17 here, so 9 or more): 10 before each "b" (the
// character after the place), 4 after an "a" (the one before it), and a "c"
// two places on takes 6 away.
TEST(PhraseModel, ScoresEachPlaceByTheCharactersAroundIt) {
    const auto model = ReadModel(R"({"UW4": {"b": 10}, "UW3": {"a": 4}, "UW5": {"c": -6}, "UW1": {"z": 9}})");
    ASSERT_NE(model, nullptr);
    struct Case {
        const char* text;
        const char* parted;
    };
    const Case cases[] = {
        {"abab", "a|ba|b"},  // 4 + 10
        {"xbxb", "x|bx|b"},  // 10
        {"axax", "axax"},    // 4
        {"abca", "abca"},    // 4 + 10 - 6
        {"", ""},
        {"b", "b"},  // no place between two characters
    };
    for (const Case& c : cases) EXPECT_EQ(Parted(*model, c.text), c.parted) << c.text;
}

// Near the ends of the text a window holds what of it lies inside, as the
// models were made: before the second character the pair before the place
// is the first character alone.
TEST(PhraseModel, WindowsAtTheEndsHoldWhatLiesInside) {
    const auto model = ReadModel(R"({"BW1": {"a": 8, "xa": 8}, "TW4": {"b": 4, "bcd": -2}})");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(Parted(*model, "ab"), "a|b") << "BW1 \"a\" and TW4 \"b\" before the last character";
    EXPECT_EQ(Parted(*model, "xab"), "xa|b") << "BW1 \"xa\" and TW4 \"b\"";
    EXPECT_EQ(Parted(*model, "yab"), "yab") << "BW1 \"ya\" is no feature";
}

TEST(PhraseModel, RefusesWhatIsNotAModel) {
    for (const char* json : {"", "{", "[]", R"({"UW1": 5})", R"({"UW1": {"a": }})", R"({"UW1": {"a": 1}} x)",
                             R"({"UW1": {"a\"b": 1}})", R"({"UW1": {"a": 1,}})", R"({"UW1" {"a": 1}})",
                             R"({"UW1": {"a": 99999999999}})"}) {
        EXPECT_EQ(ReadModel(json), nullptr) << json;
    }
    EXPECT_NE(ReadModel("{}"), nullptr) << "a model without weights parts nothing";
    EXPECT_NE(ReadModel(R"( { "UW1" : { "a" : -1 , "b" : 2 } } )"), nullptr) << "spaces anywhere between tokens";
}

// The kit's model (BudouX's Japanese one) parts the game's texts as
// BudouX's reader does with it, its slips too ("中|継基地", "は|い"), which
// is why the line breaking takes its phrases only where ICU agrees.
TEST(PhraseModel, TheJapaneseModelPartsAsBudouXDoes) {
    const TBPhraseModel* model = TBPhraseModel::Japanese();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model, TBPhraseModel::Japanese()) << "read once";
    struct Case {
        const char* text;
        const char* parted;
    };
    const Case cases[] = {
        {"襲撃者が中継基地に戻ってきた。3ウェーブだ。", "襲撃者が|中継基地に|戻ってきた。|3ウェーブだ。"},
        {"敵の機体ではなく、その前方の枠を狙おう。", "敵の|機体ではなく、|その前方の|枠を|狙おう。"},
        {"ロケーションをタップするとミッションが表示されます。", "ロケーションを|タップすると|ミッションが|表示されます。"},
        {"中継基地で再び3ウェーブと戦う。", "中|継基地で|再び3ウェーブと|戦う。"},
        {"はい", "は|い"},
    };
    for (const Case& c : cases) EXPECT_EQ(Parted(*model, c.text), c.parted) << c.text;
}

}  // namespace
