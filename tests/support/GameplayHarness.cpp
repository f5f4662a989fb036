/*
 * Brings up the real engine without a window or audible sound, loads the game's scripts and
 * database, builds a level world and runs it frame by frame for tests. The constructor works in a
 * fixed order: engine, game data, world, then the resources asked for. After that step() draws the
 * view, the view's delegate runs one engine frame, and the particle systems are compared with
 * those of the step before. The engine, its world and the default sound output live outside the
 * object, so tearDown() puts them back both on destruction and when construction fails.
 */
#include "tests/support/GameplayHarness.h"

#include <stdexcept>
#include <utility>

#include <BulletDynamics/Dynamics/btDiscreteDynamicsWorld.h>

#include "MetalKit/MetalKit.h"
#include "SPK/Random.h"
#include "SPK/System.h"
#include "engine/controller/EngineController.h"
#include "engine/core/JsonUtils.h"
#include "engine/core/Random.h"
#include "engine/particles/ParticleSystemComponentProcessor.h"
#include "engine/physics/PhysicsComponentProcessor.h"
#include "engine/platform/Platform.h"
#include "engine/render/metal/RenderBackendMetal.h"
#include "engine/resources/ResourceManager.h"
#include "engine/scene/SceneGraphComponentProcessor.h"
#include "engine/script/ScriptManager.h"
#include "fmod/Studio.h"
#include "game/app/GameSounds.h"
#include "game/app/GlobalIds.h"
#include "game/database/CatalogScriptApi.h"
#include "game/database/GameDatabase.h"
#include "game/gameplay/AIComponentProcessor.h"
#include "game/gameplay/GameplayComponents.h"
#include "game/flow/GameRoot.h"
#include "game/mission/LevelEntitiesHelpers.h"
#include "game/visuals/LevelPresentation.h"
#include "sqrat.h"

namespace zorva::test {

namespace {

constexpr const char* kBootScript = "data/script/Boot.nut";
constexpr const char* kPhysicsSettings = "data/configs/physics.json";

// Run is not tried when compiling failed, so the error text belongs to the stage that failed
// first.
void runScript(HSQUIRRELVM vm, const std::string& text, const std::string& name) {
    Sqrat::Script script(vm);
    std::string error;
    if (!script.CompileString(text, error, name) || !script.Run(error)) {
        throw std::runtime_error("GameplayHarness: " + name + ": " + error);
    }
}

std::string readResource(const std::string& path) {
    grelt::ScopedDataSource source = grelt::openScoped(grelt::svc().resourceManager().getFileSystem(), path);
    if (!source) {
        throw std::runtime_error("GameplayHarness: cannot read " + path);
    }
    // The buffer is sized by the reported length, then cut to what read() delivered, so a short
    // read leaves no trailing zero bytes in the script text.
    std::string text(source->getSize(), '\0');
    text.resize(source->read(text.data(), text.size()));
    return text;
}

// The length test must come first: for a text shorter than the suffix the unsigned subtraction
// would wrap around.
bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Group names are compared by position, so the same names in another order do not match, while two
// systems without groups do.
bool sameGroups(const SPK::System& a, const SPK::System& b) {
    if (a.getNbGroups() != b.getNbGroups()) {
        return false;
    }
    for (std::size_t i = 0; i < a.getNbGroups(); ++i) {
        if (a.getGroup(i)->getName() != b.getGroup(i)->getName()) {
            return false;
        }
    }
    return true;
}

} // namespace

// Starts from an empty GameplayPresentation and copies chosen members of the level's. A member not
// copied here keeps its default, so one added to the struct stays off in tests until it is listed.
GameplayPresentation GameplayHarness::defaultPresentation() {
    const GameplayPresentation level = levelPresentation();
    GameplayPresentation presentation;
    presentation.projectileRenderers = level.projectileRenderers;
    presentation.trails = level.trails;
    presentation.sound = level.sound;
    presentation.shotSounds = level.shotSounds;
    presentation.loop = level.loop;
    presentation.effect = level.effect;
    presentation.effectPause = level.effectPause;
    presentation.effectDone = level.effectDone;
    presentation.effectRemove = level.effectRemove;
    presentation.effectLifeTime = level.effectLifeTime;
    presentation.miningDebris = level.miningDebris;
    presentation.quadRays = level.quadRays;
    return presentation;
}

GameplayHarness::GameplayHarness() : GameplayHarness(Options{}) {}

GameplayHarness::GameplayHarness(Options options) : m_options(std::move(options)) {
    try {
        startEngine();
        loadGameData();
        buildWorld();
        load(m_options.resources);
    } catch (...) {
        // The destructor does not run for an object whose constructor threw, so what was already
        // started is undone here.
        tearDown();
        throw;
    }
}

GameplayHarness::~GameplayHarness() { tearDown(); }

void GameplayHarness::tearDown() {
    // The world's processors go while the services they reach still exist,
    // the database (which holds script objects) before the script machine.
    if (m_engineStarted) {
        grelt::svc().destroyWorld();
    }
    // The recorders and the sounds hold subscriptions on m_bus, so they go while the bus is still
    // alive and installed.
    m_recorders.clear();
    m_sounds.reset();
    m_database.reset();
    m_installed.reset();
    if (m_engineStarted) {
        grelt::stopEngine();
        grelt::svc().setTimerClock({});
        m_engineStarted = false;
    }
    // The engine was given a raw pointer to the view, so the view may go only after the engine has
    // stopped.
    m_view.reset();
    if (m_outputChosen) {
        FMOD::System::setDefaultOutput(static_cast<FMOD_OUTPUTTYPE>(m_previousOutput));
        m_outputChosen = false;
    }
}

void GameplayHarness::startEngine() {
    // The default output is set by a static call and outlasts the harness, so the former value is
    // kept for tearDown() to restore. The flag records that there is a value to restore.
    m_previousOutput = static_cast<int>(FMOD::System::getDefaultOutput());
    FMOD::System::setDefaultOutput(FMOD_OUTPUTTYPE_NOSOUND_NRT);
    m_outputChosen = true;
    grelt::platform::setBundleRoot(GRELT_SOURCE_DIR);
    const int width = m_options.viewWidth;
    const int height = m_options.viewHeight;
    m_view = std::make_unique<MTK::View>(MTK::Rect{0, 0, static_cast<double>(width), static_cast<double>(height)},
                                         MTL::CreateSystemDefaultDevice());
    m_view->setDepthStencilPixelFormat(MTL::PixelFormat::Depth32Float);
    m_view->setDrawableSize({static_cast<double>(width), static_cast<double>(height)});
    // Fixed frames make the clock irrelevant, but it must never read the
    // real one: nothing of the run may depend on the machine's speed.
    grelt::svc().setTimerClock([this] { return m_nowMicros; });
    grelt::EngineInitParams params;
    params.windowWidth = width;
    params.windowHeight = height;
    params.nativeView = m_view.get();
    params.physicsConfigPath = kPhysicsSettings;
    if (!grelt::startEngine(params)) {
        throw std::runtime_error("GameplayHarness: the engine did not start: " + grelt::lastStartFailure());
    }
    // Set only after a successful start, so that tearDown() does not destroy a world or stop an
    // engine that never came up.
    m_engineStarted = true;
    grelt::svc().timer().setFixedFrameTime(m_options.frameSeconds);
    grelt::utils::srand(m_options.seed);
    SPK::setGlobalSeed(m_options.seed);
}

void GameplayHarness::loadGameData() {
    HSQUIRRELVM vm = grelt::svc().scriptManager().getVM();
    registerCatalogScriptTypes(vm);
    runScript(vm, readResource(kBootScript), kBootScript);
    if (!m_options.script.empty()) {
        runScript(vm, m_options.script, "harness script");
    }
    m_database = std::make_unique<GameDatabase>();
    // The sink is in place before load(), since the reports to catch are made while loading.
    m_database->setLogSink([this](const std::string& line) { m_databaseReports.push_back(line); });
    m_database->load(vm, grelt::svc().resourceManager().getFileSystem());

    registerNativeTypes(m_nativeTypes);
    // The services hold plain pointers to this harness's members, so m_installed has to be
    // released before those members are destroyed.
    m_services.nativeTypes = &m_nativeTypes;
    m_services.worlds = &m_worlds;
    m_services.eventBus = &m_bus;
    m_services.database = m_database.get();
    m_loaderReportSink.sink = [this](const std::string& line) { m_loaderReports.push_back(line); };
    m_services.loaderReports = &m_loaderReportSink;
    m_services.newEnemyNpcShip = &LevelEntitiesHelpers::newEnemyNpcShip;
    m_installed = std::make_unique<ScopedGameServices>(m_services);
    // Made once the bus is installed: it subscribes at construction.
    m_sounds = std::make_unique<GameSounds>();
    // A failed start shows only as a missing studio system, so this is checked before any bank is
    // loaded.
    if (m_sounds->getStudioSystem() == nullptr) {
        throw std::runtime_error("GameplayHarness: the audio kit did not start");
    }
    m_services.sounds = m_sounds.get();
    m_sounds->loadSceneBanks(LEVEL);
}

// Registration is done once per harness, while makeLevelWorld() runs again for every newWorld().
// Whatever a single world needs therefore belongs there and not here.
void GameplayHarness::buildWorld() {
    grelt::WorldBuiltins& builtins = grelt::WorldBuiltins::global();
    registerGameComponentLoaders(builtins);
    // The loaders go into the engine's table, the processors into this
    // harness's own worlds, as the game's root does.
    registerGameplayComponents(builtins, m_worlds, m_options.presentation);
    registerLevelVisuals(builtins, m_worlds);
    makeLevelWorld();
}

void GameplayHarness::makeLevelWorld() {
    grelt::svc().createWorld();
    addLevelProcessors(world(), grelt::svc().scriptManager().getVM(), m_worlds);
    const glm::vec3& g = m_options.gravity;
    // Gravity is a setting of this world's own physics, so it has to be applied again to every
    // world made.
    world().physics<grelt::PhysicsComponentProcessor>().getPhysicsWorld()->setGravity(btVector3(g.x, g.y, g.z));
}

// The seen systems must be forgotten with the old world, or a new entity equal to an old one could
// pass as already recorded. The frame count, the clock, the recorded events and the known effect
// paths carry on.
void GameplayHarness::newWorld() {
    makeLevelWorld();
    m_seenSystems.clear();
    m_particleEffects.clear();
    m_loaderReports.clear();
}

void GameplayHarness::endWorld() {
    // The last frame may still be drawing from the world's resources.
    if (auto* metal = dynamic_cast<grelt::RenderBackendMetal*>(grelt::svc().renderManager().getBackend())) {
        metal->waitIdle();
    }
    grelt::svc().destroyWorld();
    m_seenSystems.clear();
    m_particleEffects.clear();
    m_loaderReports.clear();
}

// The world is looked up afresh at each call because newWorld() and endWorld() replace or remove
// it. A reference kept across either of them is no longer valid.
grelt::World& GameplayHarness::world() const {
    grelt::World* current = grelt::svc().world();
    if (current == nullptr) {
        throw std::logic_error("GameplayHarness: no world");
    }
    return *current;
}

// The load is started and then flushed, so it is complete on return. The dependencies are then
// checked one by one, which lets the exception name the path that is missing.
void GameplayHarness::load(const std::vector<std::string>& paths) {
    if (paths.empty()) {
        return;
    }
    grelt::ResourceManager& resources = grelt::svc().resourceManager();
    if (!resources.loadPackageAsync(paths) || !resources.flushLoading()) {
        throw std::runtime_error("GameplayHarness: the resources did not load");
    }
    for (const std::string& path : resources.gatherDependencies(paths)) {
        if (!resources.isLoaded(grelt::Id(path))) {
            throw std::runtime_error("GameplayHarness: " + path + " did not load");
        }
        if (endsWith(path, ".vfx")) {
            // Kept for effectNameOf(). Loading a path again adds it a second time, which that
            // method allows for.
            m_effectPaths.push_back(path);
        }
    }
}

void GameplayHarness::place(grelt::Entity entity, const glm::vec3& position, const glm::vec3& rotationDegrees) {
    auto& sceneGraph = world().sceneGraph<grelt::SceneGraphComponentProcessor>();
    sceneGraph.setPosition(entity, position);
    sceneGraph.setOrientation2(entity, rotationDegrees);
}

grelt::Entity GameplayHarness::spawn(const std::string& description, const glm::vec3& position,
                                     const glm::vec3& rotationDegrees) {
    const grelt::Entity entity = world().spawnFromJson(grelt::JsonUtils::fromString(description));
    // An invalid entity is returned unplaced, so the caller has to test it. A valid one is always
    // placed, and the default arguments put it at the origin, whatever position its description
    // gave.
    if (entity.isValid()) {
        place(entity, position, rotationDegrees);
    }
    return entity;
}

grelt::Entity GameplayHarness::spawnFile(const std::string& path, const glm::vec3& position,
                                         const glm::vec3& rotationDegrees) {
    if (!grelt::svc().resourceManager().isLoaded(grelt::Id(path))) {
        load({path});
    }
    const grelt::Entity entity = world().spawnFromFile(path);
    if (entity.isValid()) {
        place(entity, position, rotationDegrees);
    }
    return entity;
}

AIComponentProcessor& GameplayHarness::addAiProcessor(grelt::Entity player) {
    // A second call returns the driver already there and ignores its player argument.
    if (auto* existing = world().findProcessor<AIComponentProcessor>()) {
        return *existing;
    }
    return world().addProcessor(std::make_unique<AIComponentProcessor>(world(), player));
}

void GameplayHarness::step(int frames) {
    // The engine frame runs inside the view's draw callback. The drawer is local to this call, so
    // the delegate is cleared after each frame and the view never keeps a pointer to it.
    struct Drawer : MTK::ViewDelegate {
        void drawInMTKView(MTK::View&) override { grelt::svc().step(); }
        void drawableSizeWillChange(MTK::View&, MTK::Size) override {}
    } drawer;
    for (int i = 0; i < frames; ++i) {
        // The clock moves before the frame is drawn. At 1/30 s the product is cut to 33333
        // microseconds, so the first frame reads 1033333.
        m_nowMicros += static_cast<std::int64_t>(m_options.frameSeconds * 1e6f);
        m_view->setDelegate(&drawer);
        m_view->draw();
        m_view->setDelegate(nullptr);
        // Counted before collecting, so effects seen after the first frame carry frame 1.
        ++m_frame;
        collectParticleEffects();
    }
}

std::vector<std::uint8_t> GameplayHarness::screenshot() const {
    std::vector<std::uint8_t> pixels;
    // The last frame may still be on its way to the drawable.
    if (auto* metal = dynamic_cast<grelt::RenderBackendMetal*>(grelt::svc().renderManager().getBackend())) {
        metal->waitIdle();
    }
    MTL::TexturePtr texture = m_view ? m_view->lastPresentedTexture() : MTL::TexturePtr();
    if (!texture) {
        return pixels;
    }
    const auto width = static_cast<std::size_t>(m_options.viewWidth);
    const auto height = static_cast<std::size_t>(m_options.viewHeight);
    // Four bytes a pixel: the default 32 x 24 view gives rows of 128 bytes and 3072 bytes in all.
    pixels.resize(width * height * 4);
    texture->getBytes(pixels.data(), width * 4, MTL::Region::Make2D(0, 0, width, height), 0);
    // The drawable is BGRA.
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        // Swapping the first and third bytes turns BGRA into RGBA; green and alpha are already in
        // place.
        std::swap(pixels[i], pixels[i + 2]);
    }
    return pixels;
}

glm::vec3 GameplayHarness::position(grelt::Entity entity) const {
    return world().sceneGraph<grelt::SceneGraphComponentProcessor>().getWorldPosition(entity);
}

// An unknown event and a failed query both give 0, so a misspelled path looks the same as a sound
// that was never made.
int GameplayHarness::soundCount(const std::string& eventPath) const {
    FMOD::Studio::EventDescription* description = GameSounds::getEventDescription(eventPath);
    int count = 0;
    if (description == nullptr || description->getInstanceCount(&count) != FMOD_OK) {
        return 0;
    }
    return count;
}

// Records an effect when an entity has a system it did not have after the previous step. An entity
// with one system in frames 1 to 3 and another from frame 4 gives two records, for frames 1 and 4.
// A system that comes and goes within one frame is not seen.
void GameplayHarness::collectParticleEffects() {
    const auto& store = world().vfx<grelt::ParticleSystemComponentProcessor>().store();
    std::unordered_map<grelt::Entity, const void*> seen;
    for (std::size_t i = 0; i < store.size(); ++i) {
        const grelt::Entity entity = store.entities()[i];
        const SPK::System* system = store.records()[i].system.get();
        seen.emplace(entity, system);
        auto before = m_seenSystems.find(entity);
        if (before != m_seenSystems.end() && before->second == system) {
            continue;
        }
        m_particleEffects.push_back(ParticleEffect{m_frame, entity, position(entity), effectNameOf(system)});
    }
    // The map is replaced, not merged, so entities that lost their system drop out and are
    // recorded again if they get one later.
    m_seenSystems = std::move(seen);
}

// The running system is a copy, so its address says nothing about its file and the group names are
// compared instead. The pointer must be to an SPK::System, since the cast does not check it.
std::string GameplayHarness::effectNameOf(const void* system) const {
    const auto& seen = *static_cast<const SPK::System*>(system);
    const grelt::ResourceManager& resources = grelt::svc().resourceManager();
    std::string name;
    for (const std::string& path : m_effectPaths) {
        const auto* loaded = static_cast<const SPK::Ref<SPK::System>*>(resources.getResource(grelt::Id(path)));
        // The last condition skips a repeat of the path already found, so a file listed twice does
        // not count as two candidates.
        if (loaded == nullptr || !*loaded || !sameGroups(**loaded, seen) || path == name) {
            continue;
        }
        // A second, different file matches as well, so the name is ambiguous and is left empty
        // rather than guessed.
        if (!name.empty()) {
            return std::string();
        }
        name = path;
    }
    return name;
}

} // namespace zorva::test
