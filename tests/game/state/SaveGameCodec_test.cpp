/*
 * Tests the saved game codec in both directions. A state becomes a JSON document, then compact
 * text, a zlib stream and XXTEA-enciphered bytes behind an 88-byte header; the readers also take a
 * legacy form, enciphered JSON with no header. Bad records are made by patching a good one or by
 * enciphering chosen text directly, and a refusal shows as an empty record or a null result.
 * States are compared through the documents they write, without the save time, because two writes
 * may differ in it.
 */
#include "game/state/SaveGameCodec.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <gtest/gtest.h>
#include <json/writer.h>

#include "engine/core/Compression.h"
#include "engine/core/JsonUtils.h"
#include "game/state/Xxtea.h"
#include "tests/game/state/StateFixture.h"
#include "tests/support/AllocationWatch.h"

namespace zorva {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Assembles a little-endian number from the highest byte down, so the byte at index at ends up
// lowest: 2C 01 00 00 gives 300. The caller must make sure that bytes reaches at + 3.
std::uint32_t codecU32(const Bytes& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = value << 8 | bytes[at + i];
    return value;
}

Bytes codecBytes(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// The saved document without the save time, which every write stamps anew.
Json::Value codecComparable(GameState& state) {
    Json::Value document = state.toJson();
    document["__meta"].removeMember("saveTimeStr");
    return document;
}

class SaveGameCodecTest : public testing::StateFixture {
protected:
    void SetUp() override {
        StateFixture::SetUp();
        loadData();
    }
};

TEST_F(SaveGameCodecTest, RecordRoundTripsTheProfile) {
    GameState& state = newGame();
    state.addCurrency(MakeCurrency(777, CurrencyKind::SOFT));
    state.setSoundVolume(42);
    const Bytes record = encodeGameState(state);
    const auto back = decodeGameState(record);
    ASSERT_NE(back, nullptr);
    // The whole profile is compared by writing both states out again; the currency is then also
    // checked on the state itself.
    EXPECT_EQ(codecComparable(*back), codecComparable(state));
    EXPECT_EQ(back->getCurrency(CurrencyKind::SOFT).amount, state.getCurrency(CurrencyKind::SOFT).amount);
}

// A record made while memory runs out at any of its allocations (the
// document, its text, the deflated and enciphered bytes), for a moment or
// for good, is not made at all (std::bad_alloc) or is the whole record:
// never the text cut where memory ran out, which no reader would take back.
TEST_F(SaveGameCodecTest, ARecordMadeWhileMemoryRunsOutIsWholeOrNotMade) {
    if (!::test::kAllocationsWatched) GTEST_SKIP() << "allocations are not watched under this sanitizer";
    GameState& state = newGame();
    state.addCurrency(MakeCurrency(777, CurrencyKind::SOFT));
    const Json::Value expected = codecComparable(state);
    for (const bool forGood : {false, true}) {
        // Each pass lets one more allocation through before memory runs out, so the failure moves
        // step by step through the whole encoding. With granted at 2, the third allocation is the
        // first refused.
        for (int granted = 0;; ++granted) {
            // The trace text is built before the watch is set, so that its own allocations do not
            // use up the grants.
            SCOPED_TRACE(std::to_string(granted + 1) + (forGood ? " and all after it" : " alone"));
            Bytes record;
            ::test::AllocationWatch::refused = 0;
            ::test::AllocationWatch::refusals = forGood ? -1 : 1;
            ::test::AllocationWatch::grants = granted;
            try {
                record = encodeGameState(state);
            } catch (const std::bad_alloc&) {
            }
            ::test::AllocationWatch::grants = -1;
            ::test::AllocationWatch::refusals = -1;
            // An empty record is the accepted "not made" outcome. The watch has been put back by
            // now, so decoding and comparing run with normal memory.
            if (!record.empty()) {
                const auto back = decodeGameState(record);
                ASSERT_NE(back, nullptr);
                EXPECT_EQ(codecComparable(*back), expected);
            }
            // No refusal means the encoding finished within its grants, so larger values would
            // repeat the same run. This is the loop's normal way out, as it has no upper bound of
            // its own.
            if (::test::AllocationWatch::refused == 0) break;
        }
    }
}

TEST_F(SaveGameCodecTest, HeaderIsLaidOutAsDocumented) {
    const Bytes record = encodeGameState(newGame());
    ASSERT_GE(record.size(), savegame::kHeaderBytes);
    EXPECT_EQ(std::string(record.begin(), record.begin() + 16), "_ZORVA_SAVEGAME_");
    // The 64 bytes after the 16-byte magic must be zero. With the two four-byte fields at 80 and
    // 84, the header adds up to 16 + 64 + 4 + 4 = 88 bytes.
    EXPECT_EQ(Bytes(record.begin() + 16, record.begin() + 80), Bytes(64, 0));
    EXPECT_EQ(Bytes(record.begin() + 80, record.begin() + 84), (Bytes{1, 0, 0, 0}));
    const std::uint32_t length = codecU32(record, 84);
    // The length field counts the payload alone, without the header.
    EXPECT_EQ(length, record.size() - savegame::kHeaderBytes);
    // XXTEA works on 32-bit words and needs at least two of them, hence a multiple of 4 and no
    // less than 8 bytes.
    EXPECT_EQ(length % 4, 0u);
    EXPECT_GE(length, 8u);
    // The payload is the enciphered zlib stream of the compact document.
    const auto compressed = xxteaDecrypt(Bytes(record.begin() + 88, record.end()), saveGameKey());
    ASSERT_TRUE(compressed.has_value());
    const Bytes text = grelt::utils::zlibUncompress(*compressed);
    const std::string json(text.begin(), text.end());
    EXPECT_EQ(json.find('\n'), std::string::npos);
    EXPECT_EQ(grelt::JsonUtils::fromString(json)["ver"].asInt(), 10);
}

TEST_F(SaveGameCodecTest, LegacyRecordWithoutHeaderDecodes) {
    GameState& state = newGame();
    state.addCurrency(MakeCurrency(55, CurrencyKind::SOFT));
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    const std::string json = Json::writeString(builder, state.toJson());
    // The text is enciphered without being compressed first, so the reader has to manage without
    // both the header and the zlib stream.
    const auto legacy = xxteaEncrypt(codecBytes(json), saveGameKey());
    ASSERT_TRUE(legacy.has_value());
    const auto back = decodeGameState(*legacy);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(codecComparable(*back), codecComparable(state));
    EXPECT_NE(readSaveMeta(*legacy), nullptr);
}

TEST_F(SaveGameCodecTest, DamagedOrForeignRecordsGiveNoState) {
    const Bytes good = encodeGameState(newGame());
    Json::Value oldVersion = newGame().toJson();
    oldVersion["ver"] = 9;
    const std::string oldText = grelt::JsonUtils::toString(oldVersion);
    // This record is enciphered, compressed and given a matching header, so that the version
    // number is the only thing left to refuse.
    Bytes oldRecord = *xxteaEncrypt(grelt::utils::zlibCompress(codecBytes(oldText)), saveGameKey());
    Bytes header(good.begin(), good.begin() + 88);
    // The length is patched before the header is inserted, while size() still counts only the
    // payload. Two bytes are enough for a payload under 65,536 bytes: 0x1234 is stored as 34 12 00
    // 00.
    header[84] = static_cast<std::uint8_t>(oldRecord.size());
    header[85] = static_cast<std::uint8_t>(oldRecord.size() >> 8);
    header[86] = header[87] = 0;
    oldRecord.insert(oldRecord.begin(), header.begin(), header.end());

    Bytes flipped = good;
    // The middle byte belongs to the payload as long as the record is at least 176 bytes, twice
    // the header.
    flipped[good.size() / 2] ^= 0x40;
    Bytes lengthPastEnd = good;
    lengthPastEnd[87] = 0x7F;  // about 2 GiB
    Bytes wrongMagic = good;
    wrongMagic[0] = '-';
    const Bytes shortOf88(good.begin(), good.begin() + 87);
    // Cutting four bytes leaves the payload a whole number of words, so the length field is what
    // no longer agrees with it.
    const Bytes truncated(good.begin(), good.end() - 4);
    Bytes notJson = *xxteaEncrypt(codecBytes("not { json"), saveGameKey());

    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"87 bytes of a record, tried as legacy", shortOf88},
        {"another magic, tried as legacy", wrongMagic},
        {"a changed payload byte", flipped},
        {"a length field past the end", lengthPastEnd},
        {"a truncated record", truncated},
        {"version 9 document", oldRecord},
        {"legacy record that is not JSON", notJson},
        {"header only", Bytes(good.begin(), good.begin() + 88)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decodeGameState(c.bytes), nullptr) << c.what;
    }
    EXPECT_EQ(readSaveMeta({}), nullptr);
    EXPECT_EQ(readSaveMeta(flipped), nullptr);
}

// The writer and the reader hold a save to the same limits: what the reader
// would refuse is never written, in one line, and the caller keeps the save
// it had.
TEST_F(SaveGameCodecTest, TheWriterRefusesWhatTheReaderWouldRefuse) {
    const Json::Value valid = newGame().toJson();
    // In compact JSON the member adds 13 bytes around its text: a comma, the quoted name, a colon
    // and two quotes. Reserving 16 leaves the document 3 bytes under the limit, and the 32 extra
    // characters of the last case put it 29 over.
    const std::string fits(savegame::kMaxDocumentBytes - compactText(valid).size() - 16, 'x');
    const struct {
        const char* what;
        std::function<void(Json::Value&)> change;
        std::string line;  // empty: written
    } cases[] = {
        {"as it is", [](Json::Value&) {}, ""},
        {"an infinite energy", [](Json::Value& d) { d["m_currentEnergy"] = std::numeric_limits<double>::infinity(); },
         "m_currentEnergy is not a finite number"},
        {"no number in the tilt", [](Json::Value& d) { d["m_tiltCalibration"][1] = std::nan(""); },
         "m_tiltCalibration[1] is not a finite number"},
        {"just within the limit", [&](Json::Value& d) { d["padding"] = fits; }, ""},
        {"past the limit", [&](Json::Value& d) { d["padding"] = fits + std::string(32, 'x'); },
         "its document is N bytes, more than the " + std::to_string(savegame::kMaxDocumentBytes) +
             " a saved game may hold"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case changes its own copy, so that one case's bad value does not reach the next.
        Json::Value document = valid;
        c.change(document);
        ::testing::internal::CaptureStderr();
        const Bytes record = encodeSaveDocument(document);
        const std::string printed = ::testing::internal::GetCapturedStderr();
        if (c.line.empty()) {
            EXPECT_EQ(printed, "");
            ASSERT_FALSE(record.empty());
            EXPECT_EQ(compactText(decodeSaveDocument(record)), compactText(document)) << "what is written reads back";
        } else {
            EXPECT_TRUE(record.empty());
            std::string line = c.line;
            // The N in an expected line stands for the document's size, which is known only after
            // the change has been made.
            if (const auto n = line.find(" N "); n != std::string::npos) {
                line.replace(n + 1, 1, std::to_string(compactText(document).size()));
            }
            // The whole of stderr is compared, so a second line or any other output would fail
            // too.
            EXPECT_EQ(printed, "zorva: the game is not saved: " + line + "; the save before it is kept\n");
        }
    }
    // The state's own values reach the writer the same way.
    GameState& state = newGame();
    state.m_maxEnergy = std::numeric_limits<float>::infinity();
    ::testing::internal::CaptureStderr();
    // The infinity set on the state passes through its document, and the refusal is again an empty
    // record.
    EXPECT_TRUE(encodeGameState(state).empty());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("m_maxEnergy is not a finite number"), std::string::npos);
}

// A document within the limit whose state would be written back past it
// (every bought weapon saved as a bare number is written back as its Id's
// text) is not read: its first save would be refused.
TEST_F(SaveGameCodecTest, AStateThatWouldBeWrittenBackPastTheLimitIsNotRead) {
    Json::Value document = newGame().toJson();
    Json::Value& missions = document["m_stats"]["m_boughtWeapons"];
    std::size_t size = compactText(document).size();
    // Each number costs its digits and a comma, so 10 adds 3 bytes. Stopping within 1000 bytes of
    // the limit leaves room for the last one added, and the assertion below measures the real
    // text.
    for (Json::Int n = 0; size < savegame::kMaxDocumentBytes - 1000; ++n) {
        missions.append(n);
        size += std::to_string(n).size() + 1;
    }
    ASSERT_LE(compactText(document).size(), savegame::kMaxDocumentBytes);
    GameState& state = newGame();
    const Json::Value before = codecComparable(state);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(state.fromJson(document));
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("a saved game may hold; it is not read"), std::string::npos) << printed;
    // A refused document must leave the state as it was, with none of its values taken over.
    EXPECT_EQ(codecComparable(state), before);
}

TEST_F(SaveGameCodecTest, SaveMetaIsReadWithoutBuildingAState) {
    GameState& state = newGame();
    Json::Value document = state.toJson();
    document["__meta"]["lastMissionId"] = grelt::Id("flamy_2").getId();
    document["__meta"]["lastMainMissionLocationId"] = grelt::Id("ss_flamy").getId();
    document["__meta"]["lastMainMissionIdx"] = 1;
    // The meta values go in through fromJson, so this also needs the state to keep them and write
    // them out again.
    ASSERT_TRUE(state.fromJson(document));
    const Bytes record = encodeGameState(state);
    const auto meta = readSaveMeta(record);
    ASSERT_NE(meta, nullptr);
    EXPECT_EQ(meta->lastMissionId, grelt::Id("flamy_2"));
    EXPECT_EQ(meta->lastMainMissionLocationId, grelt::Id("ss_flamy"));
    EXPECT_EQ(meta->lastMainMissionIdx, 1);
    EXPECT_FALSE(meta->saveTimeStr.empty());

    // Any JSON object has a meta, even one that is no game state; a meta of
    // the wrong type is refused.
    const Bytes bare = *xxteaEncrypt(codecBytes(R"({"__meta": "text"})"), saveGameKey());
    EXPECT_EQ(readSaveMeta(bare), nullptr);
    const Bytes empty = *xxteaEncrypt(codecBytes("{}"), saveGameKey());
    // A missing meta is not an error, unlike one of the wrong type: the result is there, with the
    // mission Id at 0.
    const auto missing = readSaveMeta(empty);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->lastMissionId, grelt::Id::fromValue(0));
}

} // namespace
} // namespace zorva
