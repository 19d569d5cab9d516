#pragma once

#include "Services/Controllers/Channel.h"
#include "Services/Controllers/ControllerService.h"
#include "ZelTest/WaitUntil.h"

namespace ZelTest {

// Polls the controller service, as the engine does each frame, until the
// channel holds the value or the deadline passes; whether it did.
inline bool PollUntil(Channel* channel, float value)
{
    return WaitUntil([&] {
        ControllerService::Instance()->Update(0.0);
        return channel->GetValue() == value;
    });
}

} // namespace ZelTest
