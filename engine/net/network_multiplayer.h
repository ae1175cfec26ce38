#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "engine/core/multiplayer.h"
#include "engine/net/multiplayer_peer.h"
#include "engine/net/net_log.h"
#include "engine/net/rpc_batch_writer.h"

namespace engine {

struct RpcCall;
class RpcBatchReader;

// The multiplayer API of one tree over a byte-level peer. Remote calls are
// addressed by absolute node path and method name, batched per peer and class
// during the frame and sent after the frees as one message each; received
// calls run at the start of the frame in arrival order, after the receiver
// checked what the method's declaration allows. Without a peer it behaves as
// the offline default.
class NetworkMultiplayer : public MultiplayerApi {
 public:
  // Messages are cut at about this size so each fits a data-channel frame.
  static constexpr size_t BATCH_LIMIT = 60000;

  NetworkMultiplayer() = default;
  ~NetworkMultiplayer() override;

  // Installs the transport (null: offline). Peers of the old one are reported
  // disconnected.
  void set_multiplayer_peer(std::shared_ptr<MultiplayerPeer> peer);
  const std::shared_ptr<MultiplayerPeer>& get_multiplayer_peer() const { return peer_; }
  // The peer whose calls pass the "host" rule (the lobby's host).
  void set_host_id(int id) { host_id_ = id; }

  int get_unique_id() const override;
  std::vector<int> get_peers() const override;
  bool is_server() const override { return get_unique_id() == host_id_; }
  bool has_multiplayer_peer() const override { return peer_ != nullptr; }
  bool is_offline() const override { return peer_ == nullptr; }
  int get_host_id() const override { return host_id_; }

  void send_rpc(Node* node, int peer, const MethodInfo& m, const Variant* args, int argc) override;
  void poll() override;
  void flush() override;

  // Runs the calls of one received message as if `sender` sent it (the
  // transport's poll does this; public for fuzzing and tests).
  void dispatch_message(int sender, TransferClass channel, std::span<const uint8_t> message);

  // Counters for tests and benchmarks.
  uint64_t calls_sent() const { return calls_sent_; }
  uint64_t calls_received() const { return calls_received_; }
  uint64_t calls_dropped() const { return calls_dropped_; }

 private:
  struct Outgoing {
    RpcBatchWriter batch;
    std::deque<std::vector<uint8_t>> full;  // finished messages, in order
  };
  struct PeerState {
    std::array<Outgoing, TRANSFER_CLASS_COUNT> out;
  };
  // Counts a refused call and logs it, a few lines a second per sender.
  void drop_call(const std::string& path, const std::string& method, int sender, const char* rule,
                 const std::string& why);
  // Reports the refusals each sender had held back in seconds now over.
  void report_held_refusals();
  double log_clock() const;
  void forget_peers();

  std::shared_ptr<MultiplayerPeer> peer_;
  std::map<int, PeerState> peers_;  // connected peers
  int host_id_ = HOST_ID;
  std::vector<NetEvent> events_;
  std::vector<uint8_t> scratch_;
  std::vector<Ref<Node>> node_cache_;
  std::vector<uint8_t> node_cached_;
  std::map<int, LogThrottle> refusal_logs_;  // senders with refusals lately
  uint64_t calls_sent_ = 0, calls_received_ = 0, calls_dropped_ = 0;
};

}  // namespace engine
