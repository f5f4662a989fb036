/*
 * Answers questions about an event from its definition and its sample, and makes instances of it.
 * A new instance is registered in the handle table and then owned by the studio system, reached
 * through the event's bank; the caller gets only the handle.
 */
#include "fmod/EventDescription.h"

#include "fmod/EventInstance.h"

#include "StudioImpl.h"

namespace FMOD::Studio {

namespace {

using namespace FMOD::detail;

EventDescriptionImpl* impl(const EventDescription* event) {
    return resolve<EventDescriptionImpl>(event, HandleKind::EventDescription);
}

} // namespace

FMOD_RESULT EventDescription::createInstance(EventInstance** instance) {
    EventDescriptionImpl* event = impl(this);
    if (instance == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    *instance = nullptr;
    // The caller's pointer has been cleared by now, so a stale description does not leave an old
    // value in it.
    if (event == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    auto made = std::make_unique<EventInstanceImpl>();
    made->description = event;
    made->handle = HandleTable::instance().add(HandleKind::EventInstance, made.get());
    ++event->instanceCount;
    *instance = toApi<EventInstance>(made->handle);
    // The map takes ownership, keyed by the object's address. Moving the unique_ptr does not move
    // the object, so the address already given to the handle table stays right.
    EventInstanceImpl* key = made.get();
    event->bank->system->instances.emplace(key, std::move(made));
    return FMOD_OK;
}

FMOD_RESULT EventDescription::getInstanceCount(int* count) const {
    EventDescriptionImpl* event = impl(this);
    if (count == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    if (event == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    *count = event->instanceCount;
    return FMOD_OK;
}

FMOD_RESULT EventDescription::getPath(char* path, int size, int* retrieved) const {
    EventDescriptionImpl* event = impl(this);
    if (event == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    return copyPath(event->definition.path, path, size, retrieved);
}

FMOD_RESULT EventDescription::is3D(bool* is3d) const {
    EventDescriptionImpl* event = impl(this);
    if (is3d == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    if (event == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    *is3d = event->definition.is3D;
    return FMOD_OK;
}

// An event counts as one-shot exactly when it does not loop.
FMOD_RESULT EventDescription::isOneshot(bool* oneshot) const {
    EventDescriptionImpl* event = impl(this);
    if (oneshot == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    if (event == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    *oneshot = !event->definition.loop;
    return FMOD_OK;
}

// Length in milliseconds at the sample's own rate, with pitch left out: 66150 frames at 44100 Hz
// give 1500. An event whose sample is absent reports 0 and still succeeds.
FMOD_RESULT EventDescription::getLength(int* length) const {
    EventDescriptionImpl* event = impl(this);
    if (length == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    if (event == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    *length = 0;
    const auto& sample = event->sampleData();
    if (sample && sample->sampleRate > 0) {
        *length = static_cast<int>(static_cast<double>(sample->frameCount()) * 1000.0 / sample->sampleRate);
    }
    return FMOD_OK;
}

bool EventDescription::isValid() const { return impl(this) != nullptr; }

} // namespace FMOD::Studio
