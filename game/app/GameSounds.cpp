/*
 * Plays sounds and music through FMOD Studio, with banks read through the engine's resource file
 * system. The constructor starts the studio system, hands it the file callbacks and loads the
 * start banks; scene banks then come and go by scene id, and update places the listener at the
 * camera and runs the system. One-shots are released as they start, while the music instance is
 * kept until the next change. When the system cannot be started its pointer stays null, and the
 * calls that need it do nothing or return null.
 */
#include "game/app/GameSounds.h"

#include <algorithm>

#include "engine/controller/EngineController.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/Camera.h"
#include "engine/world/World.h"
#include "game/app/Events.h"
#include "game/app/GameServices.h"

#include "fmod/Studio.h"
#include "tb/TBButton.h"
#include "tb/TBWidget.h"
#include "tb/TBWidgetEvent.h"

#include <climits>
#include <cstring>
#include <vector>

namespace zorva {

namespace {

const char* const kBankFolder = "data/audio/Mobile/";
// The strings bank is what lets events and buses be found by path. The destructor names the same
// four banks in reverse, so the two lists change together.
const char* const kStartBanks[] = {"Master Bank.bank", "Master Bank.strings.bank", "CommonSounds.bank", "Music.bank"};
const char* const kClick = "event:/CommonSounds/click_2";
const char* const kPopupClosed = "event:/CommonSounds/popup_closed";

// The lists are function statics, so the reference returned stays good. A scene not named here
// gets the empty list, and loading or unloading its banks does nothing.
const std::vector<std::string>& sceneBanks(grelt::Id sceneId) {
    static const std::vector<std::string> none;
    static const std::vector<std::string> hangar = {"Hangar.bank"};
    static const std::vector<std::string> gameplay = {"Gameplay.bank"};
    static const std::vector<std::string> galaxyMap = {"GalaxyMap.bank", "Hangar.bank"};
    static const std::vector<std::string> missionComplete = {"MissionComplete.bank"};
    if (sceneId == grelt::Id("hangar")) {
        return hangar;
    }
    if (sceneId == grelt::Id("level") || sceneId == grelt::Id("debug_test_scene")) {
        return gameplay;
    }
    if (sceneId == grelt::Id("galaxy_map")) {
        return galaxyMap;
    }
    if (sceneId == grelt::Id("mission_complete_scene")) {
        return missionComplete;
    }
    return none;
}

// The engine is right-handed and the audio kit left-handed: z flips.
FMOD_VECTOR toAudio(const glm::vec3& v) { return {v.x, v.y, -v.z}; }

// Attributes for a sound that stands still. FMOD wants forward and up to be unit vectors at right
// angles, so they are filled in even though only the position varies: (1, 2, 3) in the world
// becomes (1, 2, -3) here.
FMOD_3D_ATTRIBUTES placedAt(const glm::vec3& position) {
    FMOD_3D_ATTRIBUTES attributes;
    attributes.position = toAudio(position);
    attributes.velocity = {0.0f, 0.0f, 0.0f};
    attributes.forward = {0.0f, 0.0f, 1.0f};
    attributes.up = {0.0f, 1.0f, 0.0f};
    return attributes;
}

// Null when no sounds are installed or the studio system did not start. The result can go
// unchecked into describe and what is built on it, which take null.
FMOD::Studio::System* studio() {
    GameSounds* sounds = services().sounds;
    return sounds != nullptr ? sounds->getStudioSystem() : nullptr;
}

FMOD::Studio::EventDescription* describe(FMOD::Studio::System* system, const std::string& path) {
    FMOD::Studio::EventDescription* description = nullptr;
    if (system == nullptr || system->getEvent(path.c_str(), &description) != FMOD_OK) {
        return nullptr;
    }
    return description;
}

// The caller owns the instance and must release it, or it stays in the studio system after it has
// stopped.
FMOD::Studio::EventInstance* newInstance(FMOD::Studio::System* system, const std::string& path) {
    FMOD::Studio::EventDescription* description = describe(system, path);
    FMOD::Studio::EventInstance* instance = nullptr;
    if (description == nullptr || description->createInstance(&instance) != FMOD_OK) {
        return nullptr;
    }
    return instance;
}

// A one-shot: started and released at once, so it frees itself at its end.
FMOD::Studio::EventInstance* startOneShot(FMOD::Studio::System* system, const std::string& path) {
    FMOD::Studio::EventInstance* instance = newInstance(system, path);
    if (instance == nullptr) {
        return nullptr;
    }
    const FMOD_RESULT started = instance->start();
    instance->release();
    // After a failed start the release above has already given the instance up, so the caller gets
    // null instead of a dying handle.
    return started == FMOD_OK ? instance : nullptr;
}

// The kit's file callbacks over the engine's resource file system, taken
// anew at every call: the game may install another one (the packed archive)
// after the sounds start.
grelt::ResourceFileSystem* fileSystem() {
    grelt::ResourceManager* manager = grelt::ResourceManager::installed();
    return manager != nullptr ? &manager->getFileSystem() : nullptr;
}

// The open data source itself serves as the file handle: readFile and seekFile cast it back, and
// closeFile ends it.
FMOD_RESULT openFile(const char* name, unsigned int* filesize, void** handle, void*) {
    grelt::ResourceFileSystem* files = fileSystem();
    if (name == nullptr || files == nullptr) {
        return FMOD_ERR_FILE_NOTFOUND;
    }
    grelt::ResourceDataSource* source = files->open(name);
    if (source == nullptr) {
        return FMOD_ERR_FILE_NOTFOUND;
    }
    if (source->getSize() > UINT_MAX) {
        // The handle is not handed over on this path, so the source must be closed here.
        files->close(source);
        return FMOD_ERR_FILE_BAD;  // more than the kit's sizes can say
    }
    *filesize = static_cast<unsigned int>(source->getSize());
    *handle = source;
    return FMOD_OK;
}

FMOD_RESULT closeFile(void* handle, void*) {
    if (handle == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    if (grelt::ResourceFileSystem* files = fileSystem()) {
        files->close(static_cast<grelt::ResourceDataSource*>(handle));
    }
    return FMOD_OK;
}

FMOD_RESULT readFile(void* handle, void* buffer, unsigned int sizebytes, unsigned int* bytesread, void*) {
    if (handle == nullptr) {
        return FMOD_ERR_INVALID_PARAM;
    }
    if (bytesread == nullptr) {
        return FMOD_OK;
    }
    *bytesread = static_cast<unsigned int>(static_cast<grelt::ResourceDataSource*>(handle)->read(buffer, sizebytes));
    // A short read is reported as the end of the file with the count still set: when 4096 bytes
    // are asked for and 1000 come, the kit gets 1000 and FMOD_ERR_FILE_EOF.
    return *bytesread < sizebytes ? FMOD_ERR_FILE_EOF : FMOD_OK;
}

FMOD_RESULT seekFile(void* handle, unsigned int pos, void*) {
    // The engine seeks by a signed 32-bit offset, so a position above 2147483647 is refused before
    // the cast could turn it negative.
    if (handle == nullptr || pos > static_cast<unsigned int>(INT32_MAX)) {
        return FMOD_ERR_INVALID_PARAM;
    }
    const bool moved = static_cast<grelt::ResourceDataSource*>(handle)->seek(
        static_cast<std::int32_t>(pos), grelt::ResourceDataSource::Start);
    return moved ? FMOD_OK : FMOD_ERR_INVALID_PARAM;
}

} // namespace

// The subscription and the widget listener are set up before the audio, so they exist even when
// the start fails. Their handlers then pass a null system on, which plays nothing.
GameSounds::GameSounds() {
    m_windowDied = subscribe<events::UiDefaultWindowDied>(this, &GameSounds::onUiDefaultWindowDied);
    tb::TBWidgetListener::AddGlobalListener(this);

    FMOD::Studio::System* system = nullptr;
    if (FMOD::Studio::System::create(&system, 0x00020213) != FMOD_OK) {
        return;
    }
    FMOD::System* core = nullptr;
    // The order matters: the core system is there to be asked for only after initialize, and the
    // file callbacks must be in place before the first bank is loaded, since bank files are read
    // through them.
    if (system->initialize(256, FMOD_STUDIO_INIT_NORMAL, FMOD_INIT_NORMAL, nullptr) != FMOD_OK ||
        system->getCoreSystem(&core) != FMOD_OK ||
        core->setFileSystem(openFile, closeFile, readFile, seekFile, nullptr, nullptr, -1) != FMOD_OK) {
        system->release();  // the game runs silent
        return;
    }
    // Both pointers are set together and only after every step succeeded, so a non-null studio
    // system means a non-null core system. suspendMixer and resumeMixer rely on that, and loadBank
    // below needs the member set.
    m_studioSystem = system;
    m_coreSystem = core;
    for (const char* name : kStartBanks) {
        // A bank that fails to load is left out of the map and the others still load; events from
        // it are then simply not found.
        if (FMOD::Studio::Bank* bank = loadBank(name)) {
            m_banks[name] = bank;
        }
    }
}

GameSounds::~GameSounds() {
    // Both event sources are cut off first, so no click or closing window can start a sound while
    // the system is taken down.
    m_windowDied.unsubscribe();
    tb::TBWidgetListener::RemoveGlobalListener(this);
    for (const char* name : {"Music.bank", "CommonSounds.bank", "Master Bank.strings.bank", "Master Bank.bank"}) {
        // Looked up without making a key, which would ask for memory.
        auto found = std::find_if(m_banks.begin(), m_banks.end(), [name](const auto& bank) { return bank.first == name; });
        if (found != m_banks.end()) {
            found->second->unload();
            m_banks.erase(found);
        }
    }
    if (m_studioSystem != nullptr) {
        // Ends every sound and unloads the scene banks still loaded.
        m_studioSystem->release();
        m_studioSystem = nullptr;
        m_coreSystem = nullptr;
    }
    // The music instance and any scene banks went with the system, so their handles are only
    // forgotten here; stopping or unloading them now would use dead handles.
    m_music = nullptr;
    m_banks.clear();
    m_musicPath.clear();
}

void GameSounds::update(const grelt::World* shown) {
    if (m_studioSystem == nullptr) {
        return;
    }
    // Without a world or a camera the listener stays where it was last put, and the system below
    // is still updated.
    if (shown != nullptr && shown->getCamera()) {
        const grelt::Camera& camera = *shown->getCamera();
        FMOD_3D_ATTRIBUTES listener;
        listener.position = toAudio(camera.getPosition());
        listener.velocity = {0.0f, 0.0f, 0.0f};
        listener.forward = toAudio(camera.getDir());
        listener.up = toAudio(camera.getUp());
        m_studioSystem->setListenerAttributes(0, &listener, nullptr);
    }
    // Studio calls are queued until this runs, so without a regular update sounds would neither
    // start, move nor stop.
    m_studioSystem->update();
}

// Takes the bare file name, which is also the key in m_banks: "Hangar.bank" is read from
// "data/audio/Mobile/Hangar.bank". Null when there is no system or the load fails.
FMOD::Studio::Bank* GameSounds::loadBank(const std::string& name) {
    if (m_studioSystem == nullptr) {
        return nullptr;
    }
    FMOD::Studio::Bank* bank = nullptr;
    const std::string path = kBankFolder + name;
    if (m_studioSystem->loadBankFile(path.c_str(), FMOD_STUDIO_LOAD_BANK_NORMAL, &bank) != FMOD_OK) {
        return nullptr;
    }
    return bank;
}

// Unload the scene being left before loading the next. The hangar and the galaxy map share
// "Hangar.bank" under one key, so unloading the old scene afterwards would take away the bank the
// new one plays from.
void GameSounds::loadSceneBanks(grelt::Id sceneId) {
    for (const std::string& name : sceneBanks(sceneId)) {
        if (FMOD::Studio::Bank* bank = loadBank(name)) {
            m_banks[name] = bank;
        }
    }
}

void GameSounds::unloadSceneBanks(grelt::Id sceneId) {
    for (const std::string& name : sceneBanks(sceneId)) {
        auto found = m_banks.find(name);
        // Banks that never loaded or are already gone are skipped, so a repeated call is harmless.
        // Erasing the entry keeps a dead handle from being unloaded again.
        if (found != m_banks.end()) {
            found->second->unload();
            m_banks.erase(found);
        }
    }
}

// Asking for the track that is already playing leaves it running instead of starting it over, and
// an empty path stops the music. The path is remembered only once the new track has started, so
// after a failure the same path can be asked for again.
void GameSounds::playMusic(const std::string& path) {
    if (path == m_musicPath) {
        return;
    }
    // Music is logged when it is asked for, even if it then fails to start; sounds are logged only
    // once started.
    logSound("music", path);
    m_musicPath.clear();
    if (m_music != nullptr) {
        // Released with the stop, so the instance frees itself once its
        // fade-out ends instead of staying behind at every change.
        m_music->stop(FMOD_STUDIO_STOP_ALLOWFADEOUT);
        m_music->release();
        m_music = nullptr;
    }
    if (path.empty()) {
        return;
    }
    FMOD::Studio::EventInstance* instance = newInstance(m_studioSystem, path);
    if (instance == nullptr) {
        return;
    }
    if (instance->start() != FMOD_OK) {
        instance->release();
        return;
    }
    m_musicPath = path;
    m_music = instance;
}

namespace {

void setBusVolume(FMOD::Studio::System* system, const char* path, float volume) {
    if (system == nullptr) {
        return;
    }
    FMOD::Studio::Bus* bus = nullptr;
    if (system->getBus(path, &bus) != FMOD_OK) {
        return;
    }
    // Written as a negated test so that NaN, which fails every comparison, also becomes 0. So -0.2
    // gives 0 and 1.5 gives 1.
    if (!(volume > 0.0f)) {
        volume = 0.0f;
    } else if (volume > 1.0f) {
        volume = 1.0f;
    }
    bus->setVolume(volume);
}

} // namespace

void GameSounds::setMusicVolume(float volume) { setBusVolume(m_studioSystem, "bus:/Music", volume); }

void GameSounds::setSfxVolume(float volume) { setBusVolume(m_studioSystem, "bus:/SFX", volume); }

void GameSounds::suspendMixer() {
    if (m_studioSystem != nullptr) {
        m_coreSystem->mixerSuspend();
    }
}

void GameSounds::resumeMixer() {
    if (m_studioSystem != nullptr) {
        m_coreSystem->mixerResume();
    }
}

// Returns false on every path, because true would tell the toolkit that the event was handled and
// keep it from the widget's own handlers.
bool GameSounds::OnWidgetInvokeEvent(tb::TBWidget*, const tb::TBWidgetEvent& event) {
    if (event.type != tb::EVENT_TYPE_CLICK || event.target == nullptr) {
        return false;
    }
    tb::TBWidget* target = event.target;
    if (tb::TBSafeCast<tb::TBButton>(target) == nullptr && tb::TBSafeCast<tb::TBCheckBox>(target) == nullptr) {
        return false;
    }
    // Widgets that play a sound of their own say so in their data.
    const tb::TBValue& data = target->data;
    // The space is part of the six characters compared: data of "sound x" silences the click,
    // while "sounds" does not.
    if (data.IsString() && std::strncmp(data.GetString(), "sound ", 6) == 0) {
        return false;
    }
    startOneShot(m_studioSystem, kClick);
    return false;
}

void GameSounds::OnWidgetDelete(tb::TBWidget*) {}

void GameSounds::onUiDefaultWindowDied(const events::UiDefaultWindowDied&) {
    startOneShot(m_studioSystem, kPopupClosed);
}

FMOD::Studio::EventInstance* GameSounds::playSound(const std::string& path) { return startEvent(path); }

// Goes through the installed sounds, not this object's own member. The instance returned is
// already released, so the caller may adjust it while it plays but must not release it again.
FMOD::Studio::EventInstance* GameSounds::startEvent(const std::string& path) {
    FMOD::Studio::EventInstance* instance = startOneShot(studio(), path);
    if (instance != nullptr) logSound("sound", path);
    return instance;
}

void GameSounds::logSound(std::string_view kind, const std::string& path) {
    if (EventLog* log = services().eventLog) log->write(kind, path);
}

FMOD::Studio::EventInstance* GameSounds::playSound3D(const std::string& path, const glm::vec3& position) {
    FMOD::Studio::EventInstance* instance = startEvent(path);
    // Placing the sound after its start is in time, since both calls wait for the same studio
    // update. A sound that did not start is null here and is passed over.
    setEventPosition(instance, position);
    return instance;
}

void GameSounds::setEventPosition(FMOD::Studio::EventInstance* instance, const glm::vec3& position) {
    if (instance == nullptr) {
        return;
    }
    const FMOD_3D_ATTRIBUTES attributes = placedAt(position);
    instance->set3DAttributes(&attributes);
}

FMOD::Studio::EventDescription* GameSounds::getEventDescription(const std::string& path) {
    return describe(studio(), path);
}

// Unlike playSound, this neither starts nor releases the instance; the caller does both, and
// stopAndRelease can end it.
FMOD::Studio::EventInstance* GameSounds::createEventInstance(const std::string& path) {
    return newInstance(studio(), path);
}

// Takes the pointer by reference and clears it, so a second call does nothing. With a fade-out
// allowed, the released instance lives on until the fade ends.
void GameSounds::stopAndRelease(FMOD::Studio::EventInstance*& instance, FMOD_STUDIO_STOP_MODE mode) {
    if (instance == nullptr) {
        return;
    }
    instance->stop(mode);
    instance->release();
    instance = nullptr;
}

// For callers that already hold a description, which saves the lookup by path. Returns the first
// error met; an instance that fails to start has been released by then.
FMOD_RESULT GameSounds::playDescription3D(FMOD::Studio::EventDescription* description, const glm::vec3& position) {
    if (description == nullptr) {
        return FMOD_ERR_INVALID_HANDLE;
    }
    FMOD::Studio::EventInstance* instance = nullptr;
    FMOD_RESULT result = description->createInstance(&instance);
    if (result != FMOD_OK) {
        return result;
    }
    result = instance->start();
    instance->release();
    if (result != FMOD_OK) {
        return result;
    }
    // The path is needed only for the log, so it is not asked for when none is kept. The buffer
    // holds 255 characters and the terminator; a longer path makes getPath fail, and the sound
    // plays without a log line.
    if (services().eventLog != nullptr) {
        char path[256] = {};
        int length = 0;
        if (description->getPath(path, sizeof path, &length) == FMOD_OK) logSound("sound", path);
    }
    const FMOD_3D_ATTRIBUTES attributes = placedAt(position);
    return instance->set3DAttributes(&attributes);
}

} // namespace zorva
