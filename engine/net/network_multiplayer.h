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
#include "engine/net/rpc_link_receive_table.h"
#include "engine/net/rpc_link_send_table.h"

namespace engine {

struct RpcCall;
class RpcBatchReader;

// The multiplayer API of one tree over a byte-level peer. Remote calls are
// addressed by absolute node path and method name, batched per peer and class
// during the frame and sent after the frees as one message each. Each link
// numbers the paths and names it sends and uses the numbers from then on
// (RpcLinkSendTable); both tables start over when the link does. Received
// calls run at the start of the frame in arrival order, after the receiver
// checked what the method's declaration allows. Without a peer it behaves as
// the offline default.
class NetworkMultiplayer : public MultiplayerApi {
 public:
  // Messages are cut at about this size so each fits a data-channel frame.
  static constexpr size_t BATCH_LIMIT = 60000;
  // A call only the host may make, from a peer that is not the host yet, is
  // kept this long: a new host may speak before every peer has its lobby
  // change. It runs, in order, once that peer becomes the host.
  static constexpr double HOST_HOLD_SECONDS = 2.0;
  // The most calls kept for one sender; a flood beyond is dropped.
  static constexpr size_t HOST_HOLD_LIMIT = 512;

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
  size_t calls_held() const { return held_.size(); }

 private:
  struct Finished {
    std::vector<uint8_t> bytes;
    std::vector<uint32_t> defined;  // link numbers it defines
  };
  struct Outgoing {
    RpcBatchWriter batch;
    std::deque<Finished> full;  // finished messages, in order
    void cut();
  };
  struct PeerState {
    std::array<Outgoing, TRANSFER_CLASS_COUNT> out;
    RpcLinkSendTable sent;
    // Shared with a message being dispatched, which a handler may outlive
    // the link for.
    std::shared_ptr<RpcLinkReceiveTable> received = std::make_shared<RpcLinkReceiveTable>();
  };
  struct HeldCall {
    int sender = 0;
    double until = 0;
    std::string path, method;
    std::vector<Variant> args;
  };
  struct CachedNode {
    Ref<Node> node;
    uint64_t message = 0;  // valid for this message only
  };
  // Counts a refused call and logs it, a few lines a second per sender.
  void drop_call(const std::string& path, const std::string& method, int sender, const char* rule,
                 const std::string& why);
  // Reports the refusals each sender had held back in seconds now over.
  void report_held_refusals();
  double log_clock() const;
  // Runs a checked call; a wrong argument is dropped with a log line.
  void invoke(Node* node, const MethodInfo& m, int sender, const std::vector<Variant>& args,
              const std::string& path, const std::string& method);
  // Held calls whose sender is now the host run; those past their time go.
  void release_held();
  double now() const;
  void forget_peers();

  std::shared_ptr<MultiplayerPeer> peer_;
  std::map<int, PeerState> peers_;  // connected peers
  int host_id_ = HOST_ID;
  std::vector<NetEvent> events_;
  std::vector<uint8_t> scratch_;
  std::string path_scratch_;  // the path of the call being queued
  // By the message's own text number and by link number.
  std::vector<CachedNode> node_cache_, link_node_cache_;
  uint64_t messages_dispatched_ = 0;
  std::map<int, LogThrottle> refusal_logs_;  // senders with refusals lately
  std::deque<HeldCall> held_;
  uint64_t calls_sent_ = 0, calls_received_ = 0, calls_dropped_ = 0;
};

}  // namespace engine
