#include "engine/net/network_multiplayer.h"

#include <chrono>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "engine/net/rpc_batch_reader.h"
#include "engine/net/variant_codec.h"

namespace engine {

static_assert(int(RpcTransfer::RELIABLE) == int(TransferClass::RELIABLE) &&
                  int(RpcTransfer::UNRELIABLE) == int(TransferClass::UNRELIABLE) &&
                  int(RpcTransfer::UNRELIABLE_ORDERED) == int(TransferClass::UNRELIABLE_ORDERED),
              "a method's transfer class is its channel");

namespace {

const char* rule_name(RpcCaller caller) {
  switch (caller) {
    case RpcCaller::AUTHORITY:
      return "authority";
    case RpcCaller::ANY_PEER:
      return "any peer";
    case RpcCaller::HOST:
      return "host";
  }
  return "?";
}

constexpr uint32_t NO_TEXT = UINT32_MAX;

}  // namespace

NetworkMultiplayer::~NetworkMultiplayer() = default;

int NetworkMultiplayer::get_unique_id() const { return peer_ ? peer_->get_unique_id() : HOST_ID; }

std::vector<int> NetworkMultiplayer::get_peers() const {
  std::vector<int> ids;
  ids.reserve(peers_.size());
  for (const auto& [id, state] : peers_) ids.push_back(id);
  return ids;
}

void NetworkMultiplayer::forget_peers() {
  std::vector<int> gone = get_peers();
  peers_.clear();
  for (int id : gone) peer_disconnected.emit(id);
}

void NetworkMultiplayer::set_multiplayer_peer(std::shared_ptr<MultiplayerPeer> peer) {
  if (peer == peer_) return;
  peer_ = std::move(peer);
  forget_peers();
}

void NetworkMultiplayer::send_rpc(Node* node, int peer, const MethodInfo& m, const Variant* args, int argc) {
  if (!peer_) return MultiplayerApi::send_rpc(node, peer, m, args, argc);
  const int me = get_unique_id();
  if (peer < 0) {
    print_warning("rpc {} on {}: no peer {} to send to", m.name, node->get_path_string(), peer);
    return;
  }
  if (argc > RpcBatchReader::MAX_ARGS) {
    print_error("rpc {} on {}: more than {} arguments", m.name, node->get_path_string(),
                RpcBatchReader::MAX_ARGS);
    return;
  }
  // The receiver decides; the sender only says when its own view disagrees.
  if (m.rpc.caller == RpcCaller::AUTHORITY && node->get_multiplayer_authority() != me)
    print_warning("rpc {} on {}: sent by peer {}, not the node's authority {}", m.name,
                  node->get_path_string(), me, node->get_multiplayer_authority());
  else if (m.rpc.caller == RpcCaller::HOST && me != host_id_)
    print_warning("rpc {} on {}: sent by peer {}, not the host {}", m.name, node->get_path_string(), me,
                  host_id_);

  if (m.rpc.call_local && (peer == 0 || peer == me)) run_local(node, m, args, argc, me);
  if (peer == me) return;
  if (peer != 0 && !peers_.count(peer)) {
    print_warning("rpc {} on {}: no peer {} to send to", m.name, node->get_path_string(), peer);
    return;
  }
  if (peers_.empty()) return;

  scratch_.clear();
  for (int i = 0; i < argc; ++i) VariantCodec::encode(args[i], scratch_);
  const std::string path = node->get_path_string();
  const auto cls = static_cast<size_t>(m.rpc.transfer);
  auto queue = [&](PeerState& state) {
    Outgoing& o = state.out[cls];
    if (!o.batch.empty() && o.batch.size() + scratch_.size() + path.size() + m.name.size() + 16 > BATCH_LIMIT)
      o.full.push_back(o.batch.take());
    o.batch.add_call(path, m.name, static_cast<uint8_t>(argc), scratch_);
    ++calls_sent_;
  };
  if (peer != 0) {
    queue(peers_[peer]);
  } else {
    for (auto& [id, state] : peers_) queue(state);
  }
}

void NetworkMultiplayer::poll() {
  if (!refusal_logs_.empty()) report_held_refusals();
  if (!peer_) return;
  std::vector<NetEvent> events;
  events.swap(events_);
  events.clear();
  std::shared_ptr<MultiplayerPeer> transport = peer_;
  transport->poll(events);
  for (NetEvent& e : events) {
    if (peer_ != transport) break;  // a handler replaced the transport
    switch (e.kind) {
      case NetEvent::Kind::CONNECTED:
        if (e.peer > 0 && e.peer != get_unique_id() && !peers_.count(e.peer)) {
          peers_[e.peer];
          peer_connected.emit(e.peer);
        }
        break;
      case NetEvent::Kind::DISCONNECTED:
        if (peers_.erase(e.peer)) peer_disconnected.emit(e.peer);
        break;
      case NetEvent::Kind::PACKET:
        if (peers_.count(e.peer)) dispatch_message(e.peer, e.channel, e.data);
        break;
      case NetEvent::Kind::CONNECTION_FAILED:
        connection_failed.emit();
        break;
      case NetEvent::Kind::SERVER_DISCONNECTED:
        server_disconnected.emit();
        break;
    }
  }
  events.clear();
  events_.swap(events);  // keep the capacity
}

void NetworkMultiplayer::flush() {
  if (!peer_) return;
  for (auto& [id, state] : peers_) {
    for (size_t c = 0; c < state.out.size(); ++c) {
      Outgoing& o = state.out[c];
      for (auto& message : o.full) peer_->send(id, static_cast<TransferClass>(c), message);
      o.full.clear();
      if (!o.batch.empty()) {
        std::vector<uint8_t> message = o.batch.take();
        peer_->send(id, static_cast<TransferClass>(c), message);
      }
    }
  }
}

double NetworkMultiplayer::log_clock() const {
  if (SceneTree* tree = get_tree()) return tree->get_time();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void NetworkMultiplayer::drop_call(const std::string& path, const std::string& method, int sender,
                                   const char* rule, const std::string& why) {
  ++calls_dropped_;
  // Path and method are the sender's own text: a peer that floods refused
  // calls, or names them at length, must not fill the log.
  const double now = log_clock();
  LogThrottle& throttle = refusal_logs_[sender];
  if (uint64_t held = throttle.take_held_back(now))
    print_warning("rpc dropped: {} more calls from peer {} refused, not logged one by one", held, sender);
  if (!throttle.allow(now)) return;
  print_warning("rpc dropped: node \"{}\" method \"{}\" from peer {} (rule: {}): {}", clip_for_log(path),
                clip_for_log(method), sender, rule, why);
}

void NetworkMultiplayer::report_held_refusals() {
  const double now = log_clock();
  for (auto it = refusal_logs_.begin(); it != refusal_logs_.end();) {
    if (uint64_t held = it->second.take_held_back(now))
      print_warning("rpc dropped: {} more calls from peer {} refused, not logged one by one", held, it->first);
    it = it->second.idle(now) ? refusal_logs_.erase(it) : std::next(it);
  }
}

void NetworkMultiplayer::dispatch_message(int sender, TransferClass channel,
                                          std::span<const uint8_t> message) {
  SceneTree* tree = get_tree();
  RpcBatchReader reader(message);
  node_cache_.clear();
  RpcCall call;
  for (;;) {
    call.path = call.method = NO_TEXT;
    if (!reader.next(call)) break;
    ++calls_received_;
    const std::string& path = reader.text(call.path);
    const std::string& method = reader.text(call.method);

    // Resolve the path in the tree, once per distinct path in this message.
    Node* node = nullptr;
    const bool cacheable = call.path < RpcBatchWriter::MAX_TABLE;
    if (cacheable && call.path < node_cache_.size()) node = node_cache_[call.path].get();
    if (!node || !node->is_inside_tree()) {
      node = nullptr;
      if (tree && !path.empty() && path[0] == '/') node = tree->get_root()->get_node_or_null(NodePath(path));
      if (cacheable) {
        if (node_cache_.size() <= call.path) node_cache_.resize(call.path + 1);
        node_cache_[call.path] = Ref<Node>(node);
      }
    }
    if (!node) {
      drop_call(path, method, sender, "-", "no such node");
      continue;
    }
    const MethodInfo* m = node->get_class_info().find_method(method);
    if (!m || !m->is_rpc) {
      drop_call(path, method, sender, "-", "method not declared as a remote call");
      continue;
    }
    const char* rule = rule_name(m->rpc.caller);
    if (m->rpc.caller == RpcCaller::AUTHORITY && sender != node->get_multiplayer_authority()) {
      drop_call(path, method, sender, rule, "sender is not the node's authority");
      continue;
    }
    if (m->rpc.caller == RpcCaller::HOST && sender != host_id_) {
      drop_call(path, method, sender, rule, "sender is not the host");
      continue;
    }
    const int saved = sender_id_;
    sender_id_ = sender;
    CallError err = CallError::OK;
    int bad = -1;
    ClassInfo::call(*m, node, call.args.data(), static_cast<int>(call.args.size()), err, bad);
    sender_id_ = saved;
    if (err != CallError::OK) {
      std::string why = call_error_text(err);
      if (bad >= 0) why += " (argument " + std::to_string(bad + 1) + ")";
      drop_call(path, method, sender, rule, why);
    }
  }
  if (reader.error() != CodecError::OK) {
    std::string why =
        std::string("malformed message (") + codec_error_text(reader.error()) + "); rest dropped";
    const bool named = call.path != NO_TEXT && call.method != NO_TEXT;
    drop_call(named ? reader.text(call.path) : "?", named ? reader.text(call.method) : "?", sender, "-", why);
  }
  (void)channel;
}

}  // namespace engine
