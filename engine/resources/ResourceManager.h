#pragma once

#include "engine/core/Allocator.h"
#include "engine/core/Id.h"
#include "engine/core/NonCopyable.h"
#include "engine/core/ThreadPool.h"
#include "engine/resources/IResourceHolder.h"
#include "engine/resources/ResourceFileSystem.h"
#include "engine/resources/ResourceHolderFactory.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace grelt {

// Loads packages of resources: the calling (main) thread finds every path and
// its dependencies, loader threads decode the files, and poll() on the main
// thread creates each decoded resource once all its dependencies are loaded.
// Resources are keyed by the Id of their path and counted per load.
//
// Only one package loads at a time. A load asked for while another is in
// flight is refused: loadPackageAsync returns false and logs why; nothing is
// queued. Unloading names the same list as a load and releases exactly the
// references that load took, so unloading a refused (or never made) load
// releases nothing.
//
// Every public operation belongs to the main thread except getFileSystem,
// getResource, getHolder and useLowQualityTextures, which loader threads may
// call too.
class ResourceManager : public NonCopyable {
public:
    using LogSink = std::function<void(const std::string& message)>;

    // One loader thread on a device with fewer than two hardware threads or
    // of the low-end class, else two. Holds ".entity" and ".world" files
    // with EntityHolder from the start.
    ResourceManager();
    // Releases what is left without destroyResource: owners unload their
    // packages before the engine stops.
    ~ResourceManager();

    // Installs a DefaultFileSystem over the bundle.
    void initialize();
    // Stops the loader threads (tasks not started are dropped) and drops the
    // file system.
    void shutdown();

    // The manager that JsonUtils::fromFile(path) and entity lookups read
    // through; the engine installs its one manager at start. Null clears.
    static void install(ResourceManager* manager);
    static ResourceManager* installed();

    // Refused (false, logged) while a load is in flight: loader threads may
    // be reading through the old one.
    bool setFileSystem(std::unique_ptr<ResourceFileSystem> fileSystem);
    // Before initialize, a file system that finds nothing.
    ResourceFileSystem& getFileSystem() const;

    ResourceHolderFactory& holders() { return m_holders; }
    std::shared_ptr<IResourceHolder> createResourceHolder(const std::string& path) const;

    void setLoaderThreadCount(std::size_t count);
    // How the loader threads are started (test seam; default std::thread).
    // A thread that cannot start leaves fewer of them; with none, the main
    // thread decodes the files as it polls or flushes.
    void setLoaderThreadSpawn(ThreadPool::Spawn spawn) { m_spawn = std::move(spawn); }
    std::size_t getLoaderThreadCount() const { return m_loaderThreads; }
    void setUseLowQualityTextures(bool use) { m_lowQuality.store(use, std::memory_order_relaxed); }
    bool useLowQualityTextures() const { return m_lowQuality.load(std::memory_order_relaxed); }

    // Starts loading the paths and their dependencies. False (and a log
    // line) when a load is still in flight; true otherwise, also for an
    // empty list, which does nothing.
    bool loadPackageAsync(const std::vector<std::string>& paths);
    // Creates every decoded resource whose dependencies are loaded; drops
    // the ones that can never be created; ends the job once it is idle.
    void poll();
    bool isLoading() const;
    // Waits, polling, until the load has ended. Sleeps between the loader
    // threads' results instead of spinning. False (logged) while suspended
    // with work left, since nothing could then finish.
    bool flushLoading();
    // Waits for the load in flight, then releases the references of the
    // oldest load of the same list. False (logged) when no such load exists:
    // then nothing is released.
    bool unloadPackage(const std::vector<std::string>& paths);

    // The holder's current resource, or null without an entry.
    void* getResource(Id id) const;
    std::shared_ptr<IResourceHolder> getHolder(Id id) const;
    // Test and tooling views of the table.
    std::int32_t getReferenceCount(Id id) const;
    bool isLoaded(Id id) const;
    std::size_t getResourceCount() const;
    // How often poll ran, and how often flushLoading went to sleep waiting
    // for a loader thread: a flush that only polls would show many polls
    // and no sleeps.
    std::uint64_t getPollCount() const { return m_polls.load(std::memory_order_relaxed); }
    std::uint64_t getFlushWaitCount() const { return m_flushWaits.load(std::memory_order_relaxed); }

    // Whether a file failed to load for want of memory since the last call:
    // the scene that asked for it is missing what it needs.
    bool takeOutOfMemory();

    // The loader threads finish their current task and stop; queued work
    // stays queued. Nothing without a job.
    void suspend();
    void resume();
    bool isSuspended() const;

    // A file the most recent accepted load did not load: its path, why, and
    // the file that listed it as a dependency (empty for a path of the load's
    // own list). "A mesh is missing" means an enemy nobody can hit, so the
    // scenes that need every file ask.
    struct LoadFailure {
        std::string path;
        std::string reason;
        std::string neededBy;
        bool operator==(const LoadFailure&) const = default;
    };
    // What the most recent accepted load could not load, by path: files
    // missing when the load was gathered, and those whose decode or creation
    // failed. Kept until the next load is accepted.
    std::vector<LoadFailure> loadFailures() const;

    // Where refusals and dropped resources are reported; stderr by default.
    void setLogSink(LogSink sink);
    // One line through that sink; readers of package manifests report
    // through it too.
    void log(const std::string& message) const;

    // Depth-first flat list of the paths and their dependencies, duplicates
    // kept; paths with no holder, no file, or leaving the data tree are left
    // out, and a dependency that leads back to a path being gathered is cut.
    std::vector<std::string> gatherDependencies(const std::vector<std::string>& paths);

private:
    struct Entry {
        std::shared_ptr<IResourceHolder> holder;
        std::int32_t count = 0;
        bool loaded = false;
    };
    // One accepted load: its list and the references it actually holds.
    struct LoadRecord {
        std::vector<std::string> paths;
        std::unordered_map<Id, std::int32_t> references;
    };
    struct LoadingJob;
    struct Gathering;

    void gather(const std::vector<std::string>& paths, Gathering& gathering);
    void runLoaderTask(LoadingJob& job, const std::string& path, std::int32_t occurrences,
                       std::shared_ptr<IResourceHolder> holder);
    // What a loader task that threw had claimed is given up, and the job
    // told it is done.
    void loaderTaskFailed(LoadingJob& job, const std::string& path, const IResourceHolder* holder,
                          std::exception_ptr failure);
    // Takes out of the job's decoded set what can be created now (or, when
    // only a dependency cycle is left, one resource of it).
    std::vector<std::pair<Id, std::shared_ptr<IResourceHolder>>> takeReadyLocked(LoadingJob& job);
    // Creates and cleans up one taken holder, then records the outcome.
    void createDecoded(Id id, std::shared_ptr<IResourceHolder> holder);
    bool jobBusyLocked() const;
    // Erases an entry of the job in flight and forgets the references the
    // current load recorded for it.
    void eraseFailedLocked(Id id);
    void releaseLocked(Id id, std::int32_t count);
    // Notes a failed file of the load in flight, once, with a log line when
    // `logged`.
    // A task of the job has ended, however it ended: it is counted out and
    // whoever waits on the job hears of it.
    void taskEndedLocked(LoadingJob& job, Id id);
    void recordFailureLocked(const std::string& path, const std::string& reason, bool logged = true);
    void endJob();

    mutable std::recursive_mutex m_lock;
    // Tells flushLoading that a loader task has recorded its result.
    mutable std::condition_variable_any m_taskDone;
    std::uint64_t m_tasksDone = 0;
    std::atomic<std::uint64_t> m_polls{0};
    std::atomic<std::uint64_t> m_flushWaits{0};

    std::unique_ptr<Allocator> m_ownAllocator;
    Allocator* m_allocator;
    std::unique_ptr<ResourceFileSystem> m_fileSystem;
    std::unique_ptr<LoadingJob> m_job;
    std::unordered_map<Id, Entry> m_table;
    std::list<LoadRecord> m_loads;
    // The record of the load in flight, inside m_loads; null without a job.
    LoadRecord* m_current = nullptr;
    ResourceHolderFactory m_holders;
    std::size_t m_loaderThreads;
    ThreadPool::Spawn m_spawn;
    std::atomic<bool> m_lowQuality{false};
    std::atomic<bool> m_outOfMemory{false};
    LogSink m_log;
    // The most recent accepted load's failures by path, and which file
    // listed each path first (gathered with the load).
    std::map<std::string, LoadFailure> m_failures;
    std::unordered_map<std::string, std::string> m_listedBy;
};

} // namespace grelt
