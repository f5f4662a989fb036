/*
 * Takes the device's tilt samples, drops the non-finite ones, clamps the rest and smooths them in
 * a low-pass filter. Each accepted sample becomes the raw value and moves the filtered one. A
 * calibration stores its callback, starts sampling and lets a timer hand over the raw value of
 * that moment.
 */
#include "game/online/Accelerometer.h"

#include "engine/controller/EngineController.h"
#include "engine/platform/Platform.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <glm/common.hpp>
#include <glm/geometric.hpp>

namespace zorva {

void AccelerometerFilter_LowPass::addSample(const glm::vec3& sample) {
    float alpha = kFilterConstant;
    if (m_adaptive) {
        // The difference in length sets the blend: 0 up to one kMinStep, 1 from two. A difference
        // of 0.03 gives d = 0.5 and so alpha = 1/26 + 1/78, about 0.051.
        const float d =
            std::clamp(std::fabs(glm::length(m_value) - glm::length(sample)) / kMinStep - 1.0f, 0.0f, 1.0f);
        alpha = d * kFilterConstant + (1.0f - d) * kFilterConstant / kNoiseAttenuation;
    }
    m_value = sample * alpha + m_value * (1.0f - alpha);
}

Accelerometer::Accelerometer() : m_filter(std::make_unique<AccelerometerFilter_LowPass>()) {}

void Accelerometer::reset() {
    m_raw = glm::vec3(0.0f);
    // A calibration timer still running then finds no callback and does nothing.
    m_calibration = nullptr;
    m_toldNonFinite = false;
    m_filter = std::make_unique<AccelerometerFilter_LowPass>();
}

void Accelerometer::onAccelerometerData(float x, float y, float z) {
    // A sample is checked where it enters: one that is no number would stay
    // in the filter for good, and reach the saved calibration.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        if (!m_toldNonFinite) {
            std::fprintf(stderr, "zorva: accelerometer: a sample that is no finite number (%g, %g, %g) is left out\n",
                         static_cast<double>(x), static_cast<double>(y), static_cast<double>(z));
            m_toldNonFinite = true;
        }
        return;
    }
    m_raw = glm::clamp(glm::vec3(x, y, z), -kMaxSample, kMaxSample);
    m_filter->addSample(m_raw);
}

void Accelerometer::start() {
    grelt::platform::startAccelerometer();
}

void Accelerometer::stop() {
    grelt::platform::stopAccelerometer();
}

void Accelerometer::startCalibration(CalibrationCallback callback) {
    m_calibration = std::move(callback);
    start();
    grelt::TimeManager* timers = m_timeManager;
    if (!timers && grelt::svc().isInitialized()) {
        timers = &grelt::svc().timeManager();
    }
    if (timers) {
        timers->addTimer([this] { onCalibrationTimer(); }, kCalibrationDelaySeconds);
    }
}

void Accelerometer::onCalibrationTimer() {
    if (!m_calibration) {
        return;
    }
    m_filter->addSample(m_raw);
    // Taken out of the member before it runs, so a callback that starts another calibration does
    // not have its new callback cleared.
    CalibrationCallback callback = std::move(m_calibration);
    m_calibration = nullptr;
    callback(m_raw.x, m_raw.y, m_raw.z);
}

} // namespace zorva
