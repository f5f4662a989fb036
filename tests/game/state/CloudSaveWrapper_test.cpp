/*
 * Runs a CloudSaveWrapper over a CloudSave in a temporary folder and checks which results its
 * listeners hear, in what order, and what ends up stored. Requests made with save and load wait
 * until update sends those whose key is free, and their results come back through the fixture's
 * time manager when deliver runs it. A test therefore goes through request, update and deliver,
 * then reads the spy's log or opens the folder with a store of its own. Requests for one key go
 * out one after another, while different keys do not hold each other up.
 */
#include "game/state/CloudSaveWrapper.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "engine/core/TimeManager.h"
#include "os/CloudStore.h"

namespace zorva {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes cloudQueueBytes(std::string_view text) {
    return Bytes(text.begin(), text.end());
}

// Writes down every result it receives, as "save key ok", "load key bytes ok"
// and "changed key".
class CloudQueueSpy : public CloudSaveWrapper::Listener {
public:
    // The name is put in front of every entry, so the logs of two spies can be told apart: with
    // "2:" a save reads "2:save orwe_cloud_save ok". The default leaves entries bare.
    explicit CloudQueueSpy(std::string name = "") : m_name(std::move(name)) {}
    // The bytes stand between two spaces, so a load that brings none is logged with both of them
    // in a row, as in "load orwe_cloud_save  ok".
    void onLoadFinished(const std::string& key, const Bytes& bytes, bool success) override {
        log.push_back(m_name + "load " + key + " " + std::string(bytes.begin(), bytes.end()) + (success ? " ok" : " failed"));
    }
    void onSaveFinished(const std::string& key, bool success) override {
        log.push_back(m_name + "save " + key + (success ? " ok" : " failed"));
    }
    void onChangedExternally(const std::string& key) override { log.push_back(m_name + "changed " + key); }
    // Hands over the log and leaves it empty, so the next expectation covers just what arrived
    // since this call.
    std::vector<std::string> take() { return std::exchange(log, {}); }
    std::vector<std::string> log;

private:
    std::string m_name;
};

// A queue over a cloud save in a fresh folder whose results arrive through
// the test's own time manager.
class CloudSaveWrapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "zorva-cloudq-XXXXXX").string();
        // mkdtemp replaces the X's inside the string itself, so the folder's real name can be
        // taken from pattern only after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        cloud_ = std::make_unique<CloudSave>(folder_, results_);
        queue_ = std::make_unique<CloudSaveWrapper>(*cloud_);
        queue_->addListener(&spy_);
    }
    void TearDown() override {
        // The queue was built on a reference to the cloud save, so it goes first; the folder is
        // removed once both are gone.
        queue_.reset();
        cloud_.reset();
        fs::remove_all(folder_);
    }

    // Two updates: results posted before the first run in the second.
    void deliver() {
        results_.update(0.0f);
        results_.update(0.0f);
    }
    // Reads through a new store rather than through cloud_, so it shows what has reached the
    // folder. A key with no record gives empty bytes, the same as a record that holds none.
    Bytes stored(const std::string& key) { return os::CloudStore(folder_).dataForKey(key).value_or(Bytes{}); }

    fs::path folder_;
    // Declared before cloud_, which was constructed with it, so it is still alive while the cloud
    // save is destroyed.
    grelt::TimeManager results_;
    std::unique_ptr<CloudSave> cloud_;
    std::unique_ptr<CloudSaveWrapper> queue_;
    CloudQueueSpy spy_;
};

const std::string kCloudQueueManual = CloudSaveWrapper::manualSaveKey();
const std::string kCloudQueueAuto = CloudSaveWrapper::autoSaveKey();

TEST_F(CloudSaveWrapperTest, KeysAreTheGamesOwn) {
    // The keys are spelled out here because records are stored under them: with a changed key,
    // saves made earlier would no longer be found.
    EXPECT_EQ(kCloudQueueManual, "orwe_cloud_save");
    EXPECT_EQ(kCloudQueueAuto, "orwe_cloud_save_auto");
}

TEST_F(CloudSaveWrapperTest, OnlyTheLatestOfTwoQueuedSavesIsSent) {
    queue_->save(kCloudQueueManual, cloudQueueBytes("first"));
    // Takes the place of "first", which has not been sent yet, so the two calls end in a single
    // result.
    queue_->save(kCloudQueueManual, cloudQueueBytes("second"));
    queue_->update();
    EXPECT_TRUE(spy_.log.empty()) << "results never arrive during the call";
    deliver();
    EXPECT_EQ(spy_.take(), (std::vector<std::string>{"save orwe_cloud_save ok"}));
    EXPECT_EQ(stored(kCloudQueueManual), cloudQueueBytes("second"));
}

TEST_F(CloudSaveWrapperTest, SaveQueuedWhileOneIsInFlightGoesOutAfterIt) {
    queue_->save(kCloudQueueManual, cloudQueueBytes("one"));
    queue_->update();
    queue_->save(kCloudQueueManual, cloudQueueBytes("two"));
    // Sends nothing: the result of "one" has not been delivered, so its key is still busy.
    queue_->update();
    EXPECT_EQ(stored(kCloudQueueManual), cloudQueueBytes("one")) << "held back while the first is in flight";
    deliver();
    EXPECT_EQ(spy_.take().size(), 1u);
    queue_->update();
    EXPECT_EQ(stored(kCloudQueueManual), cloudQueueBytes("two"));
    deliver();
    EXPECT_EQ(spy_.take(), (std::vector<std::string>{"save orwe_cloud_save ok"}));
}

TEST_F(CloudSaveWrapperTest, LoadWaitsForTheSaveOfItsKey) {
    queue_->save(kCloudQueueAuto, cloudQueueBytes("saved"));
    queue_->load(kCloudQueueAuto);
    queue_->load(kCloudQueueManual);  // another key is not held back
    queue_->update();
    deliver();
    // The load of the manual key goes out in the same update as the save of the other key, while
    // the load of the auto key stays queued until that save's result is in.
    EXPECT_EQ(spy_.take(), (std::vector<std::string>{"save orwe_cloud_save_auto ok", "load orwe_cloud_save  ok"}))
        << "a key never saved loads as success with no bytes";
    queue_->update();
    deliver();
    EXPECT_EQ(spy_.take(), (std::vector<std::string>{"load orwe_cloud_save_auto saved ok"}));
}

TEST_F(CloudSaveWrapperTest, SecondLoadOfAKeyWaitsForTheFirst) {
    queue_->save(kCloudQueueManual, cloudQueueBytes("v1"));
    queue_->update();
    deliver();
    // Drops the save's result, so the expectations below see loads alone.
    spy_.take();
    queue_->load(kCloudQueueManual);
    queue_->update();
    queue_->load(kCloudQueueManual);
    // The second load is neither sent now nor merged with the first: each request gets its own
    // answer, one per round of update and deliver.
    queue_->update();
    deliver();
    EXPECT_EQ(spy_.take(), (std::vector<std::string>{"load orwe_cloud_save v1 ok"}));
    queue_->update();
    deliver();
    EXPECT_EQ(spy_.take(), (std::vector<std::string>{"load orwe_cloud_save v1 ok"}));
    queue_->update();
    deliver();
    EXPECT_TRUE(spy_.take().empty()) << "nothing was left queued";
}

TEST_F(CloudSaveWrapperTest, ListenersAreKeptOnceAndAllHearEveryKey) {
    CloudQueueSpy second("2:");
    queue_->addListener(&second);
    queue_->addListener(&second);
    // SetUp has already added spy_, so this is a repeat like the one above; a second registration
    // would show up as doubled entries.
    queue_->addListener(&spy_);
    CloudQueueSpy stranger;
    queue_->removeListener(&stranger);
    queue_->save(kCloudQueueManual, cloudQueueBytes("m"));
    queue_->save(kCloudQueueAuto, cloudQueueBytes("a"));
    queue_->update();
    deliver();
    EXPECT_EQ(spy_.take(), (std::vector<std::string>{"save orwe_cloud_save ok", "save orwe_cloud_save_auto ok"}));
    EXPECT_EQ(second.take(), (std::vector<std::string>{"2:save orwe_cloud_save ok", "2:save orwe_cloud_save_auto ok"}));
    // A completion the queue did not ask for is handed on all the same.
    queue_->onSaveFinished("someone_else", false);
    // No update or deliver is needed here, as the direct call passes the completion on before it
    // returns.
    EXPECT_EQ(spy_.take(), (std::vector<std::string>{"save someone_else failed"}));
    EXPECT_EQ(second.take(), (std::vector<std::string>{"2:save someone_else failed"}));
    // second is a local that dies before TearDown destroys the queue, so it must not stay
    // registered.
    queue_->removeListener(&second);
    queue_->onSaveFinished("k", true);
    EXPECT_TRUE(second.log.empty());
}

// The save window's buttons stop listening once their save is done, from
// inside the call: the listeners after them still hear every completion,
// and one removed before its turn hears nothing.
TEST_F(CloudSaveWrapperTest, AListenerRemovingItselfDuringACompletionMakesNoOtherMissIt) {
    // Logs the completion first and then unregisters itself, and the other listener if one is
    // given, while the queue is still going through its listeners.
    struct LeavesWhenDone : CloudQueueSpy {
        LeavesWhenDone(CloudSaveWrapper& queue, CloudSaveWrapper::Listener* alsoRemove)
            : CloudQueueSpy("leaving:"), queue(queue), alsoRemove(alsoRemove) {}
        void onSaveFinished(const std::string& key, bool success) override {
            CloudQueueSpy::onSaveFinished(key, success);
            queue.removeListener(this);
            if (alsoRemove) queue.removeListener(alsoRemove);
        }
        CloudSaveWrapper& queue;
        CloudSaveWrapper::Listener* alsoRemove;
    };
    // Taking spy_ out and adding it again below moves it behind the listeners that leave, where a
    // skipped turn would be noticed.
    queue_->removeListener(&spy_);
    CloudQueueSpy removedBeforeItsTurn("removed:");
    LeavesWhenDone first(*queue_, nullptr);
    // Removes itself and the listener right after it, so two entries vanish in the middle of one
    // completion and spy_ must still get its turn.
    LeavesWhenDone second(*queue_, &removedBeforeItsTurn);
    queue_->addListener(&first);
    queue_->addListener(&second);
    queue_->addListener(&removedBeforeItsTurn);
    queue_->addListener(&spy_);

    queue_->save(kCloudQueueManual, cloudQueueBytes("m"));
    queue_->update();
    deliver();
    EXPECT_EQ(first.take(), (std::vector<std::string>{"leaving:save orwe_cloud_save ok"}));
    EXPECT_EQ(second.take(), (std::vector<std::string>{"leaving:save orwe_cloud_save ok"}));
    EXPECT_TRUE(removedBeforeItsTurn.take().empty());
    EXPECT_EQ(spy_.take(), (std::vector<std::string>{"save orwe_cloud_save ok"}));

    // A second completion shows that the removals last: only spy_ is still registered.
    queue_->onSaveFinished("k", true);
    EXPECT_TRUE(first.log.empty());
    EXPECT_TRUE(second.log.empty());
    EXPECT_EQ(spy_.take(), (std::vector<std::string>{"save k ok"}));
}

// Another device saves while this one has saved other keys: its record is
// reported, never overwritten, and this device's saves touch only their key.
TEST_F(CloudSaveWrapperTest, ChangeBySecondProcessIsReportedNotOverwritten) {
    queue_->save(kCloudQueueAuto, cloudQueueBytes("this device, auto"));
    queue_->update();
    deliver();
    spy_.take();

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child writes through its own store and leaves with _exit, which skips the exit handlers
    // and stream buffers copied from the test process. Its exit code carries the outcome of the
    // write back to the parent.
    if (child == 0) {
        os::CloudStore other(folder_);
        const Bytes theirs = cloudQueueBytes("other device, manual");
        ::_exit(other.setData(kCloudQueueManual, theirs) ? 0 : 1);
    }
    int status = 0;
    // Waiting for the child ensures its record is written before the update below looks for
    // changes.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    queue_->update();
    deliver();
    // Only the other process's key is reported; this device's own save of the auto key does not
    // count as an outside change.
    EXPECT_EQ(spy_.take(), (std::vector<std::string>{"changed orwe_cloud_save"}));
    queue_->save(kCloudQueueAuto, cloudQueueBytes("this device, later"));
    queue_->load(kCloudQueueManual);
    queue_->update();
    deliver();
    EXPECT_EQ(spy_.take(), (std::vector<std::string>{"save orwe_cloud_save_auto ok",
                                                     "load orwe_cloud_save other device, manual ok"}));
    EXPECT_EQ(stored(kCloudQueueManual), cloudQueueBytes("other device, manual"));
    EXPECT_EQ(stored(kCloudQueueAuto), cloudQueueBytes("this device, later"));
}

// A scene change clears the engine's task queues between a save and its
// result: the result still arrives.
TEST_F(CloudSaveWrapperTest, ResultsPostedBeforeTheQueueIsClearedStillArrive) {
    queue_->save(kCloudQueueManual, cloudQueueBytes("m"));
    queue_->load(kCloudQueueAuto);
    queue_->update();
    // Both requests have been sent and their results are waiting at this point, so this is the
    // moment at which clearing could lose them.
    results_.clearTasks();
    deliver();
    EXPECT_EQ(spy_.take(), (std::vector<std::string>{"save orwe_cloud_save ok", "load orwe_cloud_save_auto  ok"}));
}

TEST_F(CloudSaveWrapperTest, ResultsQueuedBeforeTheCloudIsGoneFindNoListener) {
    queue_->save(kCloudQueueManual, cloudQueueBytes("x"));
    queue_->update();
    // The result is still waiting in results_, which outlives both objects, so deliver must cope
    // with the queue and the cloud save being gone. TearDown then resets two pointers that are
    // already empty.
    queue_.reset();
    cloud_.reset();
    deliver();
    EXPECT_TRUE(spy_.log.empty());
}

TEST_F(CloudSaveWrapperTest, FailedWriteIsReportedAsFailure) {
    // A folder where the record's file should be makes the rename fail.
    fs::create_directories(folder_ / os::UserDefaults::fileNameForKey(kCloudQueueManual) / "blocker");
    // A failure takes the same route as a success: it is heard once, after update and deliver,
    // with the key it belongs to.
    queue_->save(kCloudQueueManual, cloudQueueBytes("x"));
    queue_->update();
    deliver();
    EXPECT_EQ(spy_.take(), (std::vector<std::string>{"save orwe_cloud_save failed"}));
}

} // namespace
} // namespace zorva
