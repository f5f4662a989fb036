/*
 * The core system's calls: choosing the output, suspending it, asking about the mix, and reading
 * files for the rest of the kit. Each call on a system resolves its handle first, then checks that
 * the mixer or output it needs exists. The output can be chosen only before there is a mixer;
 * suspending, resuming and pulling audio work only once there is an output. File reads go through
 * the caller's callbacks if they are set, and otherwise through the standard library.
 */
#include "fmod/System.h"

#include "StudioImpl.h"

#include <atomic>
#include <fstream>
#include <iterator>

namespace FMOD {

namespace {

using detail::CoreSystemImpl;
using detail::HandleKind;

// Banks and sounds of the game are a few megabytes; a file that claims more
// than this is refused before anything is allocated for it.
constexpr unsigned int kMaxFileSize = 256u * 1024u * 1024u;

// Belongs to the process, not to one system, and is atomic because its setter and getter take no
// lock.
std::atomic<FMOD_OUTPUTTYPE> g_defaultOutput{FMOD_OUTPUTTYPE_AUTODETECT};

CoreSystemImpl* impl(const System* system) {
    return detail::resolve<CoreSystemImpl>(system, HandleKind::CoreSystem);
}

} // namespace

void System::setDefaultOutput(FMOD_OUTPUTTYPE output) { g_defaultOutput.store(output); }

FMOD_OUTPUTTYPE System::getDefaultOutput() { return g_defaultOutput.load(); }

// The set is replaced as a whole. Four nulls are accepted and bring back plain file reading, since
// readFile decides by the open callback alone. Asynchronous callbacks are refused, because reads
// here are synchronous.
FMOD_RESULT System::setFileSystem(FMOD_FILE_OPEN_CALLBACK useropen, FMOD_FILE_CLOSE_CALLBACK userclose,
                                  FMOD_FILE_READ_CALLBACK userread, FMOD_FILE_SEEK_CALLBACK userseek,
                                  FMOD_FILE_ASYNCREAD_CALLBACK userasyncread,
                                  FMOD_FILE_ASYNCCANCEL_CALLBACK userasynccancel, int /*blockalign*/) {
    CoreSystemImpl* core = impl(this);
    if (core == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    // All four or none: a partial set could open files it cannot close.
    const int given = (useropen != nullptr) + (userclose != nullptr) + (userread != nullptr) + (userseek != nullptr);
    if ((given != 0 && given != 4) || userasyncread != nullptr || userasynccancel != nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    core->open = useropen;
    core->close = userclose;
    core->read = userread;
    core->seek = userseek;
    return FMOD_OK;
}

FMOD_RESULT System::setOutput(FMOD_OUTPUTTYPE output) {
    CoreSystemImpl* core = impl(this);
    if (core == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    // The mixer marks the system as initialised; from then on the output type is fixed.
    if (core->mixer) {
        return FMOD_ERR_INITIALIZED;
    }
    switch (output) {
    case FMOD_OUTPUTTYPE_AUTODETECT:
    case FMOD_OUTPUTTYPE_NOSOUND:
    case FMOD_OUTPUTTYPE_NOSOUND_NRT:
    case FMOD_OUTPUTTYPE_SDL:
        core->outputType = output;
        return FMOD_OK;
    }
    return FMOD_ERR_INVALID_PARAM;
}

// With an output running, its own type is reported, which may differ from the one asked for;
// before that, the requested type is returned.
FMOD_RESULT System::getOutput(FMOD_OUTPUTTYPE* output) {
    CoreSystemImpl* core = impl(this);
    if (core == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    if (output == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    *output = core->output ? core->output->type() : core->outputType;
    return FMOD_OK;
}

FMOD_RESULT System::getSoftwareFormat(int* samplerate, int* channels) {
    CoreSystemImpl* core = impl(this);
    if (core == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    if (!core->mixer) {
        return FMOD_ERR_UNINITIALIZED;
    }
    if (samplerate != nullptr) {
        *samplerate = core->mixer->sampleRate();
    }
    if (channels != nullptr) {
        *channels = detail::Mixer::kChannels;
    }
    return FMOD_OK;
}

// The flag lets the output see one suspend however often this is called, and one resume to match
// it.
FMOD_RESULT System::mixerSuspend() {
    CoreSystemImpl* core = impl(this);
    if (core == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    if (!core->output) {
        return FMOD_ERR_UNINITIALIZED;
    }
    if (!core->suspended) {
        core->output->suspend();
        core->suspended = true;
    }
    return FMOD_OK;
}

FMOD_RESULT System::mixerResume() {
    CoreSystemImpl* core = impl(this);
    if (core == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    if (!core->output) {
        return FMOD_ERR_UNINITIALIZED;
    }
    if (core->suspended) {
        core->output->resume();
        core->suspended = false;
    }
    return FMOD_OK;
}

// Before initialisation the count is 0, not an error. Afterwards it is the number left at the end
// of the last mixed block, so a voice just started is not in it yet.
FMOD_RESULT System::getChannelsPlaying(int* channels) {
    CoreSystemImpl* core = impl(this);
    if (core == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    if (channels == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    *channels = core->mixer ? core->mixer->playingVoices() : 0;
    return FMOD_OK;
}

// Lets the caller pull audio itself, which only the NOSOUND_NRT output permits. The buffer must
// hold frames times kChannels floats, interleaved.
FMOD_RESULT System::mixOutput(float* buffer, int frames) {
    CoreSystemImpl* core = impl(this);
    if (core == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    if (!core->output) {
        return FMOD_ERR_UNINITIALIZED;
    }
    if (core->output->type() != FMOD_OUTPUTTYPE_NOSOUND_NRT) {
        return FMOD_ERR_UNSUPPORTED;
    }
    if (buffer == nullptr || frames < 0) {
        return FMOD_ERR_INVALID_PARAM;
    }
    // While suspended the mixer is not run at all: voices keep their positions and posted commands
    // wait for the first block after the resume.
    if (core->suspended) {
        std::fill(buffer, buffer + static_cast<std::size_t>(frames) * detail::Mixer::kChannels, 0.0f);
        return FMOD_OK;
    }
    core->mixer->mix(buffer, frames);
    return FMOD_OK;
}

} // namespace FMOD

namespace FMOD::detail {

// Fills `bytes` with the whole file, by stream or by callbacks. Both ways accept a file that turns
// out shorter than announced and keep what was read. May throw if memory for the contents cannot
// be had.
FMOD_RESULT CoreSystemImpl::readFile(const std::string& name, std::vector<std::uint8_t>& bytes) const {
    bytes.clear();
    if (open == nullptr) {
        std::ifstream in(name, std::ios::binary | std::ios::ate);
        if (!in) {
            return FMOD_ERR_FILE_NOTFOUND;
        }
        // The same limit as files read through the callbacks.
        const std::streamoff size = in.tellg();
        // tellg gives -1 on failure, so the sign is tested before the cast to unsigned.
        if (size < 0 || static_cast<std::uint64_t>(size) > kMaxFileSize) {
            return FMOD_ERR_FILE_BAD;
        }
        bytes.resize(static_cast<std::size_t>(size));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(bytes.data()), size);
        // A short read sets the end and fail bits but not the bad bit, so it still counts as
        // success with the smaller size.
        bytes.resize(static_cast<std::size_t>(in.gcount()));
        return in.bad() ? FMOD_ERR_FILE_BAD : FMOD_OK;
    }
    unsigned int size = 0;
    void* file = nullptr;
    FMOD_RESULT result = open(name.c_str(), &size, &file, nullptr);
    if (result != FMOD_OK) {
        return result;
    }
    // The open succeeded, so each way out from here has to close the file.
    if (size > kMaxFileSize) {
        close(file, nullptr);
        return FMOD_ERR_FILE_BAD;
    }
    // A failed seek is not returned at once: it keeps the loop below from running, and the shared
    // close further down still happens.
    result = seek(file, 0, nullptr);
    try {
        bytes.resize(size);
    } catch (...) {
        // No room for what it holds: the file is given back all the same.
        close(file, nullptr);
        throw;
    }
    unsigned int got = 0;
    while (result == FMOD_OK && got < size) {
        unsigned int count = 0;
        result = read(file, bytes.data() + got, size - got, &count, nullptr);
        // A count above what was asked for adds nothing, which keeps `got` within the buffer.
        got += count <= size - got ? count : 0;
        if (result == FMOD_ERR_FILE_EOF || count == 0) {
            break;  // the file is shorter than it said: keep what it had
        }
    }
    // Closed before the read result is judged, so that both outcomes release the file. A read
    // error takes precedence over a close error.
    const FMOD_RESULT closed = close(file, nullptr);
    if (result != FMOD_OK && result != FMOD_ERR_FILE_EOF) {
        bytes.clear();
        return result;
    }
    // With 100 bytes announced and reads of 60 and then 20 with FMOD_ERR_FILE_EOF, 80 bytes
    // remain.
    bytes.resize(got);
    return closed == FMOD_OK ? FMOD_OK : closed;
}

} // namespace FMOD::detail
