#include "game/state/SaveGameCodec.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ios>
#include <memory>
#include <optional>
#include <exception>
#include <new>
#include <sstream>
#include <string_view>
#include <utility>

#include <json/writer.h>

#include "engine/core/Compression.h"
#include "engine/core/JsonUtils.h"
#include "engine/core/TolerantJson.h"
#include "game/database/SavedRepairs.h"
#include "game/state/GameState.h"
#include "game/state/Xxtea.h"

#ifndef ZORVA_SAVE_KEY
#define ZORVA_SAVE_KEY "orbit9dust4keel"
#endif

namespace zorva {
namespace {

void putU32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

std::uint32_t getU32(const std::vector<std::uint8_t>& in, std::size_t at) {
    return std::uint32_t(in[at]) | std::uint32_t(in[at + 1]) << 8 | std::uint32_t(in[at + 2]) << 16 |
           std::uint32_t(in[at + 3]) << 24;
}

bool hasHeader(const std::vector<std::uint8_t>& bytes) {
    return bytes.size() >= savegame::kHeaderBytes &&
           std::memcmp(bytes.data(), savegame::kMagic, savegame::kMagicBytes) == 0;
}

// The JSON text of a record; empty when any stage refuses it.
std::vector<std::uint8_t> documentText(const std::vector<std::uint8_t>& bytes) {
    const std::string& key = saveGameKey();
    if (!hasHeader(bytes)) {
        // Legacy records: the enciphered text without zlib.
        return xxteaDecrypt(bytes, key).value_or(std::vector<std::uint8_t>{});
    }
    const std::size_t length = getU32(bytes, 84);
    // A length past the stored bytes would decipher zero padding, which the
    // cipher's own length check refuses anyway; refusing it here keeps a
    // damaged header from asking for up to 4 GiB.
    if (length > bytes.size() - savegame::kHeaderBytes) return {};
    const std::span<const std::uint8_t> payload(bytes.data() + savegame::kHeaderBytes, length);
    const auto compressed = xxteaDecrypt(payload, key);
    if (!compressed) return {};
    return grelt::utils::zlibUncompress(*compressed, savegame::kMaxDocumentBytes);
}

// Where in the document a number lies that is infinite or none at all (its
// path, e.g. "m_tiltCalibration[1]"), or none: the JSON writer would give
// such a number a form the reader refuses.
std::optional<std::string> nonFiniteNumber(const Json::Value& value) {
    if (value.isDouble() && !value.isIntegral()) {
        if (std::isfinite(value.asDouble())) return std::nullopt;
        return std::string();
    }
    std::string path;
    if (value.isArray()) {
        for (Json::ArrayIndex i = 0; i < value.size(); ++i) {
            if (auto inner = nonFiniteNumber(value[i])) {
                path.append(1, '[').append(std::to_string(i)).append(1, ']').append(*inner);
                return path;
            }
        }
    } else if (value.isObject()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (auto inner = nonFiniteNumber(*it)) {
                path.append(1, '.').append(it.name()).append(*inner);
                return path;
            }
        }
    }
    return std::nullopt;
}

// A document the reader refused: read again past the values it refused,
// each of which costs only itself, told in one line like every repair.
Json::Value readPastRefusedValues(std::string_view text, const std::string& refusal) {
    grelt::TolerantJson read = grelt::TolerantJson::read(text);
    if (read.value.isNull()) return read.value;
    for (const grelt::TolerantJson::Refused& refused : read.refused) {
        const std::string where = refused.path.empty() ? "the record" : refused.path;
        if (refused.name) {
            utils::reportSavedLoss(where + ": the member named " + refused.text + " cannot be read (" + refused.why +
                                   "); it is left out");
        } else {
            utils::reportSavedLoss(where + " " + refused.text + " cannot be read (" + refused.why +
                                   "); it is read as null");
        }
    }
    for (const grelt::TolerantJson::Duplicate& duplicate : read.duplicates) {
        // A version written more than once names none for sure.
        if (duplicate.path == "ver" && read.value.isObject()) read.value["ver"] = Json::Value();
        std::string values;
        for (const std::string& value : duplicate.values) values += (values.empty() ? "" : ", then ") + value;
        utils::reportSavedLoss(duplicate.path + " is written " + std::to_string(duplicate.values.size()) +
                               " times (" + values + "); the last is read");
    }
    if (read.refused.empty() && read.duplicates.empty()) {
        utils::reportSavedLoss("the record is read past what the JSON reader refused in it (" + refusal + ")");
    }
    return read.value;
}

void refuseToWrite(const std::string& why, std::string* refusal) {
    std::fprintf(stderr, "zorva: the game is not saved: %s; the save before it is kept\n", why.c_str());
    if (refusal != nullptr) *refusal = why;
}

} // namespace

std::string compactText(const Json::Value& document) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    const std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
    // A stream that runs out of memory only marks itself bad and goes on:
    // the text would end where memory did, and a record of it would be
    // written that no reader takes. Out of memory here is out of memory.
    std::ostringstream text;
    text.exceptions(std::ios::badbit | std::ios::failbit);
    writer->write(document, &text);
    if (!text) throw std::bad_alloc();
    return std::move(text).str();
}

const std::string& saveGameKey() {
    static const std::string key = ZORVA_SAVE_KEY;
    return key;
}

std::vector<std::uint8_t> encodeGameState(GameState& state, std::string* refusal) {
    return encodeSaveDocument(state.toJson(), refusal);
}

bool canSaveGameState(GameState& state, std::size_t room) {
    const std::string savedAt = state.m_saveMeta.saveTimeStr;
    const Json::Value document = state.toJson();
    state.m_saveMeta.saveTimeStr = savedAt;
    if (const auto where = nonFiniteNumber(document)) {
        const std::string path = !where->empty() && where->front() == '.' ? where->substr(1) : *where;
        std::fprintf(stderr, "zorva: the game cannot be saved: %s is not a finite number\n", path.c_str());
        return false;
    }
    const std::size_t size = compactText(document).size();
    if (size > savegame::kMaxDocumentBytes || savegame::kMaxDocumentBytes - size < room) {
        std::fprintf(stderr,
                     "zorva: the game cannot be saved with more in it: its document is %zu bytes, within %zu of the %zu "
                     "a saved game may hold\n",
                     size, room, savegame::kMaxDocumentBytes);
        return false;
    }
    return true;
}

std::vector<std::uint8_t> encodeSaveDocument(const Json::Value& document, std::string* refusal) {
    // Nothing is written that the reader would refuse.
    if (const auto where = nonFiniteNumber(document)) {
        const std::string path = !where->empty() && where->front() == '.' ? where->substr(1) : *where;
        refuseToWrite(path + " is not a finite number", refusal);
        return {};
    }
    const std::string text = compactText(document);
    if (text.size() > savegame::kMaxDocumentBytes) {
        refuseToWrite("its document is " + std::to_string(text.size()) + " bytes, more than the " +
                      std::to_string(savegame::kMaxDocumentBytes) + " a saved game may hold",
                      refusal);
        return {};
    }
    const auto compressed = grelt::utils::zlibCompress(std::vector<std::uint8_t>(text.begin(), text.end()));
    const auto payload = xxteaEncrypt(compressed, saveGameKey()).value_or(std::vector<std::uint8_t>{});
    if (payload.empty()) {
        refuseToWrite("its record could not be enciphered", refusal);
        return {};
    }
    std::vector<std::uint8_t> record(savegame::kHeaderBytes, 0);
    std::memcpy(record.data(), savegame::kMagic, savegame::kMagicBytes);
    putU32(record, 80, savegame::kFormatVersion);
    putU32(record, 84, static_cast<std::uint32_t>(payload.size()));
    record.insert(record.end(), payload.begin(), payload.end());
    // Deflated text is smaller than the text save for the rarest of inputs;
    // the record is held to the same limit all the same.
    if (record.size() > savegame::kMaxDocumentBytes) {
        refuseToWrite("its record is " + std::to_string(record.size()) + " bytes, more than the " +
                      std::to_string(savegame::kMaxDocumentBytes) + " a saved game may hold",
                      refusal);
        return {};
    }
    return record;
}

Json::Value decodeSaveDocument(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) return Json::Value();
    const std::vector<std::uint8_t> bytesOfText = documentText(bytes);
    if (bytesOfText.empty()) return Json::Value();
    const std::string_view text(reinterpret_cast<const char*>(bytesOfText.data()), bytesOfText.size());
    std::string refusal;
    Json::Value document = grelt::JsonUtils::fromStringWithUniqueNames(text, &refusal);
    // The reader takes a lone low surrogate as a code point no text holds:
    // such a string is a value it should have refused.
    if (refusal.empty() && grelt::TolerantJson::escapesALoneLowSurrogate(text)) refusal = "a lone low surrogate";
    if (refusal.empty()) return document;
    return readPastRefusedValues(text, refusal);
}

std::unique_ptr<GameState> decodeGameState(const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) return nullptr;
    auto state = std::make_unique<GameState>();
    try {
        if (!state->fromJson(decodeSaveDocument(bytes))) return nullptr;
    } catch (const std::bad_alloc&) {
        // Not the record's fault: the caller hears of it rather than
        // taking the record for one the game cannot read.
        throw;
    } catch (const std::exception&) {
        return nullptr;
    }
    return state;
}

std::unique_ptr<SaveMeta> readSaveMeta(const std::vector<std::uint8_t>& bytes) {
    const Json::Value document = decodeSaveDocument(bytes);
    if (!document.isObject()) return nullptr;
    try {
        return std::make_unique<SaveMeta>(document.get("__meta", Json::Value()));
    } catch (const std::exception&) {
        // A meta of the wrong JSON type is a refused record, not a crash.
        return nullptr;
    }
}

} // namespace zorva
