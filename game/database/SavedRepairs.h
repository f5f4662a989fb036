#pragma once

#include <cstddef>
#include <string>

// How a saved record tells what it did not keep as it was written. Every
// such value is told in one line on standard error, "zorva: saved game:
// <line>", naming the field, what the save held and what the game keeps
// instead. The lines come in two kinds:
//
// - a value held to its range or put right (a volume of 250 kept as 100, a
//   weapon identity held twice renumbered): the player's progress is all
//   there, in a form the game can keep;
// - a loss: something the save held is left out or read as new (an element
//   that is no weapon, a count that is no number, a record of the wrong
//   type).
//
// Either way the record as it was is worth keeping: what the save held is
// no longer what the game writes back. The two kinds are told and counted
// alike; their names say at each place which it is.
//
// A reading that wants to know what it repaired opens a SavedRepairs for
// its duration; the lines of this thread count toward the innermost one.
namespace zorva {

class SavedRepairs {
public:
    SavedRepairs();
    ~SavedRepairs();
    SavedRepairs(const SavedRepairs&) = delete;
    SavedRepairs& operator=(const SavedRepairs&) = delete;

    // Lines told while this one was open.
    std::size_t lines() const { return m_lines; }

private:
    friend void tellSavedRepair(const std::string& line);

    SavedRepairs* m_outer;
    std::size_t m_lines = 0;
};

// Prints the line and counts it toward the open SavedRepairs, if any.
void tellSavedRepair(const std::string& line);

namespace utils {

// A value held to its range or put right.
inline void reportSavedValue(const std::string& line) { tellSavedRepair(line); }
// Something the save held is left out or read as new.
inline void reportSavedLoss(const std::string& line) { tellSavedRepair(line); }

} // namespace utils
} // namespace zorva
