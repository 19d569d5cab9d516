/*
 * Draining the message queue only adds outputs to two lists here. The swap chains are resized
 * later, when the two Process methods are called with a renderer. Views and group outputs wait in
 * separate lists but share resize(), whose result of -10 marks a failed resize. A Process call
 * empties its own list, and Destroy drops whatever still waits in both.
 */
#include "Engine/EngineAdapterMessageDispatcher.h"

#include "Engine/ThreadMessage/Messages/ThreadMessage_General.h"
#include "Engine/ThreadMessage/ThreadMessageQueue.h"
#include "Log/ZelLog.h"

void EngineAdapterMessageDispatcher::RegisterToMessageQueue(ThreadMessageQueue& queue)
{
    queue.AddMessageDispatcher(ETHM_CATEGORY_GENERAL, *this);
}

void EngineAdapterMessageDispatcher::UnregisterToMessageQueue(ThreadMessageQueue& queue)
{
    queue.RemoveMessageDispatcher(*this);
}

void EngineAdapterMessageDispatcher::DispatchMessage(ThreadMessage* message)
{
    // The category has to match before the type is looked at, because the casts below rely on the
    // type alone to pick the message class.
    if (!message || message->GetCategory() != ETHM_CATEGORY_GENERAL)
        return;
    if (message->GetType() == ETHM_GENERAL_OUTPUTUPDATE) {
        auto* update = static_cast<ThreadMessage_General_OutputUpdate*>(message);
        if (update->displaySettings && update->displaySettings->enabled_)
            viewUpdates_.push_back(update->displaySettings);
    } else if (message->GetType() == ETHM_GENERAL_OUTPUTGROUPDISPLAYSETTINGSUPDATE) {
        for (const auto& output : static_cast<ThreadMessage_General_OutputGroupDisplaySettingsUpdate*>(message)->outputs)
            if (output && output->enabled_)
                groupOutputUpdates_.push_back(output);
    }
}

int32_t EngineAdapterMessageDispatcher::resize(std::vector<GPU::DisplaySettingsOutputPtr>& list,
                                               const GPU::RendererPtr& renderer)
{
    int32_t result = 0;
    for (const auto& output : list) {
        if (!output)
            continue;
        // A missing renderer counts as a failure, but only once there is an output to resize: an
        // empty list gives 0 even without a renderer.
        if (!renderer || renderer->ResizeSwapChain(output) < 0) {
            ZEL_LOG_INFO("EngineAdapter: Engine Thread: Failed to resize swapchain, engine restart needed "
                         "(ResizeSwapChain returned false)!");
            result = -10;
            break;
        }
    }
    // After a failure this also drops the outputs that were not reached, so the next call does not
    // try them again.
    list.clear();
    return result;
}

int32_t EngineAdapterMessageDispatcher::ProcessDisplayOutputUpdates(const GPU::RendererPtr& renderer)
{
    return resize(viewUpdates_, renderer);
}

int32_t EngineAdapterMessageDispatcher::ProcessDisplayGroupOutputUpdates(const GPU::RendererPtr& renderer)
{
    return resize(groupOutputUpdates_, renderer);
}

void EngineAdapterMessageDispatcher::Destroy()
{
    viewUpdates_.clear();
    groupOutputUpdates_.clear();
}
