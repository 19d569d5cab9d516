/*
 * Hands messages out in arrival order, and each push of a zones or canvas message first clears the
 * older ones it replaces.
 */
#include "InterProcess/IPCMessageQueue.h"

void IPCMessageQueue::PushMessage(std::unique_ptr<IPCMessage> message)
{
    messages_.push_back(std::move(message));
    if (messages_.size() > 1)
        MergeMessages();
}

std::unique_ptr<IPCMessage> IPCMessageQueue::PopMessage()
{
    std::unique_ptr<IPCMessage> front = std::move(messages_.front());
    messages_.pop_front();
    return front;
}

void IPCMessageQueue::MergeMessages()
{
    const uint32_t kind = messages_.back()->kind;
    if (kind != QOX_IPC_DATA::kZonesChanged && kind != QOX_IPC_DATA::kCanvasChanged)
        return;
    const auto newest = std::prev(messages_.end());
    // With zones, canvas, zones waiting, the first zones message goes and the newest stays behind
    // canvas.
    for (auto it = messages_.begin(); it != newest;) {
        if ((*it)->kind == kind)
            it = messages_.erase(it);
        else
            ++it;
    }
}
