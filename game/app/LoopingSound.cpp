/*
 * Holds one sound instance through the static calls of GameSounds. Destruction, move assignment
 * and stop() all end in stopAndRelease, which takes the member by reference and nulls it, so a
 * second stop finds nothing to release.
 */
#include "game/app/LoopingSound.h"

#include <utility>

#include "fmod/EventInstance.h"
#include "game/app/GameSounds.h"

namespace zorva {

LoopingSound::LoopingSound(const std::string& eventPath) : m_instance(GameSounds::createEventInstance(eventPath)) {
    if (m_instance != nullptr) {
        m_instance->start();
        GameSounds::logSound("sound", eventPath);
    }
}

LoopingSound::~LoopingSound() { stop(); }

LoopingSound::LoopingSound(LoopingSound&& other) noexcept : m_instance(std::exchange(other.m_instance, nullptr)) {}

LoopingSound& LoopingSound::operator=(LoopingSound&& other) noexcept {
    // Without this check, self-assignment would stop the sound and leave the handle empty.
    if (this != &other) {
        stop();
        m_instance = std::exchange(other.m_instance, nullptr);
    }
    return *this;
}

void LoopingSound::stop(FMOD_STUDIO_STOP_MODE mode) { GameSounds::stopAndRelease(m_instance, mode); }

void LoopingSound::setPosition(const glm::vec3& position) { GameSounds::setEventPosition(m_instance, position); }

} // namespace zorva
