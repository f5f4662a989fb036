/*
 * Bus calls work on two copies of a volume: the one in the BusImpl, which reads answer from, and
 * the mixer's own, which is sent to it on every change. The pointer the caller holds is a handle,
 * so it is resolved anew in each call, and a stale one finds no BusImpl.
 */
#include "fmod/Bus.h"

#include "StudioImpl.h"

#include <cmath>

namespace FMOD::Studio {

namespace {

using namespace FMOD::detail;

BusImpl* impl(const Bus* bus) { return resolve<BusImpl>(bus, HandleKind::Bus); }

} // namespace

FMOD_RESULT Bus::setVolume(float volume) {
    BusImpl* bus = impl(this);
    if (bus == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    // NaN compares false with everything, so the range test alone would let it through.
    if (!std::isfinite(volume) || volume < 0.0f) {
        return FMOD_ERR_INVALID_PARAM;
    }
    bus->volume = volume;
    // Buses are made only once the system is initialised, so it has a mixer.
    bus->system->core.mixer->setBus(bus->index, bus->parent, volume);
    return FMOD_OK;
}

FMOD_RESULT Bus::getVolume(float* volume) const {
    BusImpl* bus = impl(this);
    if (volume == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    if (bus == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    *volume = bus->volume;
    return FMOD_OK;
}

FMOD_RESULT Bus::getPath(char* path, int size, int* retrieved) const {
    BusImpl* bus = impl(this);
    if (bus == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    return copyPath(bus->path, path, size, retrieved);
}

bool Bus::isValid() const { return impl(this) != nullptr; }

} // namespace FMOD::Studio
