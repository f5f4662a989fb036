/*
 * Drives the shared message queue with a hand-moved clock and checks which messages arrive, in
 * what order, and which are dropped. Handlers post to the queue, the clock is advanced, and the
 * static ProcessMessages delivers what is due; each delivery is appended to the fixture's log,
 * which the tests compare as a whole. The queue is shared by all handlers, so a test must leave
 * none of its messages waiting in it.
 */
#include "tb/TBMessageHandler.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "tb/TBSystem.h"

using namespace tb;

namespace {

// Writes each delivery to the log as "name:value", with -1 for a message without data. The log
// pointer has no default, so it must be set before anything is delivered.
class Receiver : public TBMessageHandler {
public:
    std::vector<std::string>* log;
    std::string name;
    bool repost = false;
    void OnMessageReceived(TBMessage* msg) override {
        log->push_back(name + ":" + std::to_string(msg->data ? msg->data->v1.GetInt() : -1));
        // Posting from inside delivery is the point: it adds to the queue while ProcessMessages is
        // still working on it.
        if (repost) PostMessage(TBID("again"), new TBMessageData(99, 0));
    }
};

class MessageTest : public ::testing::Test {
protected:
    void SetUp() override { TBSystem::SetHooks(&clock); }
    void TearDown() override { TBSystem::SetHooks(nullptr); }
    // Time starts at 500 and moves only through Advance, so a delay of 30 is due at exactly 530.
    TBManualClock clock{500};
    std::vector<std::string> log;
};

TEST_F(MessageTest, DeliversDueMessagesInTimeThenPostingOrder) {
    Receiver a, b;
    a.log = b.log = &log;
    a.name = "a";
    b.name = "b";
    a.PostMessageDelayed(TBID("m"), new TBMessageData(3, 0), 30);
    b.PostMessageDelayed(TBID("m"), new TBMessageData(1, 0), 10);
    // Due at 510 like b's message but posted after it, so it must come second: "b:1" before "a:2".
    a.PostMessageDelayed(TBID("m"), new TBMessageData(2, 0), 10);
    a.PostMessage(TBID("now"), new TBMessageData(0, 0));
    EXPECT_DOUBLE_EQ(TBMessageHandler::GetNextMessageFireTime(), 0);
    TBMessageHandler::ProcessMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"a:0"}));
    clock.Advance(10);
    TBMessageHandler::ProcessMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"a:0", "b:1", "a:2"}));
    // 500 + 10 + 19 = 529, one short of the message due at 530, so the log stays at three entries.
    clock.Advance(19);
    TBMessageHandler::ProcessMessages();
    EXPECT_EQ(log.size(), 3u);
    clock.Advance(1);
    TBMessageHandler::ProcessMessages();
    EXPECT_EQ(log.back(), "a:3");
    // A negative fire time means nothing is waiting; 0, as checked above, means a message without
    // a delay is.
    EXPECT_LT(TBMessageHandler::GetNextMessageFireTime(), 0);
}

TEST_F(MessageTest, RepostingHandlerWaitsForNextRoundAndDeathDropsMessages) {
    Receiver a;
    a.log = &log;
    a.name = "a";
    a.repost = true;
    a.PostMessage(TBID("m"), new TBMessageData(1, 0));
    TBMessageHandler::ProcessMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"a:1"}));
    // The message posted during the round is still queued. Delivering it in the same round would
    // let a handler like this one keep ProcessMessages from returning.
    EXPECT_NE(a.GetMessageByID(TBID("again")), nullptr);
    {
        Receiver doomed;
        doomed.log = &log;
        doomed.PostMessage(TBID("x"), nullptr);
    }
    // Without this the delivery of 99 would post yet another message.
    a.repost = false;
    TBMessageHandler::ProcessMessages();
    EXPECT_EQ(log, (std::vector<std::string>{"a:1", "a:99"}));
}

// A handler that fails on its message (out of memory) drops that message:
// it is not met again, and the next one comes as due.
TEST_F(MessageTest, AMessageWhoseHandlerFailsIsDroppedNotMetAgain) {
    struct Failing : Receiver {
        int failures = 0;
        void OnMessageReceived(TBMessage* msg) override {
            if (msg->message == TBID("fails")) {
                ++failures;
                throw std::bad_alloc();
            }
            Receiver::OnMessageReceived(msg);
        }
    } failing;
    failing.log = &log;
    failing.name = "f";
    failing.PostMessage(TBID("fails"), new TBMessageData(1, 0));
    failing.PostMessage(TBID("m"), new TBMessageData(2, 0));
    // The exception passes through to the caller and ends the round, so the second message needs
    // the next call.
    EXPECT_THROW(TBMessageHandler::ProcessMessages(), std::bad_alloc);
    EXPECT_EQ(failing.GetMessageByID(TBID("fails")), nullptr);
    TBMessageHandler::ProcessMessages();
    EXPECT_EQ(failing.failures, 1);
    EXPECT_EQ(log, (std::vector<std::string>{"f:2"}));
}

TEST_F(MessageTest, DeleteMessageRemovesOnlyOwnMessage) {
    Receiver a, b;
    a.log = b.log = &log;
    a.PostMessage(TBID("m"), nullptr);
    TBMessage* m = a.GetMessageByID(TBID("m"));
    ASSERT_NE(m, nullptr);
    b.DeleteMessage(m);  // not b's: ignored
    EXPECT_EQ(a.GetMessageByID(TBID("m")), m);
    a.DeleteMessage(m);
    EXPECT_EQ(a.GetMessageByID(TBID("m")), nullptr);
    TBMessageHandler::ProcessMessages();
    EXPECT_TRUE(log.empty());
}

}  // namespace
