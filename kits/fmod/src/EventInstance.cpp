/*
 * Controls one playing event. Setters check the value, store it in the EventInstanceImpl and have
 * the studio system send the whole parameter set on, so the stored values are the ones that
 * getters read. Starting and stopping are handed to the studio system too, which is reached from
 * the instance through its description and bank.
 */
#include "fmod/EventInstance.h"

#include "fmod/EventDescription.h"

#include "StudioImpl.h"

#include <cmath>

namespace FMOD::Studio {

namespace {

using namespace FMOD::detail;

EventInstanceImpl* impl(const EventInstance* instance) {
    return resolve<EventInstanceImpl>(instance, HandleKind::EventInstance);
}

// No link of this chain is tested for null, so the description, bank and system all have to
// outlive the instance.
StudioSystemImpl& systemOf(const EventInstanceImpl& instance) { return *instance.description->bank->system; }

} // namespace

FMOD_RESULT EventInstance::start() {
    EventInstanceImpl* instance = impl(this);
    if (instance == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    systemOf(*instance).startVoice(*instance);
    return FMOD_OK;
}

// The fade time comes from the event definition. Stopping immediately, or an event with no fade,
// gives 0.
FMOD_RESULT EventInstance::stop(FMOD_STUDIO_STOP_MODE mode) {
    EventInstanceImpl* instance = impl(this);
    if (instance == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    if (mode != FMOD_STUDIO_STOP_ALLOWFADEOUT && mode != FMOD_STUDIO_STOP_IMMEDIATE) {
        return FMOD_ERR_INVALID_PARAM;
    }
    const float fade = mode == FMOD_STUDIO_STOP_ALLOWFADEOUT ? instance->description->definition.fadeOutSeconds : 0.0f;
    // Repeating a fading stop changes nothing. An immediate stop has a fade of 0 and passes this
    // test, so it can still cut a running fade short.
    if (instance->state == FMOD_STUDIO_PLAYBACK_STOPPING && fade > 0.0f) {
        return FMOD_OK;  // already fading
    }
    systemOf(*instance).stopVoice(*instance, fade);
    return FMOD_OK;
}

FMOD_RESULT EventInstance::release() {
    EventInstanceImpl* instance = impl(this);
    if (instance == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    // Only marks the instance: this call neither stops the voice nor removes the handle, so the
    // instance can still be used right after it.
    instance->released = true;
    return FMOD_OK;
}

FMOD_RESULT EventInstance::getPlaybackState(FMOD_STUDIO_PLAYBACK_STATE* state) const {
    EventInstanceImpl* instance = impl(this);
    if (state == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    if (instance == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    *state = instance->state;
    return FMOD_OK;
}

FMOD_RESULT EventInstance::setPaused(bool paused) {
    EventInstanceImpl* instance = impl(this);
    if (instance == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    instance->paused = paused;
    systemOf(*instance).sendParams(*instance);
    return FMOD_OK;
}

FMOD_RESULT EventInstance::getPaused(bool* paused) const {
    EventInstanceImpl* instance = impl(this);
    if (paused == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    if (instance == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    *paused = instance->paused;
    return FMOD_OK;
}

FMOD_RESULT EventInstance::setVolume(float volume) {
    EventInstanceImpl* instance = impl(this);
    if (instance == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    // An infinite gain would turn every sample, silence included, into
    // infinities and NaN.
    if (!std::isfinite(volume)) {
        return FMOD_ERR_INVALID_PARAM;
    }
    // A negative volume is taken as silence here, whereas Bus::setVolume refuses it.
    instance->volume = volume < 0.0f ? 0.0f : volume;
    systemOf(*instance).sendParams(*instance);
    return FMOD_OK;
}

// Either pointer may be null. The final volume is the instance's times the event's, so 0.5 on an
// event of 0.8 gives 0.4; bus volumes and distance are applied in the mixer and do not show here.
FMOD_RESULT EventInstance::getVolume(float* volume, float* finalvolume) const {
    EventInstanceImpl* instance = impl(this);
    if (instance == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    if (volume != nullptr) {
        *volume = instance->volume;
    }
    if (finalvolume != nullptr) {
        *finalvolume = instance->volume * instance->description->definition.volume;
    }
    return FMOD_OK;
}

FMOD_RESULT EventInstance::setPitch(float pitch) {
    EventInstanceImpl* instance = impl(this);
    if (instance == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    // Written as a negated range so that NaN, which fails both comparisons, is refused as well. A
    // pitch of 0 is allowed and holds the voice in place.
    if (!(pitch >= 0.0f && pitch <= 100.0f)) {
        return FMOD_ERR_INVALID_PARAM;
    }
    instance->pitch = pitch;
    systemOf(*instance).sendParams(*instance);
    return FMOD_OK;
}

// As with the volume, the final value is the product of the instance's and the event's pitch, and
// either pointer may be null.
FMOD_RESULT EventInstance::getPitch(float* pitch, float* finalpitch) const {
    EventInstanceImpl* instance = impl(this);
    if (instance == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    if (pitch != nullptr) {
        *pitch = instance->pitch;
    }
    if (finalpitch != nullptr) {
        *finalpitch = instance->pitch * instance->description->definition.pitch;
    }
    return FMOD_OK;
}

FMOD_RESULT EventInstance::set3DAttributes(const FMOD_3D_ATTRIBUTES* attributes) {
    EventInstanceImpl* instance = impl(this);
    if (instance == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    if (attributes == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    // The attributes are stored as given, with no check of their numbers or of whether the event
    // is 3D; the mixer uses a position only for 3D voices.
    instance->attributes = *attributes;
    systemOf(*instance).sendParams(*instance);
    return FMOD_OK;
}

FMOD_RESULT EventInstance::get3DAttributes(FMOD_3D_ATTRIBUTES* attributes) const {
    EventInstanceImpl* instance = impl(this);
    if (attributes == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    if (instance == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    *attributes = instance->attributes;
    return FMOD_OK;
}

// The position is kept in frames of the sample, so its own rate turns it into milliseconds: frame
// 22050 at 44100 Hz is 500. Without a sample it is 0.
FMOD_RESULT EventInstance::getTimelinePosition(int* position) const {
    EventInstanceImpl* instance = impl(this);
    if (position == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    if (instance == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    const auto& sample = instance->description->sampleData();
    *position = sample && sample->sampleRate > 0
                    ? static_cast<int>(instance->position * 1000.0 / sample->sampleRate)
                    : 0;
    return FMOD_OK;
}

FMOD_RESULT EventInstance::getDescription(EventDescription** description) const {
    EventInstanceImpl* instance = impl(this);
    if (description == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    *description = nullptr;
    // The out pointer is already null at this point, so a stale instance yields no description.
    if (instance == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    *description = toApi<EventDescription>(instance->description->handle);
    return FMOD_OK;
}

bool EventInstance::isValid() const { return impl(this) != nullptr; }

} // namespace FMOD::Studio
