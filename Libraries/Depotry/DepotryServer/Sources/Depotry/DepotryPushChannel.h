#pragma once

#include <cpprest/json.h>

namespace Depotry {

// The one registered client's long-lived reply, over which the server pushes
// its messages. The notifier stream joins this interface with the push
// channel.
class DepotryPushChannel {
public:
    virtual ~DepotryPushChannel() = default;

    // Appends one message; messages of a closed channel are dropped.
    virtual void send(const web::json::value& message) = 0;
    // Sends the last message and closes the stream.
    virtual void shutdown(const web::json::value& message) = 0;
};

} // namespace Depotry
