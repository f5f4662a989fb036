#include "game/database/SavedRepairs.h"

#include <cstdio>

namespace zorva {
namespace {

// Readings run on one thread each; a tool or a test may read saves on
// several at once.
thread_local SavedRepairs* t_open = nullptr;

} // namespace

SavedRepairs::SavedRepairs() : m_outer(t_open) { t_open = this; }

SavedRepairs::~SavedRepairs() { t_open = m_outer; }

void tellSavedRepair(const std::string& line) {
    std::fprintf(stderr, "zorva: saved game: %s\n", line.c_str());
    for (SavedRepairs* open = t_open; open != nullptr; open = open->m_outer) {
        ++open->m_lines;
    }
}

} // namespace zorva
