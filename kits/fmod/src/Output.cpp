#include "Output.h"

#include "Mixer.h"

#include <SDL.h>
#include <dlfcn.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace FMOD::detail {

namespace {

constexpr int kBlockFrames = 1024;

// Mixes on demand only (FMOD::System::mixOutput); no thread.
class NonRealtimeOutput final : public Output {
public:
    FMOD_OUTPUTTYPE type() const override { return FMOD_OUTPUTTYPE_NOSOUND_NRT; }
    void suspend() override {}
    void resume() override {}
};

// Mixes at the pace of the clock and drops the result, so sounds start,
// end and free themselves as they would with a device.
class SilentOutput final : public Output {
public:
    explicit SilentOutput(Mixer& mixer) : m_mixer(mixer), m_thread([this] { run(); }) {}

    ~SilentOutput() override {
        {
            std::lock_guard lock(m_mutex);
            m_quit = true;
        }
        m_wake.notify_all();
        m_thread.join();
    }

    FMOD_OUTPUTTYPE type() const override { return FMOD_OUTPUTTYPE_NOSOUND; }

    void suspend() override {
        std::lock_guard lock(m_mutex);
        m_suspended = true;
    }

    void resume() override {
        {
            std::lock_guard lock(m_mutex);
            m_suspended = false;
        }
        m_wake.notify_all();
    }

private:
    void run() {
        std::vector<float> block(static_cast<std::size_t>(kBlockFrames) * Mixer::kChannels);
        const auto period = std::chrono::microseconds(1000000LL * kBlockFrames / m_mixer.sampleRate());
        auto next = std::chrono::steady_clock::now();
        std::unique_lock lock(m_mutex);
        while (!m_quit) {
            if (m_suspended) {
                m_wake.wait(lock, [this] { return m_quit || !m_suspended; });
                next = std::chrono::steady_clock::now();
                continue;
            }
            lock.unlock();
            m_mixer.mix(block.data(), kBlockFrames);
            lock.lock();
            next += period;
            m_wake.wait_until(lock, next, [this] { return m_quit || m_suspended; });
        }
    }

    Mixer& m_mixer;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_quit = false;
    bool m_suspended = false;
    std::thread m_thread;  // last: starts once the members above exist
};

// ALSA, which SDL loads to reach the sound card, prints lines of its own
// on standard error about every card it does not find. While a device is
// looked for they are held back: when there is none, the one line worth
// printing says so. Nothing happens where ALSA is not installed.
class QuietAlsa {
public:
    QuietAlsa() : m_library(::dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL)) {
        if (m_library != nullptr) {
            m_setHandler = reinterpret_cast<SetHandler>(::dlsym(m_library, "snd_lib_error_set_handler"));
        }
        if (m_setHandler != nullptr) {
            m_setHandler(&silent);
        }
    }
    ~QuietAlsa() {
        if (m_setHandler != nullptr) {
            m_setHandler(nullptr);  // ALSA's own printer again
        }
        if (m_library != nullptr) {
            ::dlclose(m_library);
        }
    }
    QuietAlsa(const QuietAlsa&) = delete;
    QuietAlsa& operator=(const QuietAlsa&) = delete;

private:
    using Handler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);
    using SetHandler = int (*)(Handler);
    static void silent(const char*, int, const char*, int, const char*, ...) {}

    void* m_library;
    SetHandler m_setHandler = nullptr;
};

class SdlOutput final : public Output {
public:
    static std::unique_ptr<SdlOutput> open(Mixer& mixer, std::string& error) {
        QuietAlsa quiet;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            error = SDL_GetError();
            return nullptr;
        }
        std::unique_ptr<SdlOutput> output(new SdlOutput(mixer));
        output->m_device = openDevice(mixer);
        if (output->m_device == 0) {
            error = SDL_GetError();
            return nullptr;  // the destructor quits the subsystem
        }
        SDL_PauseAudioDevice(output->m_device, 0);
        return output;
    }

    ~SdlOutput() override {
        if (m_device != 0) {
            SDL_CloseAudioDevice(m_device);
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    FMOD_OUTPUTTYPE type() const override { return FMOD_OUTPUTTYPE_SDL; }
    void suspend() override { SDL_PauseAudioDevice(m_device, 1); }
    void resume() override {
        // A device that went away while suspended (headphones unplugged)
        // plays nothing again: the default device of now takes its place.
        if (SDL_GetAudioDeviceStatus(m_device) == SDL_AUDIO_STOPPED) {
            QuietAlsa quiet;
            if (const SDL_AudioDeviceID fresh = openDevice(m_mixer); fresh != 0) {
                SDL_CloseAudioDevice(m_device);
                m_device = fresh;
            }
        }
        SDL_PauseAudioDevice(m_device, 0);
    }

private:
    explicit SdlOutput(Mixer& mixer) : m_mixer(mixer) {}

    // The default output device for the mixer's blocks, paused; 0 when
    // none opens.
    static SDL_AudioDeviceID openDevice(Mixer& mixer) {
        SDL_AudioSpec want{};
        want.freq = mixer.sampleRate();
        want.format = AUDIO_F32SYS;
        want.channels = Mixer::kChannels;
        want.samples = kBlockFrames;
        want.callback = &SdlOutput::callback;
        want.userdata = &mixer;
        SDL_AudioSpec have{};
        // No changes allowed: SDL converts to whatever the device wants.
        return SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    }

    static void callback(void* userdata, Uint8* stream, int length) {
        auto* mixer = static_cast<Mixer*>(userdata);
        mixer->mix(reinterpret_cast<float*>(stream),
                   length / static_cast<int>(sizeof(float) * Mixer::kChannels));
    }

    Mixer& m_mixer;
    SDL_AudioDeviceID m_device = 0;
};

// The silent output; none when its thread cannot start (no memory or no
// thread left), with why in `error`: an output that never mixes would keep
// every sound playing and its commands piling up, where without one the
// system does not start and the game runs without sound.
std::unique_ptr<Output> silentOutput(Mixer& mixer, std::string& error) {
    try {
        return std::make_unique<SilentOutput>(mixer);
    } catch (const std::system_error& failure) {
        error = std::string("no thread to mix on: ") + failure.what();
    }
    return nullptr;
}

} // namespace

std::unique_ptr<Output> openOutput(FMOD_OUTPUTTYPE type, Mixer& mixer, std::string& error) {
    switch (type) {
    case FMOD_OUTPUTTYPE_NOSOUND_NRT:
        return std::make_unique<NonRealtimeOutput>();
    case FMOD_OUTPUTTYPE_NOSOUND:
        return silentOutput(mixer, error);
    case FMOD_OUTPUTTYPE_SDL:
        return SdlOutput::open(mixer, error);
    case FMOD_OUTPUTTYPE_AUTODETECT:
        if (auto sdl = SdlOutput::open(mixer, error)) {
            return sdl;
        }
        // `error` keeps why there is no device, for the caller to tell.
        return silentOutput(mixer, error);
    }
    error = "unknown output type";
    return nullptr;
}

} // namespace FMOD::detail
