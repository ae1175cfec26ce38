#pragma once

#include <cstdint>
#include <vector>

#include "engine/net/transfer_class.h"

namespace engine {

// What a byte-level peer reports once a frame, in order. A peer's packets
// come after its CONNECTED and before its DISCONNECTED. The last two kinds
// concern this process's own connection (peer 0); the mesh never raises them.
struct NetEvent {
  enum class Kind : uint8_t { CONNECTED, DISCONNECTED, PACKET, CONNECTION_FAILED, SERVER_DISCONNECTED };
  Kind kind = Kind::PACKET;
  int32_t peer = 0;
  TransferClass channel = TransferClass::RELIABLE;
  std::vector<uint8_t> data;
};

}  // namespace engine
