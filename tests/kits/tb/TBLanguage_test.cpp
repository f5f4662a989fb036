/*
 * Checks the language table, which is filled from lines of a key and its text and searched by the
 * hash of the key. A look-up that finds nothing gives a fixed marker text, so the tests compare
 * strings and never expect null. Each test fills a table of its own, but the look-up observer is
 * set on the class and has to be removed again.
 */
#include "tb/TBLanguage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace tb;

namespace {

TEST(TBLanguage, LooksUpByHashedKeyWithMissingKeyText) {
    TBLanguage lng;
    // With a colon after the key the quotes are stripped and \n inside them becomes a line break.
    // Without one the rest of the line is the text, so QUOTED keeps its quotes and NUMBERS its
    // inner space.
    const char* data =
        "# English\n"
        "TAP_TO_CONTINUE Tap to continue\n"
        "LEVEL_REQUIRED: \"Level %d required\"\n"
        "COLOURED: \"%s <color #d5a060>%s</color>\"\n"
        "MULTI: \"two\\nlines\"\n"
        "QUOTED \"kept\"\n"
        "NUMBERS 1 2\n";
    ASSERT_TRUE(lng.LoadData(data, std::strlen(data)));
    EXPECT_STREQ(lng.GetString(TBID("TAP_TO_CONTINUE")), "Tap to continue");
    EXPECT_STREQ(lng.GetString(TBID("LEVEL_REQUIRED")), "Level %d required");
    EXPECT_STREQ(lng.GetString(TBID("COLOURED")), "%s <color #d5a060>%s</color>");
    EXPECT_STREQ(lng.GetString(TBID("MULTI")), "two\nlines");
    EXPECT_STREQ(lng.GetString(TBID("QUOTED")), "\"kept\"");
    EXPECT_STREQ(lng.GetString(TBID("NUMBERS")), "1 2");
    // The key of an engine id made from the same text finds the entry.
    EXPECT_STREQ(lng.GetString(TBID(TBID::Hash("TAP_TO_CONTINUE"))), "Tap to continue");
    EXPECT_STREQ(lng.GetString(TBID("NOPE")), "<TRANSLATE!>");
    EXPECT_STREQ(lng.GetString(TBID()), "<TRANSLATE!>");
}

// Every look-up is told, found or not, until the observer is removed.
TEST(TBLanguage, TellsItsObserverEveryKeyAskedFor) {
    TBLanguage lng;
    const char* data = "KNOWN Known\n";
    ASSERT_TRUE(lng.LoadData(data, std::strlen(data)));
    std::vector<uint32_t> asked;
    TBLanguage::SetLookupObserver([&asked](const TBID& id) { asked.push_back(id); });
    lng.GetString(TBID("KNOWN"));
    lng.GetString(TBID("UNKNOWN"));
    TBLanguage::SetLookupObserver({});
    lng.GetString(TBID("LATER"));
    EXPECT_EQ(asked, (std::vector<uint32_t>{TBID::Hash("KNOWN"), TBID::Hash("UNKNOWN")}));
}

TEST(TBLanguage, LoadsTheSampleFileAndClears) {
    TBLanguage lng;
    ASSERT_TRUE(lng.Load("data/gui/language/lng_en.txt"));
    EXPECT_STREQ(lng.GetString(TBID("TAP_TO_CONTINUE")), "Tap to continue");
    EXPECT_NE(std::string(lng.GetString(TBID("LEVEL_REQUIRED"))).find("%d"), std::string::npos);
    lng.Clear();
    EXPECT_STREQ(lng.GetString(TBID("TAP_TO_CONTINUE")), TBLanguage::kMissingText);
    EXPECT_FALSE(lng.Load("data/gui/language/lng_xx.txt"));
}

TEST(TBLanguage, UnclosedTextEndsWithItsLineAndBinaryIsRefused) {
    TBLanguage lng;
    const char* data = "A first\nB: \"unterminated\nC third\n";
    EXPECT_TRUE(lng.LoadData(data, std::strlen(data)));
    EXPECT_STREQ(lng.GetString(TBID("B")), "unterminated");
    EXPECT_STREQ(lng.GetString(TBID("C")), "third");
    // The zero byte is part of the data, so the size comes from sizeof less the closing zero.
    // strlen would give 9 and cut off the very bytes that make it binary.
    const char binary[] = "D fourth\n\0\xff";
    EXPECT_FALSE(lng.LoadData(binary, sizeof(binary) - 1));
    // The good line ahead of the zero byte is not kept either.
    EXPECT_STREQ(lng.GetString(TBID("D")), "<TRANSLATE!>");
}

}  // namespace
