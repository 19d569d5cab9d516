#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "Application/InterProcess/QoxIPCData.h"

// One change for the media server, waiting for the segment's one-slot mailbox.
struct IPCMessage {
    uint8_t valid = 1;
    // The kinds of the editor's mailbox (QOX_IPC_DATA::UpdateKind).
    uint32_t kind = 0;
    uint32_t value = 0;
    QOX_IPC_DATA::CanvasInfo canvas{};
    std::vector<QOX_IPC_DATA::RenderZoneInfo> zones;
    std::wstring name;
    uint32_t zoneId = 0;
};

// The editor's changes in the order they came, with the zones and canvas
// messages merged so that only the newest of each waits.
class IPCMessageQueue {
public:
    void PushMessage(std::unique_ptr<IPCMessage> message);
    // The oldest message; the queue must not be empty.
    std::unique_ptr<IPCMessage> PopMessage();
    bool IsEmpty() const { return messages_.empty(); }
    std::size_t GetCount() const { return messages_.size(); }
    const std::list<std::unique_ptr<IPCMessage>>& GetMessages() const { return messages_; }

private:
    void MergeMessages();

    std::list<std::unique_ptr<IPCMessage>> messages_;
};
