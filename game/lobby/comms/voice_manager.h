#pragma once

#include <cstdint>
#include <map>

#include "engine/core/node.h"
#include "engine/core/variant.h"
#include "engine/net/net_log.h"

namespace game {

// "/root/VoiceManager": carries one voice packet to one peer and hands the
// packets that arrive to a voice node there. Each packet goes unreliable
// but in order; one that names another sender than the peer that sent it,
// or whose size is out of bounds, is dropped.
class VoiceManager : public engine::Node {
  HT_OBJECT(VoiceManager, engine::Node)
 public:
  static constexpr const char* NODE_NAME = "VoiceManager";
  VoiceManager();
  static void _bind_members(engine::ClassInfo& info);
  static VoiceManager* find(const engine::Node* any);

  void send_voice_to_peer(int64_t target_peer_id, int64_t sender_peer_id, const engine::PackedByteArray& packet,
                          int64_t frame_count);
  // The remote call: any peer, never run on the caller.
  void receive_voice(int64_t sender_peer_id, engine::PackedByteArray packet, int64_t frame_count);

  uint64_t packets_sent() const { return sent_; }
  uint64_t packets_taken() const { return taken_; }
  uint64_t packets_refused() const { return refused_; }

 private:
  void refuse(int sender, const char* why, size_t bytes);
  void complain(const char* line);
  std::map<int, engine::LogThrottle> refusal_logs_;
  engine::LogThrottle error_log_;
  uint64_t sent_ = 0, taken_ = 0, refused_ = 0;
};

}  // namespace game
