#pragma once

#include <functional>
#include <glm/vec3.hpp>
#include <memory>

namespace grelt {
class TimeManager;
}

namespace zorva {

// Smooths accelerometer samples (in units of gravity).
class AccelerometerFilter {
public:
    virtual ~AccelerometerFilter() = default;
    virtual void addSample(const glm::vec3& sample) = 0;
    virtual const glm::vec3& value() const = 0;
};

// A first-order low-pass filter for 60 samples a second with a 0.2 s time
// constant (k = dt / (dt + RC) = 1/13). Adaptive: a sample whose length is
// within 0.02 of the filtered one is taken for noise and smoothed three
// times more strongly; from a difference of 0.04 up the plain k applies, so
// real tilts come through at once.
class AccelerometerFilter_LowPass : public AccelerometerFilter {
public:
    static constexpr float kFilterConstant = 1.0f / 13.0f;
    static constexpr float kMinStep = 0.02f;
    static constexpr float kNoiseAttenuation = 3.0f;

    void addSample(const glm::vec3& sample) override;
    const glm::vec3& value() const override { return m_value; }

private:
    glm::vec3 m_value{0.0f};
    bool m_adaptive = true;
};

// The game's one source of device tilt: the latest raw sample, the filtered
// value the tilt controls read, starting and stopping the platform's
// sampling, and a calibration that reports the resting tilt. Main thread
// only: samples arrive through the main queue and the calibration timer
// fires in the engine time manager's update. The game's root keeps the one of
// the run (services().accelerometer).
class Accelerometer {
public:
    using CalibrationCallback = std::function<void(float x, float y, float z)>;
    static constexpr float kCalibrationDelaySeconds = 0.5f;
    // The most a sample's axis is taken for, in units of gravity: more than
    // any phone's sensor reports. A sample with an axis that is no finite
    // number is left out (told once).
    static constexpr float kMaxSample = 16.0f;

    Accelerometer();

    void onAccelerometerData(float x, float y, float z);
    const glm::vec3& getFilteredAcceleration() const { return m_filter->value(); }
    const glm::vec3& getRawSample() const { return m_raw; }

    // Whether the device has one; told by the platform.
    bool isAvailable() const { return m_available; }
    void setAvailable(bool available) { m_available = available; }

    void start();
    void stop();

    // Starts sampling and, 0.5 s later, reports the latest raw sample once
    // to the callback (and adds it to the filter once more). A second
    // calibration before then replaces the callback; the earlier timer then
    // reports to the new callback and the later one finds none and does
    // nothing.
    void startCalibration(CalibrationCallback callback);

    // The time manager whose timers run the calibration; null (the default)
    // means the engine's.
    void setTimeManager(grelt::TimeManager* timeManager) { m_timeManager = timeManager; }

    // A fresh filter and no sample nor calibration, as at first use.
    void reset();

private:
    void onCalibrationTimer();

    glm::vec3 m_raw{0.0f};
    CalibrationCallback m_calibration;
    std::unique_ptr<AccelerometerFilter> m_filter;
    grelt::TimeManager* m_timeManager = nullptr;
    bool m_available = false;
    bool m_toldNonFinite = false;
};

} // namespace zorva
