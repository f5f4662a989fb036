#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

namespace zorva {

// The GUI language table's text for a key, given as the hash of its text
// (an Id made from the key text is the same hash). "<TRANSLATE!>" when the
// table lacks the key or the GUI is not up.
std::string translate(std::uint32_t keyHash);

// A language text used as a format: each conversion (%s, %d, %i, %u, with
// any flags or width) takes the next argument as text, and %% is a percent
// sign. Arguments are never read as anything but text, so a text from a
// language file whose conversions do not match cannot misread them;
// conversions beyond the arguments stay empty. A conversion may name its
// argument by number ("%2$s", the first being 1), so that a language puts
// the arguments of one sentence in its own word order; a number no
// argument has stays empty.
std::string formatText(const std::string& format, std::initializer_list<std::string> arguments);

// An amount as every screen writes it: decimal digits with a comma every
// three digits from the right, after a minus sign for a negative amount (a
// debt or a loss is never shown as nothing).
std::string formatThousands(std::int64_t amount);

} // namespace zorva
