#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

// Cuts a console's TCP byte stream into whole CITP messages. The stream
// arrives in reads of any size: what a read leaves of an incomplete message
// is carried in front of the next read's bytes.
namespace CITPStreamSplitter {

constexpr size_t kSmallestMessage = 21;
constexpr size_t kLargestMessage = 65535;

// Called with each whole message and its content type; false stops the
// splitting (the connection is gone) and drops what is left.
using MessageHandler = std::function<bool(const uint8_t* data, size_t length, uint32_t contentType)>;

// Hands every whole message of carry + received to handle, skipping bytes up
// to the next cookie where no header is, and dropping what is left when a
// header gives a size out of range. carry keeps at most the start of one
// message.
void Split(std::vector<uint8_t>& carry, std::span<const uint8_t> received, const MessageHandler& handle);

} // namespace CITPStreamSplitter
