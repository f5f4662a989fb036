#include "engine/resources/ResourceManager.h"

#include "ProbeHolder.h"
#include "engine/platform/Platform.h"
#include "engine/resources/JsonFileReader.h"
#include "engine/resources/MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <new>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>

namespace grelt {
namespace {

using testing::ProbeHolder;
using testing::ProbeRecord;

class ResourceManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        record->manager = &manager;
        auto fileSystem = std::make_unique<MemoryFileSystem>();
        files = fileSystem.get();
        ASSERT_TRUE(manager.setFileSystem(std::move(fileSystem)));
        manager.holders().registerSuffix(".probe", [r = record] { return std::make_shared<ProbeHolder>(r); });
        manager.setLogSink([this](const std::string& message) { messages.push_back(message); });
    }
    void TearDown() override { manager.shutdown(); }

    // A probe file named after its path's stem: "data/x/tex.probe" is "tex".
    void probe(const std::string& name, const std::string& extra = "") {
        files->write("data/" + name + ".probe",
                     "{\"name\": \"" + name + "\"" + (extra.empty() ? "" : ", " + extra) + "}");
    }
    static std::string path(const std::string& name) { return "data/" + name + ".probe"; }
    bool loaded(const std::string& name) const { return manager.isLoaded(Id(path(name))); }
    std::int32_t count(const std::string& name) const { return manager.getReferenceCount(Id(path(name))); }
    bool logged(const std::string& fragment) const {
        for (const std::string& message : messages) {
            if (message.find(fragment) != std::string::npos) {
                return true;
            }
        }
        return false;
    }

    std::shared_ptr<ProbeRecord> record = std::make_shared<ProbeRecord>();
    ResourceManager manager;
    MemoryFileSystem* files = nullptr;
    std::vector<std::string> messages;
};

class ResourceManagerThreadsTest : public ResourceManagerTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ResourceManagerThreadsTest, DecodesOnLoaderThreadsAndCreatesOnTheMainThreadAfterDependencies) {
    manager.setLoaderThreadCount(GetParam());
    probe("tex_a");
    probe("tex_b");
    probe("program", R"("deps": ["data/tex_b.probe"])");
    probe("library", R"("deps": ["data/tex_a.probe", "data/tex_b.probe", "data/program.probe"])");
    probe("other");

    ASSERT_TRUE(manager.loadPackageAsync({path("library"), path("other")}));
    EXPECT_TRUE(manager.isLoading());
    ASSERT_TRUE(manager.flushLoading());
    EXPECT_FALSE(manager.isLoading());

    const std::thread::id mainThread = std::this_thread::get_id();
    std::set<std::thread::id> loaders;
    for (const char* name : {"tex_a", "tex_b", "program", "library", "other"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(loaded(name));
        EXPECT_NE(record->decodeThread.at(name), mainThread);
        EXPECT_EQ(record->createThread.at(name), mainThread);
        EXPECT_TRUE(record->missingAtCreate.at(name).empty());
        loaders.insert(record->decodeThread.at(name));
    }
    EXPECT_LE(loaders.size(), GetParam());
    EXPECT_LT(record->indexOf("tex_b"), record->indexOf("program"));
    EXPECT_LT(record->indexOf("program"), record->indexOf("library"));
    EXPECT_LT(record->indexOf("tex_a"), record->indexOf("library"));
    // tex_b is listed twice (by the program and by the library).
    EXPECT_EQ(count("tex_b"), 2);
    EXPECT_EQ(count("library"), 1);
}

INSTANTIATE_TEST_SUITE_P(LoaderThreads, ResourceManagerThreadsTest, ::testing::Values(1u, 2u));

TEST_F(ResourceManagerTest, LoadingTwiceAndUnloadingOnceKeepsTheResourcesUntilTheSecondUnload) {
    probe("tex");
    probe("mesh", R"("deps": ["data/tex.probe"])");
    const std::vector<std::string> package{path("mesh")};
    ASSERT_TRUE(manager.loadPackageAsync(package));
    ASSERT_TRUE(manager.flushLoading());
    ASSERT_TRUE(manager.loadPackageAsync(package));
    ASSERT_TRUE(manager.flushLoading());
    EXPECT_EQ(count("mesh"), 2);
    // The second load decoded nothing again.
    EXPECT_EQ(record->created.size(), 2u);

    ASSERT_TRUE(manager.unloadPackage(package));
    EXPECT_TRUE(loaded("mesh"));
    EXPECT_TRUE(loaded("tex"));
    EXPECT_NE(manager.getResource(Id(path("mesh"))), nullptr);
    EXPECT_TRUE(record->destroyed.empty());

    ASSERT_TRUE(manager.unloadPackage(package));
    EXPECT_FALSE(loaded("mesh"));
    EXPECT_EQ(manager.getResource(Id(path("mesh"))), nullptr);
    EXPECT_EQ(manager.getResourceCount(), 0u);
    EXPECT_EQ(record->destroyed.size(), 2u);
    // Nothing is left to release.
    EXPECT_FALSE(manager.unloadPackage(package));
}

TEST_F(ResourceManagerTest, AResourceSharedByTwoPackagesStaysUntilBothAreUnloaded) {
    probe("shared");
    probe("a", R"("deps": ["data/shared.probe"])");
    probe("b", R"("deps": ["data/shared.probe"])");
    ASSERT_TRUE(manager.loadPackageAsync({path("a")}));
    ASSERT_TRUE(manager.flushLoading());
    ASSERT_TRUE(manager.loadPackageAsync({path("b")}));
    ASSERT_TRUE(manager.flushLoading());
    ASSERT_TRUE(manager.unloadPackage({path("a")}));
    EXPECT_FALSE(loaded("a"));
    EXPECT_TRUE(loaded("shared"));
    EXPECT_EQ(count("shared"), 1);
    ASSERT_TRUE(manager.unloadPackage({path("b")}));
    EXPECT_EQ(manager.getResourceCount(), 0u);
}

TEST_F(ResourceManagerTest, APathListedTwiceIsCountedTwiceAndReleasedByOneUnload) {
    probe("tex");
    const std::vector<std::string> package{path("tex"), path("tex")};
    ASSERT_TRUE(manager.loadPackageAsync(package));
    ASSERT_TRUE(manager.flushLoading());
    EXPECT_EQ(count("tex"), 2);
    ASSERT_TRUE(manager.unloadPackage(package));
    EXPECT_FALSE(loaded("tex"));
}

// A damaged or hostile listing may name one file a million times: every
// occurrence still counts, but the file is read once while gathering and
// once more to decode, and a refused path is reported once.
TEST_F(ResourceManagerTest, AListingThatRepeatsPathsReadsEachFileOnceAndCountsEveryOccurrence) {
    probe("shared");
    probe("material", R"("deps": ["data/shared.probe", "data/shared.probe"])");
    std::vector<std::string> package;
    for (int i = 0; i < 2000; ++i) {
        package.push_back(path("material"));
        package.push_back(path("gone"));
        package.push_back("../outside.probe");
    }
    ASSERT_TRUE(manager.loadPackageAsync(package));
    ASSERT_TRUE(manager.flushLoading());
    EXPECT_EQ(count("material"), 2000);
    EXPECT_EQ(count("shared"), 4000);
    // Material and shared, once to gather and once to decode.
    EXPECT_EQ(files->getOpenedTotal(), 4u);
    EXPECT_EQ(std::count_if(messages.begin(), messages.end(),
                            [](const std::string& m) { return m.find("outside.probe") != std::string::npos; }),
              1);
    ASSERT_TRUE(manager.unloadPackage(package));
    EXPECT_EQ(manager.getResourceCount(), 0u);
}

TEST_F(ResourceManagerTest, RepeatedPathsInCyclesGatherAsIfEachWereFollowedAgain) {
    // Reached inside the cycle first, then listed on its own: at the top it
    // is followed again from itself.
    probe("ping", R"("deps": ["data/pong.probe"])");
    probe("pong", R"("deps": ["data/ping.probe", "data/leaf.probe"])");
    probe("leaf");
    const std::vector<std::string> flat =
        manager.gatherDependencies({path("ping"), path("pong"), path("ping"), path("pong")});
    const std::vector<std::string> expected{path("ping"), path("pong"), path("leaf"),   // ping > pong > (ping cut), leaf
                                            path("pong"), path("ping"), path("leaf"),   // pong > ping > (pong cut), leaf
                                            path("ping"), path("pong"), path("leaf"),
                                            path("pong"), path("ping"), path("leaf")};
    EXPECT_EQ(flat, expected);
}

// A dependency that never loads must not hold the job: the dependent is
// created without it and the load ends.
TEST_F(ResourceManagerTest, ADependencyThatNeverLoadsEndsTheJob) {
    struct Case {
        const char* label;
        std::string dependency;
        const char* file;  // null: no file
        // Why the load says it failed; null: no file of a kind it loads.
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"missing file", "data/gone.probe", nullptr, "the file is missing"},
        {"no holder for the suffix", "data/notes.txt", "{}", nullptr},
        {"decode fails", "data/broken.probe", R"({"name": "broken", "decode": "fail"})", "the file does not decode"},
        {"decode throws", "data/thrower.probe", R"({"name": "thrower", "decode": "throw"})", "probe decode throws"},
        {"creation fails", "data/uncreatable.probe", R"({"name": "uncreatable", "create": "fail"})",
         "it cannot be created"},
        {"leaves the data tree", "../outside.probe", R"({"name": "outside"})", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.file != nullptr) {
            files->write(c.dependency, c.file);
        }
        const std::string user = std::string("user_") + std::to_string(&c - cases.data());
        probe(user, "\"deps\": [\"" + c.dependency + "\"]");
        ASSERT_TRUE(manager.loadPackageAsync({path(user)}));
        ASSERT_TRUE(manager.flushLoading());
        EXPECT_FALSE(manager.isLoading());
        EXPECT_TRUE(loaded(user));
        EXPECT_FALSE(manager.isLoaded(Id(c.dependency)));
        EXPECT_EQ(manager.getResource(Id(c.dependency)), nullptr);
        EXPECT_EQ(record->missingAtCreate.at(user), std::vector<std::string>{c.dependency});
        // Each load names only its own failures, with the file that needed
        // the one that failed.
        std::vector<ResourceManager::LoadFailure> failures;
        if (c.reason != nullptr) failures.push_back({c.dependency, c.reason, path(user)});
        EXPECT_EQ(manager.loadFailures(), failures);
    }
    EXPECT_TRUE(logged("not loaded"));
    EXPECT_TRUE(logged("not a path inside the data tree"));
}

TEST_F(ResourceManagerTest, ADependencyCycleEndsTheJobWithEveryMemberCreated) {
    probe("ping", R"("deps": ["data/pong.probe"])");
    probe("pong", R"("deps": ["data/ping.probe"])");
    probe("self", R"("deps": ["data/self.probe"])");
    probe("after", R"("deps": ["data/ping.probe"])");
    ASSERT_TRUE(manager.loadPackageAsync({path("ping"), path("pong"), path("self"), path("after")}));
    ASSERT_TRUE(manager.flushLoading());
    EXPECT_FALSE(manager.isLoading());
    for (const char* name : {"ping", "pong", "self", "after"}) {
        EXPECT_TRUE(loaded(name)) << name;
    }
    EXPECT_LT(record->indexOf("ping"), record->indexOf("after"));
    EXPECT_TRUE(logged("dependency cycle"));
}

TEST_F(ResourceManagerTest, ALoadWhileAnotherIsInFlightIsRefusedAndItsUnloadReleasesNothing) {
    probe("shared");
    probe("slow", R"("wait": "gate")");
    probe("extra", R"("deps": ["data/shared.probe"])");
    const std::vector<std::string> first{path("slow"), path("shared")};
    const std::vector<std::string> second{path("extra"), path("shared")};

    ASSERT_TRUE(manager.loadPackageAsync(first));
    record->waitEntered("slow");
    EXPECT_FALSE(manager.loadPackageAsync(second));
    EXPECT_TRUE(logged("refused"));
    record->release();
    ASSERT_TRUE(manager.flushLoading());
    EXPECT_FALSE(loaded("extra"));
    EXPECT_EQ(count("shared"), 1);

    EXPECT_FALSE(manager.unloadPackage(second));
    EXPECT_TRUE(logged("released nothing"));
    EXPECT_TRUE(loaded("shared"));
    EXPECT_EQ(count("shared"), 1);

    // Once the first has ended, the same request is carried out.
    ASSERT_TRUE(manager.loadPackageAsync(second));
    ASSERT_TRUE(manager.flushLoading());
    EXPECT_TRUE(loaded("extra"));
    // Listed by the package and again as the dependency of "extra".
    EXPECT_EQ(count("shared"), 3);
}

TEST_F(ResourceManagerTest, LoaderThreadsKeepDecodingWhileTheCallerCreates) {
    // One loader thread: "second" starts decoding only after that thread has
    // recorded "first", and "first" is created on the calling thread, which
    // waits for "second" to start. Creating while holding up the loader
    // threads would stall here until the probe gives up.
    manager.setLoaderThreadCount(1);
    probe("first", R"("createAfter": "second")");
    probe("second");
    ASSERT_TRUE(manager.loadPackageAsync({path("first"), path("second")}));
    ASSERT_TRUE(manager.flushLoading());
    EXPECT_TRUE(loaded("first"));
    EXPECT_TRUE(loaded("second"));
    EXPECT_TRUE(record->gaveUp.empty()) << "the loader thread waited for the creation to end";
}

TEST_F(ResourceManagerTest, FlushSleepsWhileTheLoaderThreadsWork) {
    probe("slow", R"("wait": "gate")");
    ASSERT_TRUE(manager.loadPackageAsync({path("slow")}));
    record->waitEntered("slow");
    bool flushed = false;
    std::thread flusher([&] { flushed = manager.flushLoading(); });
    // A flush that kept polling would pass this bound long before it slept.
    while (manager.getFlushWaitCount() == 0 && manager.getPollCount() < 100000) {
        std::this_thread::yield();
    }
    EXPECT_EQ(manager.getFlushWaitCount(), 1u);
    EXPECT_LE(manager.getPollCount(), 2u);
    record->release();
    flusher.join();
    EXPECT_TRUE(flushed);
    EXPECT_TRUE(loaded("slow"));
    EXPECT_LE(manager.getPollCount(), 4u);
}

TEST_F(ResourceManagerTest, SuspendKeepsQueuedWorkUntilResume) {
    manager.suspend();  // no job: nothing happens
    EXPECT_FALSE(manager.isSuspended());

    manager.setLoaderThreadCount(1);
    probe("first", R"("wait": "suspend")");
    probe("second");
    ASSERT_TRUE(manager.loadPackageAsync({path("first"), path("second")}));
    record->waitEntered("first");
    manager.suspend();
    EXPECT_TRUE(manager.isSuspended());
    EXPECT_TRUE(manager.isLoading());
    EXPECT_FALSE(manager.flushLoading());
    EXPECT_EQ(record->decodeThread.count("second"), 0u);
    EXPECT_TRUE(manager.isLoading());

    manager.resume();
    ASSERT_TRUE(manager.flushLoading());
    EXPECT_TRUE(loaded("first"));
    EXPECT_TRUE(loaded("second"));
}

// The files of a MemoryFileSystem, except that opening one path a second
// time (the loader's open, after the gathering's) runs out of memory.
class OutOfMemoryOnReopen final : public ResourceFileSystem {
public:
    explicit OutOfMemoryOnReopen(std::string failing) : m_failing(std::move(failing)) {}
    MemoryFileSystem& files() { return m_files; }
    ResourceDataSource* open(std::string_view path) override {
        if (path == m_failing && m_opens.fetch_add(1) >= 1) throw std::bad_alloc();
        return m_files.open(path);
    }
    void close(ResourceDataSource* source) override { m_files.close(source); }

private:
    MemoryFileSystem m_files;
    std::string m_failing;
    std::atomic<int> m_opens{0};
};

// A loader that runs out of memory, in the decode or anywhere else in its
// task, fails that one file: the job still ends (a flush never waits for
// ever on it), the other files load, the failure says why, and the manager
// tells once that memory ran out. The next package loads as usual.
TEST_F(ResourceManagerTest, ALoaderThatRunsOutOfMemoryFailsItsFileAndTheJobEnds) {
    struct Case {
        const char* label;
        bool inDecode;
    };
    for (const Case& c : {Case{"in the decode", true}, Case{"outside the decode", false}}) {
        SCOPED_TRACE(c.label);
        // In the decode the file opens as often as asked: the probe's decode
        // is what runs out.
        auto fileSystem = std::make_unique<OutOfMemoryOnReopen>(c.inDecode ? std::string() : path("victim"));
        files = &fileSystem->files();
        ASSERT_TRUE(manager.setFileSystem(std::move(fileSystem)));
        probe("victim", c.inDecode ? R"("decode": "out of memory")" : "");
        probe("bystander");
        ASSERT_TRUE(manager.loadPackageAsync({path("victim"), path("bystander")}));
        ASSERT_TRUE(manager.flushLoading());
        EXPECT_FALSE(manager.isLoading());
        EXPECT_FALSE(loaded("victim"));
        EXPECT_EQ(count("victim"), 0);
        EXPECT_TRUE(loaded("bystander"));
        EXPECT_EQ(manager.loadFailures(),
                  (std::vector<ResourceManager::LoadFailure>{{path("victim"), "out of memory", ""}}));
        EXPECT_TRUE(manager.takeOutOfMemory());
        EXPECT_FALSE(manager.takeOutOfMemory()) << "told once";
        probe("next");
        ASSERT_TRUE(manager.loadPackageAsync({path("next")}));
        ASSERT_TRUE(manager.flushLoading());
        EXPECT_TRUE(loaded("next"));
        ASSERT_TRUE(manager.unloadPackage({path("victim"), path("bystander")}));
        ASSERT_TRUE(manager.unloadPackage({path("next")}));
    }
}

// Loader threads the system will not start: the main thread decodes the
// files itself, a flush and a poll alike, and every resource loads.
TEST_F(ResourceManagerTest, WithoutLoaderThreadsTheMainThreadDecodes) {
    manager.setLoaderThreadSpawn([](std::function<void()>) -> std::thread {
        throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
    });
    probe("leaf");
    probe("root", R"("deps": ["data/leaf.probe"])");
    ASSERT_TRUE(manager.loadPackageAsync({path("root")}));
    ASSERT_TRUE(manager.flushLoading());
    EXPECT_TRUE(loaded("root"));
    EXPECT_TRUE(loaded("leaf"));
    EXPECT_EQ(record->decodeThread.at("leaf"), std::this_thread::get_id());

    probe("polled");
    ASSERT_TRUE(manager.loadPackageAsync({path("polled")}));
    for (int polls = 0; polls < 10 && manager.isLoading(); ++polls) manager.poll();
    EXPECT_FALSE(manager.isLoading());
    EXPECT_TRUE(loaded("polled"));
    EXPECT_EQ(record->decodeThread.at("polled"), std::this_thread::get_id());
}

TEST_F(ResourceManagerTest, SkippedPathsAndEmptyListsLoadNothing) {
    probe("kept");
    EXPECT_TRUE(manager.loadPackageAsync({}));
    EXPECT_FALSE(manager.isLoading());
    ASSERT_TRUE(manager.loadPackageAsync({"data/kept.PROBE", "data/none.probe", path("kept"), "/abs/x.probe"}));
    ASSERT_TRUE(manager.flushLoading());
    EXPECT_EQ(manager.getResourceCount(), 1u);
    EXPECT_TRUE(loaded("kept"));
}

TEST_F(ResourceManagerTest, TheFileSystemIsNotReplacedDuringALoad) {
    probe("slow", R"("wait": "gate")");
    ASSERT_TRUE(manager.loadPackageAsync({path("slow")}));
    record->waitEntered("slow");
    EXPECT_FALSE(manager.setFileSystem(std::make_unique<MemoryFileSystem>()));
    EXPECT_EQ(&manager.getFileSystem(), files);
    record->release();
    ASSERT_TRUE(manager.flushLoading());
    EXPECT_TRUE(manager.setFileSystem(std::make_unique<MemoryFileSystem>()));
    EXPECT_NE(&manager.getFileSystem(), files);
}

TEST_F(ResourceManagerTest, OneArgumentJsonReadsGoThroughTheInstalledManager) {
    files->write("data/config.json", R"({"answer": 42})");
    EXPECT_TRUE(JsonUtils::fromFile("data/config.json").isNull());
    ResourceManager::install(&manager);
    EXPECT_EQ(JsonUtils::fromFile("data/config.json")["answer"].asInt(), 42);
    EXPECT_TRUE(JsonUtils::fromFile("data/absent.json").isNull());
    ResourceManager::install(nullptr);
}

TEST(ResourceManagerDevice, LowEndDevicesGetOneLoaderThread) {
    platform::setDeviceModel(std::string("iPhone6,2"));
    EXPECT_EQ(ResourceManager().getLoaderThreadCount(), 1u);
    platform::setDeviceModel(std::nullopt);
    EXPECT_EQ(ResourceManager().getLoaderThreadCount(), platform::getHardwareThreads() < 2 ? 1u : 2u);
}

} // namespace
} // namespace grelt
