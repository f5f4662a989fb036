#include "engine/resources/ResourceManager.h"

#include "engine/core/FileSystemHelpers.h"
#include "engine/core/ThreadPool.h"
#include "engine/platform/Platform.h"
#include "engine/resources/DefaultFileSystem.h"
#include "engine/resources/EntityHolder.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <string_view>

namespace grelt {

namespace {

std::atomic<ResourceManager*> g_installed{nullptr};

// What a manager reads through before it has a file system.
class EmptyFileSystem final : public ResourceFileSystem {
public:
    ResourceDataSource* open(std::string_view) override { return nullptr; }
    void close(ResourceDataSource*) override {}
};

EmptyFileSystem& emptyFileSystem() {
    static EmptyFileSystem fileSystem;
    return fileSystem;
}


} // namespace

// Members are destroyed in reverse order: the pool goes first, so its
// threads are joined before the tables they write to.
struct ResourceManager::LoadingJob {
    LoadingJob(std::size_t threads, ThreadPool::Spawn spawn) : pool(threads, std::move(spawn)) {}

    // Guarded by the manager's lock from the first enqueue on.
    std::unordered_map<Id, std::shared_ptr<IResourceHolder>> decoded;
    std::unordered_map<Id, std::int32_t> pendingTasks;
    std::int64_t outstanding = 0;
    // Written while gathering, before any task runs; read by poll.
    std::unordered_map<Id, std::unordered_set<std::string>> dependencies;
    // The path of every Id the job loads.
    std::unordered_map<Id, std::string> paths;
    ThreadPool pool;
};

ResourceManager::ResourceManager()
    : m_allocator(getGlobalAllocator()),
      m_loaderThreads(platform::getHardwareThreads() < 2 || platform::isLowEndDevice() ? 1 : 2) {
    if (m_allocator == nullptr) {
        // Tools and tests that run without the engine's global allocator.
        m_ownAllocator = std::make_unique<MallocAllocator>();
        m_allocator = m_ownAllocator.get();
    }
    m_holders.registerSuffix(".entity", [] { return std::make_shared<EntityHolder>(); });
    m_holders.registerSuffix(".world", [] { return std::make_shared<EntityHolder>(); });
}

ResourceManager::~ResourceManager() {
    ResourceManager* self = this;
    g_installed.compare_exchange_strong(self, nullptr);
    shutdown();
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_table.clear();
}

void ResourceManager::initialize() {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_fileSystem = std::make_unique<DefaultFileSystem>(m_allocator);
}

void ResourceManager::shutdown() {
    if (m_job) {
        // Running tasks take the lock to record their result, so they are
        // let finish before the lock is taken here.
        m_job->pool.suspend();
    }
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_job) {
        for (auto& [id, holder] : m_job->decoded) {
            holder->decodeCleanup(*m_allocator);
            eraseFailedLocked(id);
        }
        m_job->decoded.clear();
        // Entries whose tasks never ran would otherwise stay claimed.
        for (auto it = m_table.begin(); it != m_table.end();) {
            it = it->second.loaded ? std::next(it) : m_table.erase(it);
        }
        m_job.reset();
        m_current = nullptr;
    }
    m_fileSystem.reset();
}

void ResourceManager::install(ResourceManager* manager) { g_installed.store(manager, std::memory_order_release); }

ResourceManager* ResourceManager::installed() { return g_installed.load(std::memory_order_acquire); }

bool ResourceManager::setFileSystem(std::unique_ptr<ResourceFileSystem> fileSystem) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (jobBusyLocked()) {
        log("file system not replaced: a package is loading through it");
        return false;
    }
    m_fileSystem = std::move(fileSystem);
    return true;
}

ResourceFileSystem& ResourceManager::getFileSystem() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_fileSystem) {
        return *m_fileSystem;
    }
    return emptyFileSystem();
}

std::shared_ptr<IResourceHolder> ResourceManager::createResourceHolder(const std::string& path) const {
    return m_holders.create(path);
}

void ResourceManager::setLoaderThreadCount(std::size_t count) { m_loaderThreads = std::max<std::size_t>(count, 1); }

void ResourceManager::setLogSink(LogSink sink) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_log = std::move(sink);
}

void ResourceManager::log(const std::string& message) const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_log) {
        m_log(message);
    } else {
        std::fprintf(stderr, "ResourceManager: %s\n", message.c_str());
    }
}

// What one gathering pass has learnt. A path met again (a package that lists
// it twice, a texture shared by materials) adds the occurrences it added the
// first time without opening or parsing anything, so that a listing costs
// about a hash look-up per path beyond the reading of its distinct files.
struct ResourceManager::Gathering {
    struct Outcome {
        // Positions in `distinct` that one occurrence adds: the path itself
        // first, then its dependencies depth first; empty for a path left
        // out.
        std::vector<std::size_t> adds;
        // A dependency was cut as a cycle: what the path adds then depends
        // on what else is being gathered, so it is reused only where it was
        // gathered with nothing else in progress, at the top of the list.
        bool cut = false;
        bool atTop = false;
    };

    explicit Gathering(LoadingJob* loadingJob) : job(loadingJob) {}

    void add(std::size_t index) {
        ++counts[index];
        order.push_back(index);
    }
    std::size_t indexOf(const std::string& path, Id id) {
        auto [it, inserted] = index.try_emplace(id, distinct.size());
        if (inserted) {
            distinct.push_back(path);
            counts.push_back(0);
        }
        return it->second;
    }

    LoadingJob* job;
    std::vector<Id> stack;
    // With a job: the files missing while gathering, and for every
    // dependency the first file that listed it.
    std::vector<std::string> missing;
    std::unordered_map<std::string, std::string> listedBy;
    bool cut = false;
    // The distinct paths in order of first occurrence, how often each
    // occurs, and every occurrence in depth-first order.
    std::vector<std::string> distinct;
    std::vector<std::int32_t> counts;
    std::vector<std::size_t> order;
    std::unordered_map<Id, std::size_t> index;
    std::unordered_map<Id, Outcome> outcomes;
};

std::vector<std::string> ResourceManager::gatherDependencies(const std::vector<std::string>& paths) {
    Gathering gathering(nullptr);
    gather(paths, gathering);
    std::vector<std::string> out;
    out.reserve(gathering.order.size());
    for (std::size_t index : gathering.order) out.push_back(gathering.distinct[index]);
    return out;
}

void ResourceManager::gather(const std::vector<std::string>& paths, Gathering& g) {
    for (const std::string& path : paths) {
        const Id id(path);
        if (std::find(g.stack.begin(), g.stack.end(), id) != g.stack.end()) {
            // Following it again would never end; poll breaks the wait.
            log("dependency cycle through \"" + path + "\"");
            g.cut = true;
            continue;
        }
        auto known = g.outcomes.find(id);
        if (known != g.outcomes.end() && (!known->second.cut || (known->second.atTop && g.stack.empty()))) {
            for (std::size_t index : known->second.adds) g.add(index);
            continue;
        }
        Gathering::Outcome& outcome = g.outcomes[id];
        outcome = {};
        if (!FileSystemHelpers::isSafeRelativePath(path)) {
            if (!path.empty()) {
                log("skipped \"" + path + "\": not a path inside the data tree");
            }
            continue;
        }
        std::shared_ptr<IResourceHolder> holder = createResourceHolder(path);
        if (!holder) {
            continue;
        }
        ResourceFileSystem& fileSystem = getFileSystem();
        ScopedDataSource source = openScoped(fileSystem, path);
        if (!source) {
            if (g.job != nullptr) {
                g.missing.push_back(path);
            }
            continue;
        }
        const std::size_t first = g.order.size();
        g.add(g.indexOf(path, id));
        std::vector<std::string> dependencies;
        try {
            holder->listDependencies(*source, dependencies);
        } catch (const std::bad_alloc&) {
            // Not a file without dependencies: the package cannot be
            // gathered now.
            throw;
        } catch (const std::exception& error) {
            log("\"" + path + "\" lists no dependencies: " + error.what());
            dependencies.clear();
        }
        source.reset();
        if (g.job != nullptr) {
            g.job->dependencies[id].insert(dependencies.begin(), dependencies.end());
            for (const std::string& dependency : dependencies) g.listedBy.try_emplace(dependency, path);
        }
        const bool cutBefore = g.cut;
        const bool atTop = g.stack.empty();
        g.cut = false;
        g.stack.push_back(id);
        gather(dependencies, g);
        g.stack.pop_back();
        // The map may have grown while the dependencies were gathered.
        Gathering::Outcome& done = g.outcomes[id];
        done.adds.assign(g.order.begin() + static_cast<std::ptrdiff_t>(first), g.order.end());
        done.cut = g.cut;
        done.atTop = atTop;
        g.cut = g.cut || cutBefore;
    }
}

bool ResourceManager::jobBusyLocked() const {
    return m_job && (m_job->outstanding > 0 || !m_job->decoded.empty());
}

bool ResourceManager::loadPackageAsync(const std::vector<std::string>& paths) {
    if (paths.empty()) {
        return true;
    }
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (jobBusyLocked()) {
            log("package of " + std::to_string(paths.size()) + " paths refused: another package is still loading");
            return false;
        }
        // The idle job's threads wait only on their own pool.
        m_job.reset();
        m_current = nullptr;
    }
    auto job = std::make_unique<LoadingJob>(m_loaderThreads, m_spawn);
    Gathering gathering(job.get());
    gather(paths, gathering);

    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_loads.push_back(LoadRecord{paths, {}});
    m_current = &m_loads.back();
    m_job = std::move(job);
    LoadingJob& current = *m_job;
    m_failures.clear();
    m_listedBy = std::move(gathering.listedBy);
    // Kept for those who ask, not logged: a package may name files a tree
    // leaves out (its high-quality extras), and skipping them is the rule.
    for (const std::string& path : gathering.missing) {
        recordFailureLocked(path, "the file is missing", false);
    }
    for (std::size_t i = 0; i < gathering.distinct.size(); ++i) {
        current.paths.emplace(Id(gathering.distinct[i]), gathering.distinct[i]);
    }
    // One task per distinct path, taking a reference for every occurrence.
    // Counted before it is queued (no task runs while this holds the lock);
    // a path that could not be queued (out of memory) is counted out again,
    // and it and the paths after it fail as files that ran out of memory
    // do: the job ends with the tasks that were queued, a package loaded in
    // part, whose owner lets go of it as of any other.
    std::size_t queued = 0;
    bool counted = false;
    try {
        for (; queued < gathering.distinct.size(); ++queued) {
            const std::string& path = gathering.distinct[queued];
            std::shared_ptr<IResourceHolder> holder = createResourceHolder(path);
            const IResourceHolder* own = holder.get();
            ++current.pendingTasks[Id(path)];
            ++current.outstanding;
            counted = true;
            current.pool.enqueue(
                [this, &current, path, occurrences = gathering.counts[queued], holder = std::move(holder)]() mutable {
                    runLoaderTask(current, path, occurrences, std::move(holder));
                },
                [this, &current, path, own](std::exception_ptr failure) {
                    if (failure) loaderTaskFailed(current, path, own, failure);
                });
            counted = false;
        }
    } catch (const std::bad_alloc&) {
        if (counted) taskEndedLocked(current, Id(gathering.distinct[queued]));
        m_outOfMemory.store(true, std::memory_order_release);
        for (; queued < gathering.distinct.size(); ++queued) {
            try {
                recordFailureLocked(gathering.distinct[queued], "out of memory");
            } catch (const std::bad_alloc&) {
            }
        }
    }
    return true;
}

void ResourceManager::loaderTaskFailed(LoadingJob& job, const std::string& path, const IResourceHolder* holder,
                                       std::exception_ptr failure) {
    // Nothing here asks for memory before the job is told, which must not
    // fail for want of it.
    const char* reason = "the loader failed";
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        m_outOfMemory.store(true, std::memory_order_release);
        reason = "out of memory";
    } catch (...) {
    }
    // The task stopped anywhere before it recorded its result: what it had
    // claimed is given up, and the job hears that it is done, as a task
    // that failed to decode would have told it.
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const Id id(path);
    if (auto entry = m_table.find(id);
        entry != m_table.end() && !entry->second.loaded && entry->second.holder.get() == holder) {
        eraseFailedLocked(id);
    }
    try {
        recordFailureLocked(path, reason);
    } catch (...) {
    }
    taskEndedLocked(job, id);
}

void ResourceManager::taskEndedLocked(LoadingJob& job, Id id) {
    if (auto pending = job.pendingTasks.find(id); pending != job.pendingTasks.end() && --pending->second <= 0) {
        job.pendingTasks.erase(pending);
    }
    --job.outstanding;
    ++m_tasksDone;
    m_taskDone.notify_all();
}

bool ResourceManager::takeOutOfMemory() { return m_outOfMemory.exchange(false, std::memory_order_acq_rel); }

void ResourceManager::runLoaderTask(LoadingJob& job, const std::string& path, std::int32_t occurrences,
                                    std::shared_ptr<IResourceHolder> holder) {
    const Id id(path);
    auto finish = [&] { taskEndedLocked(job, id); };
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        m_current->references[id] += occurrences;
        auto it = m_table.find(id);
        if (it != m_table.end()) {
            it->second.count += occurrences;
            finish();
            return;
        }
        m_table.emplace(id, Entry{holder, occurrences, false});
    }
    bool decoded = false;
    std::string failure = "the file cannot be opened";
    {
        ResourceFileSystem& fileSystem = getFileSystem();
        ScopedDataSource source = openScoped(fileSystem, path);
        if (source) {
            failure = "the file does not decode";
            try {
                decoded = holder->decodeStartAsync(*source, *m_allocator);
            } catch (const std::bad_alloc&) {
                m_outOfMemory.store(true, std::memory_order_release);
                failure = "out of memory";
            } catch (const std::exception& error) {
                failure = error.what();
            } catch (...) {
            }
        }
    }
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (decoded) {
        try {
            job.decoded[id] = holder;
        } catch (const std::bad_alloc&) {
            // Decoded but not kept: what the decode holds goes now; the
            // task's failure tells the job.
            holder->decodeCleanup(*m_allocator);
            throw;
        }
    } else {
        eraseFailedLocked(id);
        recordFailureLocked(path, failure);
    }
    finish();
}

void ResourceManager::eraseFailedLocked(Id id) {
    m_table.erase(id);
    if (m_current != nullptr) {
        m_current->references.erase(id);
    }
}

void ResourceManager::createDecoded(Id id, std::shared_ptr<IResourceHolder> holder) {
    // Nothing here lets an exception out, and nothing asks for memory before
    // the outcome is known: the poll goes on to the resources ready after
    // this one whatever this one met.
    bool created = false;
    const char* failure = "it cannot be created";
    std::string thrown;
    try {
        created = holder->createResource(*m_allocator);
    } catch (const std::bad_alloc&) {
        m_outOfMemory.store(true, std::memory_order_release);
        failure = "it cannot be created: out of memory";
    } catch (const std::exception& error) {
        try {
            thrown = std::string("it cannot be created: ") + error.what();
            log(std::string("creation threw: ") + error.what());
        } catch (const std::bad_alloc&) {
            m_outOfMemory.store(true, std::memory_order_release);
        }
    }
    try {
        holder->decodeCleanup(*m_allocator);
    } catch (const std::exception& error) {
        try {
            log(std::string("decode cleanup threw: ") + error.what());
        } catch (const std::bad_alloc&) {
        }
    }
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto entry = m_table.find(id);
    if (created && entry != m_table.end()) {
        entry->second.loaded = true;
        return;
    }
    if (created) {
        // Its entry went meanwhile: what was made is given back, not kept
        // by a holder nobody will ask to destroy it.
        try {
            holder->destroyResource(*m_allocator);
        } catch (const std::exception&) {
        }
    }
    eraseFailedLocked(id);
    if (m_job != nullptr) {
        auto path = m_job->paths.find(id);
        if (path != m_job->paths.end()) {
            try {
                recordFailureLocked(path->second, thrown.empty() ? std::string(failure) : thrown);
            } catch (const std::bad_alloc&) {
                m_outOfMemory.store(true, std::memory_order_release);
            }
        }
    }
}

void ResourceManager::recordFailureLocked(const std::string& path, const std::string& reason, bool logged) {
    auto listed = m_listedBy.find(path);
    const std::string neededBy = listed != m_listedBy.end() ? listed->second : std::string();
    if (!m_failures.try_emplace(path, LoadFailure{path, reason, neededBy}).second || !logged) {
        return;
    }
    log("\"" + path + "\" not loaded: " + reason + (neededBy.empty() ? "" : " (needed by \"" + neededBy + "\")"));
}

std::vector<ResourceManager::LoadFailure> ResourceManager::loadFailures() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    std::vector<LoadFailure> failures;
    failures.reserve(m_failures.size());
    for (const auto& [path, failure] : m_failures) failures.push_back(failure);
    return failures;
}

std::vector<std::pair<Id, std::shared_ptr<IResourceHolder>>> ResourceManager::takeReadyLocked(LoadingJob& job) {
    std::vector<std::pair<Id, std::shared_ptr<IResourceHolder>>> ready;
    // Room for every one first: a holder taken out of the decoded table is
    // never dropped uncreated for want of room to hand it on.
    ready.reserve(job.decoded.size() + 1);
    for (auto it = job.decoded.begin(); it != job.decoded.end();) {
        bool waits = false;
        auto deps = job.dependencies.find(it->first);
        if (deps != job.dependencies.end()) {
            for (const std::string& path : deps->second) {
                const Id dependency(path);
                auto entry = m_table.find(dependency);
                if (entry != m_table.end()) {
                    waits = waits || !entry->second.loaded;
                } else if (job.pendingTasks.count(dependency) != 0) {
                    waits = true;
                }
                // Otherwise it never loads (missing, no holder, failed):
                // waiting for it would hold the job forever, so the
                // resource is created without it; holders already treat a
                // dependency they cannot find as absent.
            }
        }
        if (waits) {
            ++it;
        } else {
            ready.emplace_back(it->first, std::move(it->second));
            it = job.decoded.erase(it);
        }
    }
    if (ready.empty() && job.outstanding == 0 && !job.decoded.empty()) {
        // Nothing left to decode and nothing ready: the rest wait on each
        // other through a dependency cycle. Creating one of them breaks it.
        // Walk the waits until one repeats: that resource is on the cycle,
        // not merely waiting behind it.
        Id at = job.decoded.begin()->first;
        std::unordered_set<Id> seen;
        while (seen.insert(at).second) {
            auto deps = job.dependencies.find(at);
            if (deps == job.dependencies.end()) {
                break;
            }
            bool moved = false;
            for (const std::string& path : deps->second) {
                const Id dependency(path);
                auto entry = m_table.find(dependency);
                if (entry != m_table.end() && !entry->second.loaded && job.decoded.count(dependency) != 0) {
                    at = dependency;
                    moved = true;
                    break;
                }
            }
            if (!moved) {
                break;
            }
        }
        log("dependency cycle: creating a resource before its dependencies");
        auto found = job.decoded.find(at);
        ready.emplace_back(at, std::move(found->second));
        job.decoded.erase(found);
    }
    return ready;
}

void ResourceManager::poll() {
    m_polls.fetch_add(1, std::memory_order_relaxed);
    std::vector<std::pair<Id, std::shared_ptr<IResourceHolder>>> ready;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        if (!m_job) {
            return;
        }
    }
    // No loader thread could start: each poll decodes one file here.
    if (!m_job->pool.isSuspended() && m_job->pool.getRunningThreadCount() == 0) {
        m_job->pool.runOne();
    }
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        ready = takeReadyLocked(*m_job);
    }
    // Created without the lock: the loader threads take it to record each
    // decode, and creation (uploads, mip chains) must not hold them up while
    // they still have files to decode. The taken holders are in no table a
    // loader thread reads, and their entries stay unloaded until created.
    for (auto& [id, holder] : ready) {
        createDecoded(id, std::move(holder));
    }
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (m_job && m_job->outstanding == 0 && m_job->decoded.empty()) {
        m_job.reset();
        m_current = nullptr;
    }
}

bool ResourceManager::isLoading() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return jobBusyLocked();
}

bool ResourceManager::flushLoading() {
    for (;;) {
        std::uint64_t seen = 0;
        {
            std::lock_guard<std::recursive_mutex> guard(m_lock);
            seen = m_tasksDone;
        }
        // Polled without the lock, so that loader threads keep recording
        // their decodes while this thread creates resources.
        poll();
        std::unique_lock<std::recursive_mutex> lock(m_lock);
        if (!jobBusyLocked()) {
            return true;
        }
        if (m_job->outstanding == 0) {
            // Only creation is left; every poll makes progress.
            continue;
        }
        if (m_job->pool.isSuspended()) {
            log("flush gave up: the loader threads are suspended");
            return false;
        }
        if (m_job->pool.getRunningThreadCount() == 0) {
            // No loader thread could start: the files are decoded here.
            ThreadPool& pool = m_job->pool;
            lock.unlock();
            if (!pool.runOne()) {
                log("flush gave up: tasks are counted that nothing runs");
                return false;
            }
            continue;
        }
        if (m_tasksDone == seen) {
            // Nothing decoded since the poll began: sleep until something is.
            m_flushWaits.fetch_add(1, std::memory_order_relaxed);
            m_taskDone.wait(lock, [&] { return m_tasksDone != seen; });
        }
    }
}

bool ResourceManager::unloadPackage(const std::vector<std::string>& paths) {
    if (paths.empty()) {
        return true;
    }
    if (!flushLoading()) {
        log("unload refused: the package in flight cannot finish");
        return false;
    }
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto record = std::find_if(m_loads.begin(), m_loads.end(),
                               [&](const LoadRecord& load) { return load.paths == paths; });
    if (record == m_loads.end()) {
        log("unload of " + std::to_string(paths.size()) + " paths released nothing: no load of that list holds them");
        return false;
    }
    for (const auto& [id, count] : record->references) {
        releaseLocked(id, count);
    }
    m_loads.erase(record);
    return true;
}

void ResourceManager::releaseLocked(Id id, std::int32_t count) {
    auto entry = m_table.find(id);
    if (entry == m_table.end()) {
        return;
    }
    entry->second.count -= count;
    if (entry->second.count > 0) {
        return;
    }
    std::shared_ptr<IResourceHolder> holder = std::move(entry->second.holder);
    const bool loaded = entry->second.loaded;
    m_table.erase(entry);
    if (loaded) {
        try {
            holder->destroyResource(*m_allocator);
        } catch (const std::exception& error) {
            log(std::string("destroy threw: ") + error.what());
        }
    }
}

void* ResourceManager::getResource(Id id) const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto entry = m_table.find(id);
    return entry == m_table.end() ? nullptr : entry->second.holder->getResource();
}

std::shared_ptr<IResourceHolder> ResourceManager::getHolder(Id id) const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto entry = m_table.find(id);
    return entry == m_table.end() ? nullptr : entry->second.holder;
}

std::int32_t ResourceManager::getReferenceCount(Id id) const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto entry = m_table.find(id);
    return entry == m_table.end() ? 0 : entry->second.count;
}

bool ResourceManager::isLoaded(Id id) const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    auto entry = m_table.find(id);
    return entry != m_table.end() && entry->second.loaded;
}

std::size_t ResourceManager::getResourceCount() const {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_table.size();
}

void ResourceManager::suspend() {
    if (m_job) {
        m_job->pool.suspend();
    }
}

void ResourceManager::resume() {
    if (m_job) {
        m_job->pool.resume();
    }
}

bool ResourceManager::isSuspended() const { return m_job && m_job->pool.isSuspended(); }

} // namespace grelt
