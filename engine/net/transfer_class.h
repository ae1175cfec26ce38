#pragma once

#include <cstdint>

namespace engine {

// How a message travels. The value is also the fixed id of the data channel
// that carries the class on every WebRTC link.
enum class TransferClass : uint8_t {
  RELIABLE = 0,            // ordered, retransmitted
  UNRELIABLE = 1,          // unordered, no retransmits
  UNRELIABLE_ORDERED = 2,  // ordered, no retransmits: a late message is dropped
};
constexpr int TRANSFER_CLASS_COUNT = 3;

}  // namespace engine
