#include "Application/MSEX/CITPStreamSplitter.h"

#include <cstring>

#include "Application/MSEX/CITPServerLog.h"
#include "Application/MSEX/headers/CITPHeader.h"

namespace CITPStreamSplitter {

void Split(std::vector<uint8_t>& carry, std::span<const uint8_t> received, const MessageHandler& handle)
{
    std::vector<uint8_t> held = std::move(carry);
    carry.clear();
    held.insert(held.end(), received.begin(), received.end());

    size_t position = 0;
    while (held.size() - position >= kSmallestMessage) {
        const uint8_t* data = held.data() + position;
        const size_t remaining = held.size() - position;
        CITPHeader header;
        CITPUnPacker reader(data, remaining);
        if (!header.Unpack(reader) || header.cookie != CITPHeader::kCookie) {
            // Skip to the next cookie.
            ++position;
            while (held.size() - position > 4 && std::memcmp(held.data() + position, "CITP", 4) != 0) {
                ++position;
            }
            if (held.size() - position <= 4) {
                break;
            }
            continue;
        }
        if (header.messageSize < CITPHeader::kSize || header.messageSize > kLargestMessage) {
            CITP_LOG_INFO("CITP: message size %u is out of range, %zu bytes dropped", header.messageSize, remaining);
            position = held.size();
            break;
        }
        if (header.messageSize > remaining) {
            break; // the rest arrives with a later read
        }
        if (!handle(data, header.messageSize, header.contentType)) {
            return;
        }
        position += header.messageSize;
    }
    // What is left is the start of a message (or of a cookie); its length is
    // bounded by the largest message.
    if (position < held.size()) {
        carry.assign(held.begin() + static_cast<std::ptrdiff_t>(position), held.end());
    }
}

} // namespace CITPStreamSplitter
