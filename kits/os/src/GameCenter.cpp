/*
 * Keeps the best score of each leaderboard and the highest percentage of each achievement in one
 * JSON file. Nothing is cached: every query and report reads the whole record again, and a report
 * writes it back only when it raises the stored value or finds no usable one.
 */
#include "os/GameCenter.h"

#include "os/Profile.h"

#include "AtomicFile.h"

#include <algorithm>
#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>
#include <memory>

namespace os {
namespace {

Json::Value readRecord(const std::filesystem::path& file) {
    Json::Value record(Json::objectValue);
    // Bytes only when the file could be read.
    const std::vector<std::uint8_t> bytes = detail::readWholeFile(file).bytes;
    // This record has no sections yet, which callers can bear: a null JSON value becomes an object
    // when a member is set, and has no member names to list.
    if (bytes.empty()) {
        return record;
    }
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value parsed;
    const char* begin = reinterpret_cast<const char*>(bytes.data());
    // The parser throws, rather than returning false, when values are nested too deeply; the
    // record then stays an empty object.
    try {
        if (reader->parse(begin, begin + bytes.size(), &parsed, nullptr) && parsed.isObject()) {
            record = parsed;
        }
    } catch (const Json::Exception&) {
    }
    for (const char* section : {"scores", "achievements"}) {
        // Looking up a name in a section of another type, such as a number, would throw in the
        // callers.
        if (!record[section].isObject()) {
            record[section] = Json::Value(Json::objectValue);
        }
    }
    return record;
}

bool writeRecord(const std::filesystem::path& file, const Json::Value& record, std::string& error) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "  ";
    const std::string text = Json::writeString(builder, record) + "\n";
    if (!detail::writeFileAtomically(file, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()})) {
        error = "could not write " + file.string();
        return false;
    }
    return true;
}

} // namespace

GameCenter::GameCenter(std::filesystem::path recordFile) : m_file(std::move(recordFile)) {}

std::filesystem::path GameCenter::defaultRecordFile() {
    return profileFolder() / "gamecenter.json";
}

bool GameCenter::reportScore(const std::string& leaderboard, std::int64_t score, std::string& error) {
    Json::Value record = readRecord(m_file);
    Json::Value& scores = record["scores"];
    // With 500 stored, a report of 400 succeeds without a write and 600 replaces it. A first
    // report finds null here, which is no integer, and goes on to be stored.
    if (scores[leaderboard].isInt64() && scores[leaderboard].asInt64() >= score) {
        return true;
    }
    scores[leaderboard] = Json::Int64(score);
    return writeRecord(m_file, record, error);
}

bool GameCenter::reportAchievement(const std::string& achievement, double percentComplete, std::string& error) {
    Json::Value record = readRecord(m_file);
    Json::Value& achievements = record["achievements"];
    // Clamped before comparing, so 120 after a stored 100 counts as no progress; a first report of
    // -5 is stored as 0.
    const double percent = std::clamp(percentComplete, 0.0, 100.0);
    if (achievements[achievement].isNumeric() && achievements[achievement].asDouble() >= percent) {
        return true;
    }
    achievements[achievement] = percent;
    return writeRecord(m_file, record, error);
}

std::map<std::string, std::int64_t> GameCenter::scores() const {
    std::map<std::string, std::int64_t> out;
    const Json::Value record = readRecord(m_file);
    for (const std::string& name : record["scores"].getMemberNames()) {
        // An entry of another type is left out, as asking for its integer could throw.
        if (record["scores"][name].isInt64()) {
            out[name] = record["scores"][name].asInt64();
        }
    }
    return out;
}

std::map<std::string, double> GameCenter::achievements() const {
    std::map<std::string, double> out;
    const Json::Value record = readRecord(m_file);
    for (const std::string& name : record["achievements"].getMemberNames()) {
        if (record["achievements"][name].isNumeric()) {
            out[name] = record["achievements"][name].asDouble();
        }
    }
    return out;
}

} // namespace os
