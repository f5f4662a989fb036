/*
 * Turns a text script into a list of ScriptedEvent and plays it back against the run's frame
 * counter. load() reads the file and hands it to parse(), which lets parseLine() fill one event a
 * line and refuses the whole script at the first bad one. Playback moves one cursor, m_next,
 * forward: take() passes event lines and answered until lines, runnerLineDone() passes the lines
 * take() stops at. noteLog() leaves a frame in m_untilSeenAt, which take() turns into the anchor
 * of log+N lines.
 */
#include "shell/linux/InputScript.h"

#include "engine/core/Id.h"
#include "shell/linux/KeyMap.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace shell {

namespace {

// Scripts are small; a larger file is a mistake, not input.
constexpr std::size_t kMaxScriptBytes = 4u << 20;

// Succeeds only when the number uses up the whole word, so "12x" fails, as do an empty word and a
// value past 64 bits. from_chars takes a leading minus, but no plus and no blanks.
bool toInt(const std::string& text, std::int64_t& out) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size();
}

bool toDouble(const std::string& text, double& out) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    // from_chars also reads "inf" and "nan". A NaN would slip through range checks such as the one
    // for a pad axis, where both comparisons are false for it.
    return ec == std::errc() && ptr == text.data() + text.size() && std::isfinite(out);
}

constexpr const char* kLogAnchor = "log";

// "120", "level+40" or "log+5".
bool parseFrame(const std::string& word, ScriptedEvent& out) {
    const std::size_t plus = word.find('+');
    if (plus == std::string::npos) {
        return toInt(word, out.frame) && out.frame >= 0;
    }
    out.scene = word.substr(0, plus);
    if (out.scene == kLogAnchor) {
        out.scene.clear();
        out.afterLog = true;
        const std::string offset = word.substr(plus + 1);
        return !offset.empty() && offset[0] != '+' && offset[0] != '-' && toInt(offset, out.frame) && out.frame >= 0;
    }
    const std::string offset = word.substr(plus + 1);
    // The sign test matters for "level+-0", which toInt() would read as 0 and the range check
    // would let through.
    return !out.scene.empty() && !offset.empty() && offset[0] != '+' && offset[0] != '-' && toInt(offset, out.frame) &&
           out.frame >= 0;
}

// Needs at least one word, as w[0] is read unchecked; parse() skips empty lines for that. On
// false, `why` holds the reason and `out` may be half filled, so the caller must drop it.
bool parseLine(const std::vector<std::string>& w, ScriptedEvent& out, std::string& why) {
    using Kind = os::Event::Kind;
    if (!parseFrame(w[0], out)) {
        why = "frame \"" + w[0] + "\" is not a frame number nor SCENE+N";
        return false;
    }
    if (w.size() < 2) {
        why = "no event";
        return false;
    }
    os::Event& e = out.event;
    const std::string& what = w[1];
    // n counts every word of the line, the frame and the event name included, hence n - 2 in the
    // message: a touch line needs 6 words and reports 4 values.
    auto need = [&](std::size_t n) {
        if (w.size() != n) {
            why = "\"" + what + "\" takes " + std::to_string(n - 2) + " values";
            return false;
        }
        return true;
    };
    if (what == "hunt") {
        if (w.size() > 3 || (w.size() == 3 && w[2] != "off" && w[2] != "stand-off")) {
            why = "hunt takes nothing, off or stand-off";
            return false;
        }
        // Even "off" gives hunt a value (false), and having a value is what makes isRunnerLine()
        // true, so stopping the hand goes through the runner too.
        out.hunt = w.size() == 2 || w[2] == "stand-off";
        out.standOff = w.size() == 3 && w[2] == "stand-off";
        return true;
    }
    if (what == "kill") {
        if (!need(2)) return false;
        out.kill = true;
        return true;
    }
    if (what == "until") {
        if (w.size() < 3) {
            why = "\"until\" takes the start of an event-log line";
            return false;
        }
        for (std::size_t i = 2; i < w.size(); ++i) {
            if (i > 2) out.until.push_back(' ');
            out.until += w[i];
        }
        return true;
    }
    if (what == "click" || what == "wait") {
        if (!need(3)) return false;
        out.click = w[2];
        out.waitOnly = what == "wait";
        return true;
    }
    if (what == "minimise" || what == "restore" || what == "close") {
        if (!need(2)) return false;
        e.kind = what == "minimise" ? Kind::Minimise : what == "restore" ? Kind::Restore : Kind::Close;
        return true;
    }
    if (what == "audio") {
        if (!need(4)) return false;
        if (w[2] != "interruption" || (w[3] != "began" && w[3] != "ended")) {
            why = "audio takes interruption began|ended";
            return false;
        }
        e.kind = Kind::AudioInterruption;
        e.down = w[3] == "began";
        return true;
    }
    if (what == "touch") {
        if (!need(6)) return false;
        e.kind = Kind::Touch;
        const std::string& phase = w[2];
        if (phase == "began") e.phase = os::Event::Phase::Began;
        else if (phase == "moved") e.phase = os::Event::Phase::Moved;
        else if (phase == "ended") e.phase = os::Event::Phase::Ended;
        else if (phase == "cancelled") e.phase = os::Event::Phase::Cancelled;
        else {
            why = "unknown touch phase \"" + phase + "\"";
            return false;
        }
        if (!toInt(w[3], e.touchId) || !toDouble(w[4], e.x) || !toDouble(w[5], e.y)) {
            why = "touch needs ID X Y";
            return false;
        }
        return true;
    }
    if (what == "mouse") {
        if (w.size() >= 3 && w[2] == "wheel") {
            if (!need(4)) return false;
            double delta = 0.0;
            if (!toDouble(w[3], delta) || std::abs(delta) > 1000.0) {
                why = "mouse wheel needs a number of notches";
                return false;
            }
            e.kind = Kind::MouseWheel;
            e.value = static_cast<float>(delta);
            return true;
        }
        if (w.size() >= 3 && w[2] == "move") {
            if (!need(5)) return false;
            e.kind = Kind::MouseMove;
        } else if (w.size() >= 3 && (w[2] == "right" || w[2] == "middle")) {
            if (!need(6)) return false;
            if (w[3] != "down" && w[3] != "up") {
                why = "mouse " + w[2] + " needs down or up";
                return false;
            }
            e.kind = Kind::MouseButton;
            e.button = w[2] == "right" ? 1 : 2;
            e.down = w[3] == "down";
        } else {
            why = "mouse takes move, right, middle or wheel";
            return false;
        }
        // The coordinates are the last two words in both forms: w[3] and w[4] for a move, w[4] and
        // w[5] for a button.
        if (!toDouble(w[w.size() - 2], e.x) || !toDouble(w[w.size() - 1], e.y)) {
            why = "mouse needs X Y";
            return false;
        }
        return true;
    }
    if (what == "key") {
        if (!need(4)) return false;
        if (w[2] != "down" && w[2] != "up") {
            why = "key needs down or up";
            return false;
        }
        const std::optional<std::int32_t> scancode = KeyMap::scancodeFromName(w[3]);
        if (!scancode) {
            why = "unknown key \"" + w[3] + "\"";
            return false;
        }
        e.kind = Kind::Key;
        e.down = w[2] == "down";
        e.key = w[3];
        e.scancode = *scancode;
        return true;
    }
    if (what == "pad") {
        if (w.size() < 4) {
            why = "pad needs an action and a pad";
            return false;
        }
        std::int64_t pad = 0;
        if (!toInt(w[3], pad) || pad < 0 || pad > INT32_MAX) {
            why = "pad number \"" + w[3] + "\" is not valid";
            return false;
        }
        e.pad = static_cast<std::int32_t>(pad);
        const std::string& action = w[2];
        if (action == "connect") {
            // The flag is told by its position, after a name: "0 pad connect 0 accelerometer" has
            // 5 words, so it makes a pad named "accelerometer" that reports no accelerometer.
            if (w.size() > 6 || (w.size() == 6 && w[5] != "accelerometer")) {
                why = "pad connect takes PAD [NAME [accelerometer]]";
                return false;
            }
            e.kind = Kind::PadConnected;
            e.name = w.size() >= 5 ? w[4] : "Scripted pad";
            e.hasAccelerometer = w.size() == 6;
            return true;
        }
        if (action == "disconnect") {
            if (w.size() > 5) {
                why = "pad disconnect takes PAD [NAME]";
                return false;
            }
            e.kind = Kind::PadDisconnected;
            e.name = w.size() == 5 ? w[4] : "Scripted pad";
            return true;
        }
        if (action == "accelerometer") {
            if (!need(7)) return false;
            if (!toDouble(w[4], e.x) || !toDouble(w[5], e.y) || !toDouble(w[6], e.z)) {
                why = "pad accelerometer needs X Y Z";
                return false;
            }
            e.kind = Kind::PadAccelerometer;
            return true;
        }
        if (action == "button") {
            if (!need(6)) return false;
            if (w[5] != "down" && w[5] != "up") {
                why = "pad button needs down or up";
                return false;
            }
            e.kind = Kind::PadButton;
            e.name = w[4];
            e.down = w[5] == "down";
            return true;
        }
        if (action == "axis") {
            if (!need(6)) return false;
            double value = 0.0;
            if (!toDouble(w[5], value) || value < -1.0 || value > 1.0) {
                why = "pad axis value must be in -1..1";
                return false;
            }
            e.kind = Kind::PadAxis;
            e.name = w[4];
            e.value = static_cast<float>(value);
            return true;
        }
        why = "unknown pad action \"" + action + "\"";
        return false;
    }
    why = "unknown event \"" + what + "\"";
    return false;
}

} // namespace

std::optional<InputScript> InputScript::parse(const std::string& text, std::string& error) {
    InputScript script;
    std::istringstream lines(text);
    std::string line;
    std::int64_t lineNumber = 0;
    bool awaited = false;
    while (std::getline(lines, line)) {
        ++lineNumber;
        // Cuts at the first '#' anywhere in the line, so no name or until text can hold one.
        if (const std::size_t hash = line.find('#'); hash != std::string::npos) {
            line.erase(hash);
        }
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;) {
            w.push_back(word);
        }
        if (w.empty()) {
            continue;
        }
        ScriptedEvent event;
        std::string why;
        if (!parseLine(w, event, why)) {
            error = "line " + std::to_string(lineNumber) + ": " + why;
            return std::nullopt;
        }
        // `awaited` is raised only after this check, so an until line that is itself anchored to
        // log+N needs an earlier until line and cannot vouch for itself.
        if (event.afterLog && !awaited) {
            error = "line " + std::to_string(lineNumber) + ": log+N needs an until line before it";
            return std::nullopt;
        }
        // Frames of log+N lines count from the log line of the last until
        // line: they go on from there.
        const ScriptedEvent* last = script.m_events.empty() ? nullptr : &script.m_events.back();
        // Only neighbouring lines are compared: level+40, 500, level+10 passes, since the anchor
        // changes each time. After "log+50 until X" a log+5 line passes too, as its count starts
        // anew from X.
        const bool sameAnchor = last != nullptr && event.scene == last->scene && event.afterLog == last->afterLog &&
                                !(event.afterLog && !last->until.empty());
        if (sameAnchor && event.frame < last->frame) {
            error = "line " + std::to_string(lineNumber) + ": frame goes backwards";
            return std::nullopt;
        }
        awaited = awaited || !event.until.empty();
        script.m_events.push_back(std::move(event));
    }
    return script;
}

std::optional<InputScript> InputScript::load(const std::string& path, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path;
        return std::nullopt;
    }
    std::string text;
    char buffer[4096];
    // A short last read sets the fail state, but gcount() still tells how many bytes came, so they
    // are appended; the next read gets none and ends the loop.
    while (file.read(buffer, sizeof buffer) || file.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(file.gcount()));
        if (text.size() > kMaxScriptBytes) {
            error = path + " is too large for an input script";
            return std::nullopt;
        }
    }
    std::string why;
    auto script = parse(text, why);
    if (!script) {
        error = path + ": " + why;
    }
    return script;
}

// True from the due frame on, not just in it, so a line held up by those before it is still taken
// later. With the scene shown in frame 300, "level+40" is due from 340; if it shows again in 320
// first, from 360. A log+N line is not due while m_logAnchor is still -1.
bool InputScript::due(const ScriptedEvent& event, std::int64_t frame, const ShownScene* scene) const {
    if (event.afterLog) {
        return m_logAnchor >= 0 && m_logAnchor + event.frame <= frame;
    }
    if (event.scene.empty()) {
        return event.frame <= frame;
    }
    // The frames since the scene showed, compared without a sum that could
    // pass the 64-bit end for a far-off offset.
    std::int64_t since = 0;
    return scene != nullptr && scene->shown > 0 && scene->id == grelt::Id(event.scene).getId() &&
           !__builtin_sub_overflow(frame, scene->frame, &since) && event.frame <= since;
}

// Stops at the first line that cannot go yet, even if later ones are due, which keeps script
// order. Several lines can go out in one call.
std::vector<os::Event> InputScript::take(std::int64_t frame, const ShownScene* scene) {
    std::vector<os::Event> taken;
    while (m_next < m_events.size() && !m_events[m_next].isRunnerLine() && due(m_events[m_next], frame, scene)) {
        const ScriptedEvent& next = m_events[m_next];
        if (!next.until.empty()) {
            if (m_untilSeenAt < 0) break;
            // The anchor is the frame the log line was written in, not this one: if it was written
            // in 200 and the until line is passed in 250, a following log+5 line has been due
            // since 205 and goes out in this same call.
            m_logAnchor = m_untilSeenAt;
            // Cleared so that the next until line waits for a log line of its own.
            m_untilSeenAt = -1;
        } else {
            taken.push_back(next.event);
        }
        ++m_next;
    }
    return taken;
}

// Listens only for the until line under the cursor, whether or not that is due yet. The first
// match is kept, and further log lines are ignored until take() has used it.
void InputScript::noteLog(std::int64_t frame, std::string_view line) {
    if (m_next >= m_events.size() || m_untilSeenAt >= 0) return;
    const std::string& awaited = m_events[m_next].until;
    if (awaited.empty() || !line.starts_with(awaited)) return;
    // Whole words: "mission won" accepts "mission won 3" but not "mission wonder". The length test
    // goes first, so that the index after it stays inside the line.
    if (line.size() == awaited.size() || line[awaited.size()] == ' ') m_untilSeenAt = frame;
}

// Goes null as soon as noteLog() has seen the awaited line, though the cursor moves on only in the
// next take().
const ScriptedEvent* InputScript::dueUntil(std::int64_t frame, const ShownScene* scene) const {
    if (m_next >= m_events.size() || m_events[m_next].until.empty() || m_untilSeenAt >= 0 ||
        !due(m_events[m_next], frame, scene)) {
        return nullptr;
    }
    return &m_events[m_next];
}

// Looks at the lines already taken as well, so the answer stays the same throughout a run.
bool InputScript::usesLog() const {
    for (const ScriptedEvent& event : m_events) {
        if (!event.until.empty()) return true;
    }
    return false;
}

// Leaves the cursor where it is: repeated calls return the same line while it is due, until
// runnerLineDone() passes it.
const ScriptedEvent* InputScript::dueRunnerLine(std::int64_t frame, const ShownScene* scene) const {
    if (m_next >= m_events.size() || !m_events[m_next].isRunnerLine() || !due(m_events[m_next], frame, scene)) {
        return nullptr;
    }
    return &m_events[m_next];
}

// Does nothing when the next line is not a runner line, so an extra call cannot skip an event.
// Runner lines in a row need one call each, made after the line is done: this passes the next one
// whether it is due or not.
void InputScript::runnerLineDone() {
    if (m_next < m_events.size() && m_events[m_next].isRunnerLine()) ++m_next;
}

} // namespace shell
