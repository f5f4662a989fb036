#pragma once
#include <cstdint>
#include <memory>

#include "tb/TBID.h"
#include "tb/TBTypedObject.h"
#include "tb/TBValue.h"

namespace tb {

class TBMessageHandler;

// Optional payload of a message; owned by the message.
class TBMessageData : public TBTypedObject {
public:
    TBOBJECT_SUBCLASS(TBMessageData, TBTypedObject);
    TBMessageData() = default;
    TBMessageData(int v1_, int v2_) : v1(v1_), v2(v2_) {}
    TBValue v1, v2;
    TBID id1, id2;
};

class TBMessage {
public:
    TBID message;
    std::unique_ptr<TBMessageData> data;
    double GetFireTime() const { return fire_time_ms_; }
    TBMessageHandler* GetHandler() const { return handler_; }

private:
    friend class TBMessageHandler;
    double fire_time_ms_ = 0;
    uint64_t sequence_ = 0;
    TBMessageHandler* handler_ = nullptr;
};

// Receives messages posted to itself, delivered by ProcessMessages once
// their time (read from TBSystem's clock) has come. Messages of a handler
// are deleted with it.
class TBMessageHandler {
public:
    TBMessageHandler() = default;
    virtual ~TBMessageHandler();
    TBMessageHandler(const TBMessageHandler&) = delete;
    TBMessageHandler& operator=(const TBMessageHandler&) = delete;

    // The data is owned by the message from here on (also on failure).
    bool PostMessage(TBID message, TBMessageData* data);
    bool PostMessageDelayed(TBID message, TBMessageData* data, uint32_t delay_in_ms);
    bool PostMessageOnTime(TBID message, TBMessageData* data, double fire_time_ms);

    TBMessage* GetMessageByID(TBID message);
    void DeleteMessage(TBMessage* msg);
    void DeleteAllMessages();

    virtual void OnMessageReceived(TBMessage* msg) { (void)msg; }

    // Delivers every message due now, in fire-time order (posting order for
    // equal times). Messages posted while delivering wait for the next call,
    // so a handler that re-posts itself cannot stall the frame.
    static void ProcessMessages();
    // The earliest fire time, or a negative value with no message queued.
    static double GetNextMessageFireTime();
};

}  // namespace tb
