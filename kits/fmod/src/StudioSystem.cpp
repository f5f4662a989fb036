/*
 * Implements the studio system object: it opens an audio output over a mixer, loads banks of event
 * definitions, and maps playing event instances to mixer voices. Callers hold handles, which each
 * public method resolves before touching state. create must come first, then initialize, since
 * loading banks and update are refused until a mixer exists. Starting an instance fetches its
 * sample, registers a voice number and hands both to the mixer. Positions and ends of voices come
 * back only through update, which also frees released instances once they have stopped.
 */
#include "fmod/StudioSystem.h"

#include "fmod/Bank.h"
#include "fmod/Bus.h"
#include "fmod/EventDescription.h"
#include "fmod/System.h"

#include "SoundDecoder.h"
#include "StudioImpl.h"

#include <new>


namespace FMOD::Studio {

namespace {

using namespace FMOD::detail;

constexpr int kSampleRate = 48000;

// The public pointer stands for a handle, not for an object of that class, so it has to be
// resolved here before use. Callers treat null as an invalid handle.
StudioSystemImpl* impl(const System* system) {
    return resolve<StudioSystemImpl>(system, HandleKind::StudioSystem);
}

} // namespace

FMOD_RESULT System::create(System** system, unsigned int headerversion) {
    if (system == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    *system = nullptr;
    if (headerversion != FMOD_VERSION) {
        return FMOD_ERR_HEADER_MISMATCH;
    }
    auto made = std::make_unique<StudioSystemImpl>();
    // The core system lives inside the studio object and points back to it. Each gets a handle of
    // its own, and the destructor removes both.
    made->core.studio = made.get();
    made->core.outputType = FMOD::System::getDefaultOutput();
    made->handle = HandleTable::instance().add(HandleKind::StudioSystem, made.get());
    made->core.handle = HandleTable::instance().add(HandleKind::CoreSystem, &made->core);
    *system = toApi<System>(made->handle);
    made.release();  // owned through its handle until release()
    return FMOD_OK;
}

// Succeeds once per system. Channel counts from 1 to 4096 are accepted, so 4096 passes and 4097 is
// refused.
FMOD_RESULT System::initialize(int maxchannels, FMOD_STUDIO_INITFLAGS, FMOD_INITFLAGS, void*) {
    StudioSystemImpl* studio = impl(this);
    if (studio == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    if (studio->initialized) {
        return FMOD_ERR_INITIALIZED;
    }
    if (maxchannels <= 0 || maxchannels > 4096) {
        return FMOD_ERR_INVALID_PARAM;
    }
    // Mixer and output stay local until both exist, so a failed open leaves the system
    // uninitialised and the call can be repeated.
    auto mixer = std::make_unique<Mixer>(kSampleRate, maxchannels);
    std::string error;
    auto output = openOutput(studio->core.outputType, *mixer, error);
    if (!output) {
        warn("cannot open the audio output: " + error);
        return FMOD_ERR_OUTPUT_INIT;
    }
    // An output together with an error text means that a silent substitute was opened. That is
    // only worth a warning, and initialisation goes on.
    if (!error.empty()) {
        warn("no sound device (" + error + "); playing silently");
    }
    // Moving the pointer does not move the mixer itself, so the reference given to openOutput
    // stays good.
    studio->core.mixer = std::move(mixer);
    studio->core.output = std::move(output);
    studio->maxChannels = maxchannels;
    studio->initialized = true;
    // Comes after the mixer is stored, because ensureBus passes a bus on to the mixer only when
    // there is one.
    studio->ensureBus("bus:/", 1.0f);
    return FMOD_OK;
}

FMOD_RESULT System::release() {
    StudioSystemImpl* studio = impl(this);
    if (studio == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    // The destructor unloads the banks, frees the instances and removes the handles, so nothing
    // obtained from this system may be used afterwards.
    delete studio;
    return FMOD_OK;
}

// Has to be called regularly: without it positions stand still, ended voices keep their instances
// marked as playing, and released instances are not freed.
FMOD_RESULT System::update() {
    StudioSystemImpl* studio = impl(this);
    if (studio == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    if (!studio->initialized) {
        return FMOD_ERR_UNINITIALIZED;
    }
    studio->collectReports();
    return FMOD_OK;
}

FMOD_RESULT System::getCoreSystem(FMOD::System** core) const {
    StudioSystemImpl* studio = impl(this);
    if (core == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    *core = nullptr;
    if (studio == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    *core = toApi<FMOD::System>(studio->core.handle);
    return FMOD_OK;
}

// Reads the definitions only; sounds are left to EventDescriptionImpl::sampleData. The bank joins
// the system's list at the very end, so a file that cannot be read or parsed adds nothing.
FMOD_RESULT System::loadBankFile(const char* filename, FMOD_STUDIO_LOAD_BANK_FLAGS, Bank** bank) {
    StudioSystemImpl* studio = impl(this);
    if (bank == nullptr || filename == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    *bank = nullptr;
    if (studio == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    if (!studio->initialized) {
        return FMOD_ERR_UNINITIALIZED;
    }
    // Names are compared as text, so "a.bank" and "./a.bank" count as two files. For a repeated
    // name the caller gets the existing bank along with the error code.
    for (const auto& loaded : studio->banks) {
        if (loaded->fileName == filename) {
            *bank = toApi<Bank>(loaded->handle);
            return FMOD_ERR_EVENT_ALREADY_LOADED;
        }
    }
    std::vector<std::uint8_t> bytes;
    FMOD_RESULT result = studio->core.readFile(filename, bytes);
    if (result != FMOD_OK) {
        return result;
    }
    BankDefinition definition;
    std::string error;
    result = readBank(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), definition, error);
    if (result != FMOD_OK) {
        warn(std::string(filename) + ": " + error);
        return result;
    }

    auto loaded = std::make_unique<BankImpl>();
    loaded->fileName = filename;
    loaded->system = studio;
    for (const BusDefinition& bus : definition.buses) {
        studio->ensureBus(bus.path, bus.volume);
    }
    for (EventDefinition& event : definition.events) {
        auto description = std::make_unique<EventDescriptionImpl>();
        // The bus name has to be read before the next line moves the definition away. A bus the
        // bank did not list is created here at volume 1.
        description->bus = studio->ensureBus(event.bus, 1.0f)->index;
        description->definition = std::move(event);
        description->bank = loaded.get();
        description->handle = HandleTable::instance().add(HandleKind::EventDescription, description.get());
        // The path is taken from the moved definition, as event no longer holds it. The raw
        // pointer stays valid when events grows, since only the owning pointers move.
        loaded->byPath.emplace(description->definition.path, description.get());
        loaded->events.push_back(std::move(description));
    }
    loaded->handle = HandleTable::instance().add(HandleKind::Bank, loaded.get());
    *bank = toApi<Bank>(loaded->handle);
    studio->banks.push_back(std::move(loaded));
    return FMOD_OK;
}

FMOD_RESULT System::getBankCount(int* count) const {
    StudioSystemImpl* studio = impl(this);
    if (count == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    if (studio == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    *count = static_cast<int>(studio->banks.size());
    return FMOD_OK;
}

FMOD_RESULT System::getEvent(const char* path, EventDescription** event) {
    StudioSystemImpl* studio = impl(this);
    if (event == nullptr || path == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    *event = nullptr;
    if (studio == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    EventDescriptionImpl* found = studio->findEvent(path);
    if (found == nullptr) {
        return FMOD_ERR_EVENT_NOTFOUND;
    }
    *event = toApi<EventDescription>(found->handle);
    return FMOD_OK;
}

FMOD_RESULT System::getBus(const char* path, Bus** bus) {
    StudioSystemImpl* studio = impl(this);
    if (bus == nullptr || path == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    *bus = nullptr;
    if (studio == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    // Only looks up: unlike ensureBus, an unknown path creates nothing. A missing bus gives the
    // same error code as a missing event.
    auto found = studio->buses.find(path);
    if (found == studio->buses.end()) {
        return FMOD_ERR_EVENT_NOTFOUND;
    }
    *bus = toApi<Bus>(found->second->handle);
    return FMOD_OK;
}

FMOD_RESULT System::setListenerAttributes(int listener, const FMOD_3D_ATTRIBUTES* attributes,
                                          const FMOD_VECTOR* attenuationposition) {
    StudioSystemImpl* studio = impl(this);
    if (studio == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    // There is one listener, number 0, and a separate attenuation position is refused.
    if (listener != 0 || attributes == nullptr || attenuationposition != nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    studio->listener = *attributes;
    if (studio->core.mixer) {
        studio->core.mixer->setListener(*attributes);
    }
    return FMOD_OK;
}

FMOD_RESULT System::getListenerAttributes(int listener, FMOD_3D_ATTRIBUTES* attributes,
                                          FMOD_VECTOR* attenuationposition) const {
    StudioSystemImpl* studio = impl(this);
    if (studio == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    if (listener != 0 || attributes == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    *attributes = studio->listener;
    // The setter accepts no separate attenuation position, so the listener's own position is the
    // answer.
    if (attenuationposition != nullptr) {
        *attenuationposition = studio->listener.position;
    }
    return FMOD_OK;
}

bool System::isValid() const { return impl(this) != nullptr; }

} // namespace FMOD::Studio

namespace FMOD::detail {

StudioSystemImpl::~StudioSystemImpl() {
    // Each unloadBank call erases the bank it is given, which is what ends this loop. The mixer
    // must still exist here, because freeing a playing instance stops its voice.
    while (!banks.empty()) {
        unloadBank(*banks.back());
    }
    while (!instances.empty()) {
        freeInstance(*instances.begin()->first);
    }
    for (auto& [path, bus] : buses) {
        HandleTable::instance().remove(bus->handle);
    }
    HandleTable::instance().remove(core.handle);
    HandleTable::instance().remove(handle);
    core.output.reset();  // its thread stops before the mixer goes
}

// Returns the bus of that path, creating it and any missing parents first. The volume counts only
// on creation; an existing bus is returned unchanged.
BusImpl* StudioSystemImpl::ensureBus(const std::string& path, float volume) {
    auto found = buses.find(path);
    if (found != buses.end()) {
        return found->second.get();
    }
    int parent = -1;
    if (path != "bus:/") {
        // In "bus:/" the slash is at index 4. So "bus:/sfx" has its last slash at 4 and the root
        // as parent, while "bus:/sfx/ui" has it at 8 and gets "bus:/sfx". The root keeps parent
        // -1, which ends the recursion.
        const std::size_t slash = path.find_last_of('/');
        const std::string parentPath = slash <= 4 ? std::string("bus:/") : path.substr(0, slash);
        parent = ensureBus(parentPath, 1.0f)->index;
    }
    auto bus = std::make_unique<BusImpl>();
    bus->path = path;
    bus->system = this;
    // The index is the bus's place in busByIndex, so it must be taken after the parent was added
    // and before this bus is pushed. A parent therefore has a lower index than its children.
    bus->index = static_cast<int>(busByIndex.size());
    bus->parent = parent;
    bus->volume = volume;
    bus->handle = HandleTable::instance().add(HandleKind::Bus, bus.get());
    if (core.mixer) {
        core.mixer->setBus(bus->index, bus->parent, bus->volume);
    }
    busByIndex.push_back(bus.get());
    return buses.emplace(path, std::move(bus)).first->second.get();
}

// Banks are searched in load order, so when two hold the same path the one loaded first wins.
EventDescriptionImpl* StudioSystemImpl::findEvent(const std::string& path) const {
    for (const auto& bank : banks) {
        auto found = bank->byPath.find(path);
        if (found != bank->byPath.end()) {
            return found->second;
        }
    }
    return nullptr;
}

const std::shared_ptr<const SampleData>& EventDescriptionImpl::sampleData() {
    if (!m_sampleRead) {
        try {
            m_sample = bank->system->loadSample(definition.sound);
            // Set also when loadSample returned null, so an unreadable sound is not tried again.
            // Only running out of memory leaves it unset.
            m_sampleRead = true;
        } catch (const std::bad_alloc&) {
            // No memory to decode it now: silent this time, tried again at
            // the next start.
        }
    }
    return m_sample;
}

std::shared_ptr<const SampleData> StudioSystemImpl::loadSample(const std::string& path) {
    auto cached = samples.find(path);
    if (cached != samples.end()) {
        // The cache does not keep samples alive; the descriptions using them do. Once the last
        // holder is gone the lock fails and the file is decoded again, replacing the entry.
        if (auto alive = cached->second.lock()) {
            return alive;
        }
    }
    if (unreadableSamples.count(path) != 0) {
        return nullptr;  // said once already
    }
    std::vector<std::uint8_t> bytes;
    FMOD_RESULT result = core.readFile(path, bytes);
    auto sample = std::make_shared<SampleData>();
    std::string reason;
    if (result == FMOD_OK) {
        result = decodeSound(bytes.data(), bytes.size(), *sample, &reason);
    }
    if (result != FMOD_OK) {
        const std::string detail = reason.empty() ? "" : " (" + reason + ")";
        warn(path + ": " + FMOD_ErrorString(result) + detail + " Its event stays silent.");
        // Remembered so that later calls neither read the file nor warn again. An allocation
        // failure leaves by exception before this point and can be retried.
        unreadableSamples.insert(path);
        return nullptr;
    }
    samples[path] = sample;
    return sample;
}

void StudioSystemImpl::startVoice(EventInstanceImpl& instance) {
    if (instance.voice != 0) {
        stopVoice(instance, 0.0f);
    }
    instance.position = 0.0;
    EventDescriptionImpl& description = *instance.description;
    const std::shared_ptr<const SampleData>& sample = description.sampleData();
    if (!sample || !core.mixer) {
        instance.state = FMOD_STUDIO_PLAYBACK_STOPPED;  // nothing to play
        return;
    }
    // Voice 0 means that an instance has no voice, so the counter skips it when it wraps. A
    // restart takes a new number: if voice 7 is restarted as 8, a late report that 7 ended finds
    // no entry and cannot stop 8.
    instance.voice = nextVoice++;
    if (nextVoice == 0) {
        nextVoice = 1;
    }
    try {
        startVoiceOf(instance, sample);
    } catch (const std::bad_alloc&) {
        // Out of memory: the instance plays nothing, as one without a sound.
        byVoice.erase(instance.voice);
        instance.voice = 0;
        instance.state = FMOD_STUDIO_PLAYBACK_STOPPED;
    }
}

void StudioSystemImpl::startVoiceOf(EventInstanceImpl& instance, const std::shared_ptr<const SampleData>& sample) {
    const EventDescriptionImpl& description = *instance.description;
    // Registered before the mixer is told, so that if this allocation throws no voice has been
    // started. startVoice undoes the entry after a failure.
    byVoice[instance.voice] = &instance;
    VoiceSetup setup;
    setup.sample = sample;
    setup.bus = description.bus;
    setup.loop = description.definition.loop;
    setup.is3D = description.definition.is3D;
    setup.minDistance = description.definition.minDistance;
    setup.maxDistance = description.definition.maxDistance;
    setup.rolloff = description.definition.rolloff;
    VoiceParams params;
    // Event and instance values multiply: an event volume of 0.5 and an instance volume of 0.8
    // give 0.4. sendParams must use the same formulas, or the sound would jump at the first
    // change.
    params.volume = description.definition.volume * instance.volume;
    params.pitch = description.definition.pitch * instance.pitch;
    params.paused = instance.paused;
    params.position = instance.attributes.position;
    core.mixer->startVoice(instance.voice, std::move(setup), params);
    instance.state = FMOD_STUDIO_PLAYBACK_PLAYING;
}

// Passes on only what may change during playback; sample, bus, loop and distances are fixed when
// the voice starts. Without a voice there is nothing to send, and the next start reads the
// instance's current values.
void StudioSystemImpl::sendParams(const EventInstanceImpl& instance) {
    if (instance.voice == 0 || !core.mixer) {
        return;
    }
    const EventDefinition& definition = instance.description->definition;
    VoiceParams params;
    params.volume = definition.volume * instance.volume;
    params.pitch = definition.pitch * instance.pitch;
    params.paused = instance.paused;
    params.position = instance.attributes.position;
    core.mixer->updateVoice(instance.voice, params);
}

void StudioSystemImpl::stopVoice(EventInstanceImpl& instance, float fadeSeconds) {
    if (instance.voice == 0) {
        instance.state = FMOD_STUDIO_PLAYBACK_STOPPED;
        return;
    }
    core.mixer->stopVoice(instance.voice, fadeSeconds);
    // While fading, the instance keeps its voice number and its byVoice entry, because
    // collectReports needs them to mark it stopped when the mixer reports the end.
    if (fadeSeconds > 0.0f) {
        instance.state = FMOD_STUDIO_PLAYBACK_STOPPING;  // the mixer reports the end
        return;
    }
    byVoice.erase(instance.voice);
    instance.voice = 0;
    instance.state = FMOD_STUDIO_PLAYBACK_STOPPED;
}

void StudioSystemImpl::freeInstance(EventInstanceImpl& instance) {
    if (instance.voice != 0) {
        stopVoice(instance, 0.0f);
    }
    --instance.description->instanceCount;
    HandleTable::instance().remove(instance.handle);
    // Comes last, as the instance ends with its entry and the reference must not be used
    // afterwards.
    instances.erase(&instance);
}

void StudioSystemImpl::unloadBank(BankImpl& bank) {
    // Freed as they are found, without a list: unloading runs as the game
    // ends, which may be for want of memory.
    for (auto it = instances.begin(); it != instances.end();) {
        EventInstanceImpl& instance = *it->second;
        // Advanced before freeInstance, which erases the entry the iterator would otherwise still
        // stand on.
        ++it;
        if (instance.description->bank == &bank) {
            freeInstance(instance);
        }
    }
    // Instances are already gone here, since they point to descriptions that the bank owns.
    // Handles go before the erase below, which destroys the bank and its events.
    for (auto& event : bank.events) {
        HandleTable::instance().remove(event->handle);
    }
    HandleTable::instance().remove(bank.handle);
    for (auto it = banks.begin(); it != banks.end(); ++it) {
        if (it->get() == &bank) {
            banks.erase(it);
            break;
        }
    }
}

void StudioSystemImpl::collectReports() {
    if (!core.mixer) {
        return;
    }
    Mixer::Report report = core.mixer->collect();
    // Positions are applied before ends, so a voice in both lists still stores its last position
    // while byVoice knows it.
    for (const auto& [voice, position] : report.positions) {
        auto found = byVoice.find(voice);
        if (found != byVoice.end()) {
            found->second->position = position;
        }
    }
    for (std::uint32_t voice : report.ended) {
        auto found = byVoice.find(voice);
        if (found == byVoice.end()) {
            continue;  // stopped or restarted since
        }
        EventInstanceImpl& instance = *found->second;
        byVoice.erase(found);
        instance.voice = 0;
        instance.state = FMOD_STUDIO_PLAYBACK_STOPPED;
    }
    // Collected first, because freeInstance erases from the map this loop walks. An instance that
    // stopped but was not released stays and can be started again.
    std::vector<EventInstanceImpl*> finished;
    for (auto& [key, instance] : instances) {
        if (instance->released && instance->state == FMOD_STUDIO_PLAYBACK_STOPPED) {
            finished.push_back(key);
        }
    }
    for (EventInstanceImpl* instance : finished) {
        freeInstance(*instance);
    }
}

} // namespace FMOD::detail
