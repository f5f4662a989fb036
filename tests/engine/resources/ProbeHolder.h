/*
 * A resource holder whose behaviour is scripted by the JSON it loads, for watching how the
 * resource manager orders and threads its work. Decoding parses the script and keeps it in the
 * holder; creation reads it again and makes a small string as the resource. Both write what
 * happened into one shared record, from which a test reads order, threads and missing
 * dependencies. The record's mutex and condition also let a test hold a decode at a known point
 * and let it go.
 */
#pragma once

#include "engine/resources/IResourceHolder.h"
#include "engine/resources/JsonFileReader.h"
#include "engine/resources/ResourceManager.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace grelt::testing {

// What the probe holders saw, shared by all of them. A probe file is JSON:
//   {"name": "tex", "deps": ["data/a.probe"],
//    "decode": "fail" | "throw" | "out of memory" (std::bad_alloc),
//    "create": "fail", "wait": "gate" | "suspend", "createAfter": "other"}
// "wait": "gate" holds the decode until release(); "suspend" holds it until
// the manager's loader threads are being suspended. "createAfter" holds the
// creation until the named probe's decode has begun (five minutes at most; a
// creation that gave up is listed in gaveUp).
struct ProbeRecord {
    // Guards the record except for the manager pointer, which the probes read without it and which
    // therefore has to be set before loading starts.
    std::mutex mutex;
    // Shared by waits for different things, the gate and the entry of a named probe, so it is
    // signalled with notify_all and each waiter tests its own condition.
    std::condition_variable changed;
    std::map<std::string, std::thread::id> decodeThread;
    std::map<std::string, std::thread::id> createThread;
    // Names in creation order, and for each the dependencies already
    // created at that moment.
    std::vector<std::string> created;
    // Keyed by probe name, but the values are dependency paths as the file lists them.
    std::map<std::string, std::vector<std::string>> missingAtCreate;
    std::vector<std::string> destroyed;
    // Names are not removed, so waiting for a decode that began earlier returns at once.
    std::set<std::string> entered;
    std::set<std::string> gaveUp;
    // Stays true once set, so later probes with a gate pass straight through.
    bool released = false;
    ResourceManager* manager = nullptr;

    void release() {
        std::lock_guard<std::mutex> guard(mutex);
        released = true;
        changed.notify_all();
    }
    // Has no time limit: a probe that is never decoded blocks the caller for good.
    void waitEntered(const std::string& name) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return entered.count(name) != 0; });
    }
    // A name not created gets a position beyond any real one, such as 1003 with three created, so
    // a check that it came before another fails. This takes the mutex, so the caller must not hold
    // it.
    std::size_t indexOf(const std::string& name) {
        std::lock_guard<std::mutex> guard(mutex);
        auto it = std::find(created.begin(), created.end(), name);
        return it == created.end() ? created.size() + 1000 : static_cast<std::size_t>(it - created.begin());
    }
};

class ProbeHolder final : public IResourceHolder {
public:
    explicit ProbeHolder(std::shared_ptr<ProbeRecord> record) : m_record(std::move(record)) {}

    // Parses the source itself and leaves the holder's members alone, so it does not depend on a
    // decode having run. A file without "deps" adds nothing.
    void listDependencies(ResourceDataSource& source, std::vector<std::string>& dependencies) override {
        const Json::Value document = JsonUtils::fromSource(source);
        for (const Json::Value& dependency : document["deps"]) {
            dependencies.push_back(dependency.asString());
        }
    }

    bool decodeStartAsync(ResourceDataSource& source, Allocator&) override {
        m_document = JsonUtils::fromSource(source);
        m_name = m_document["name"].asString();
        {
            std::unique_lock<std::mutex> lock(m_record->mutex);
            m_record->decodeThread[m_name] = std::this_thread::get_id();
            // Marked before the gate wait, so a test can see that the decode has begun while it is
            // still held. Waiting gives up the mutex, so other probes go on meanwhile.
            m_record->entered.insert(m_name);
            m_record->changed.notify_all();
            if (m_document["wait"].asString() == "gate") {
                m_record->changed.wait(lock, [&] { return m_record->released; });
            }
        }
        // Spins without the mutex, so the record stays usable. Another thread has to suspend the
        // manager, or this does not end.
        if (m_document["wait"].asString() == "suspend") {
            while (!m_record->manager->isSuspended()) {
                std::this_thread::yield();
            }
        }
        if (m_document["decode"].asString() == "throw") {
            throw std::runtime_error("probe decode throws");
        }
        if (m_document["decode"].asString() == "out of memory") {
            throw std::bad_alloc();
        }
        return m_document["decode"].asString() != "fail";
    }

    // Creation reads the document, so this must come after it. The name is kept for
    // destroyResource to record.
    void decodeCleanup(Allocator&) override { m_document = Json::Value(); }

    bool createResource(Allocator&) override {
        if (m_document["createAfter"].isString()) {
            const std::string other = m_document["createAfter"].asString();
            std::unique_lock<std::mutex> lock(m_record->mutex);
            // Waits for the other decode to begin, not to finish. Running out of time is only
            // noted, and the creation still goes on.
            if (!m_record->changed.wait_for(lock, std::chrono::minutes(5),
                                            [&] { return m_record->entered.count(other) != 0; })) {
                m_record->gaveUp.insert(m_name);
            }
        }
        // The manager is asked before the mutex is taken, so no call into it is made with the
        // record locked.
        std::vector<std::string> missing;
        for (const Json::Value& dependency : m_document["deps"]) {
            if (!m_record->manager->isLoaded(Id(dependency.asString()))) {
                missing.push_back(dependency.asString());
            }
        }
        std::lock_guard<std::mutex> guard(m_record->mutex);
        m_record->createThread[m_name] = std::this_thread::get_id();
        // A failed creation leaves its thread in the record but no entry in created, and
        // getResource stays null.
        if (m_document["create"].asString() == "fail") {
            return false;
        }
        m_record->created.push_back(m_name);
        m_record->missingAtCreate[m_name] = missing;
        m_live = std::make_unique<std::string>(m_name);
        return true;
    }

    void destroyResource(Allocator&) override {
        std::lock_guard<std::mutex> guard(m_record->mutex);
        m_record->destroyed.push_back(m_name);
        m_live.reset();
    }

    void* getResource() override { return m_live.get(); }

private:
    std::shared_ptr<ProbeRecord> m_record;
    Json::Value m_document;
    std::string m_name;
    std::unique_ptr<std::string> m_live;
};

} // namespace grelt::testing
