#pragma once

#include "fmod/Common.h"

#include <memory>
#include <string>

namespace FMOD::detail {

class Mixer;

// Where the mixer's blocks go, and the thread that asks for them.
class Output {
public:
    virtual ~Output() = default;
    virtual FMOD_OUTPUTTYPE type() const = 0;
    virtual void suspend() = 0;
    virtual void resume() = 0;
};

// Opens the output of the given type for the mixer, which it must not
// outlive. Null with a reason when the output cannot be opened. AUTODETECT
// tries SDL audio and falls back to NOSOUND, leaving why in `error`.
std::unique_ptr<Output> openOutput(FMOD_OUTPUTTYPE type, Mixer& mixer, std::string& error);

} // namespace FMOD::detail
