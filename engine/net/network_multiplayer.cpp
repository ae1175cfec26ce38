/*
 * Turns calls on nodes into batched messages for each peer and runs the calls that arrive.
 * send_rpc() adds a call to the batch of its transfer class for each target, and flush() hands the
 * batches to the transport. poll() keeps the peer list in step with the transport's events and
 * gives packets to dispatch_message(), which checks node, method and caller rule before invoke().
 * Calls that only the host may make wait in held_ when they come from another peer, and later
 * polls run or drop them. Refused calls end in drop_call(), which counts them and limits the log
 * lines per sender.
 */
#include "engine/net/network_multiplayer.h"

#include <chrono>

#include "engine/core/log.h"
#include "engine/core/node.h"
#include "engine/core/scene_tree.h"
#include "engine/net/rpc_batch_reader.h"
#include "engine/net/variant_codec.h"

namespace engine {

// send_rpc() picks the outgoing queue by RpcTransfer and flush() casts the queue's index to
// TransferClass, so the values must agree.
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
    case RpcCaller::AUTHORITY_OR_HOST:
      return "authority or host";
  }
  return "?";
}

// Marks a path or method that the reader has not filled in yet, so the error report after the loop
// in dispatch_message() knows whether it can name the call.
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
  // Cleared before the signals, so a handler sees no old peers and may change the list freely; the
  // ids come from the copy.
  peers_.clear();
  for (int id : gone) peer_disconnected.emit(id);
}

void NetworkMultiplayer::set_multiplayer_peer(std::shared_ptr<MultiplayerPeer> peer) {
  if (peer == peer_) return;
  // Installed before the old peers are reported gone, so their handlers already see the new
  // transport.
  peer_ = std::move(peer);
  forget_peers();
}

// Peer 0 addresses everyone and this process's own id means a local call only. The caller-rule
// warnings do not stop the call; it is still queued.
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
  else if (m.rpc.caller == RpcCaller::AUTHORITY_OR_HOST && me != host_id_ &&
           node->get_multiplayer_authority() != me)
    print_warning("rpc {} on {}: sent by peer {}, neither the node's authority {} nor the host {}", m.name,
                  node->get_path_string(), me, node->get_multiplayer_authority(), host_id_);

  // Runs before the arguments are encoded: the method called may itself send calls, which would
  // overwrite scratch_.
  if (m.rpc.call_local && (peer == 0 || peer == me)) run_local(node, m, args, argc, me);
  if (peer == me) return;
  if (peer != 0 && !peers_.count(peer)) {
    print_warning("rpc {} on {}: no peer {} to send to", m.name, node->get_path_string(), peer);
    return;
  }
  if (peers_.empty()) return;

  // Encoded once and shared by all receivers; only the batches differ per peer.
  scratch_.clear();
  for (int i = 0; i < argc; ++i) VariantCodec::encode(args[i], scratch_);
  node->write_path_string(path_scratch_);
  const std::string_view path = path_scratch_;
  const auto cls = static_cast<size_t>(m.rpc.transfer);
  auto queue = [&](PeerState& state) {
    Outgoing& o = state.out[cls];
    // The 16 is headroom for what the batch adds around a call. An empty batch takes a call of any
    // size, so one larger than BATCH_LIMIT travels in a message that starts with it.
    if (!o.batch.empty() && o.batch.size() + scratch_.size() + path.size() + m.name.size() + 16 > BATCH_LIMIT)
      o.cut();
    // Numbers newly given to texts on this link are written to the reliable batch even when the
    // call itself goes unreliably, so a lost packet does not take the definition with it.
    Outgoing& reliable = state.out[static_cast<size_t>(TransferClass::RELIABLE)];
    o.batch.add_call(path, m.name, static_cast<uint8_t>(argc), scratch_, &state.sent, &reliable.batch);
    ++calls_sent_;
  };
  if (peer != 0) {
    queue(peers_[peer]);
  } else {
    for (auto& [id, state] : peers_) queue(state);
  }
}

double NetworkMultiplayer::now() const { return get_tree() ? get_tree()->get_time() : 0.0; }

void NetworkMultiplayer::release_held() {
  if (held_.empty()) return;
  std::deque<HeldCall> waiting;
  // Swapped out so that calls still waiting can be put back in their order while the rest are run
  // or dropped.
  waiting.swap(held_);
  const double t = now();
  SceneTree* tree = get_tree();
  for (HeldCall& h : waiting) {
    // host_id_ is read anew for each call, since a call run earlier in this loop may change it.
    // With until at 12.0 a call still waits at 12.0 and is dropped at 12.1.
    if (h.sender != host_id_) {
      if (t <= h.until) {
        held_.push_back(std::move(h));
      } else {
        drop_call(h.path, h.method, h.sender, "host", "sender is not the host (held 2 s)");
      }
      continue;
    }
    // Only the path text was kept, so the node is looked up again; it may have been removed or
    // replaced during the wait.
    Node* node = tree ? tree->get_root()->get_node_or_null(NodePath(h.path)) : nullptr;
    const MethodInfo* m = node ? node->get_class_info().find_method(h.method) : nullptr;
    if (!node || !m) {
      drop_call(h.path, h.method, h.sender, "host", "no such node any more");
      continue;
    }
    invoke(node, *m, h.sender, h.args, h.path, h.method);
  }
}

// The numbers this message defines stay with its bytes, so flush() can take back exactly those if
// the message cannot be sent.
void NetworkMultiplayer::Outgoing::cut() {
  Finished f;
  f.bytes = batch.take(&f.defined);
  full.push_back(std::move(f));
}

void NetworkMultiplayer::poll() {
  release_held();
  if (!refusal_logs_.empty()) report_held_refusals();
  if (!peer_) return;
  std::vector<NetEvent> events;
  // events_ stays empty while handlers run, so a poll() called from one does not touch the list
  // being walked here.
  events.swap(events_);
  events.clear();
  // This copy keeps the transport alive if a handler replaces it in the middle of the loop.
  std::shared_ptr<MultiplayerPeer> transport = peer_;
  transport->poll(events);
  for (NetEvent& e : events) {
    if (peer_ != transport) break;  // a handler replaced the transport
    switch (e.kind) {
      case NetEvent::Kind::CONNECTED:
        if (e.peer > 0 && e.peer != get_unique_id() && !peers_.count(e.peer)) {
          // Added before the signal, so a handler can already send to the new peer.
          peers_[e.peer];
          peer_connected.emit(e.peer);
        }
        break;
      case NetEvent::Kind::DISCONNECTED:
        // Erased before the signal, and a peer that was never listed raises none.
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
    // The reliable channel goes first: it carries the link's new numbers.
    for (size_t c = 0; c < state.out.size(); ++c) {
      Outgoing& o = state.out[c];
      if (!o.batch.empty()) o.cut();
      // If a send fails, the receiver never learns the numbers defined in that message, so they
      // are forgotten and must be defined again before later calls can use them.
      for (Finished& message : o.full)
        if (!peer_->send(id, static_cast<TransferClass>(c), message.bytes)) state.sent.forget(message.defined);
      o.full.clear();
    }
    state.sent.flushed();
  }
}

// now() stays at 0 without a tree, and the throttle's second would then never end; the steady
// clock fills in.
double NetworkMultiplayer::log_clock() const {
  if (SceneTree* tree = get_tree()) return tree->get_time();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void NetworkMultiplayer::drop_call(const std::string& path, const std::string& method, int sender,
                                   const char* rule, const std::string& why) {
  // Counts every refusal, including those the throttle keeps out of the log.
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

// Run from poll(), so the count of held lines is written even when the sender has gone quiet.
void NetworkMultiplayer::report_held_refusals() {
  const double now = log_clock();
  for (auto it = refusal_logs_.begin(); it != refusal_logs_.end();) {
    if (uint64_t held = it->second.take_held_back(now))
      print_warning("rpc dropped: {} more calls from peer {} refused, not logged one by one", held, it->first);
    // Taking the count above clears it, so a throttle whose second is over can be erased in the
    // same pass and the map does not keep an entry for every past sender.
    it = it->second.idle(now) ? refusal_logs_.erase(it) : std::next(it);
  }
}

void NetworkMultiplayer::invoke(Node* node, const MethodInfo& m, int sender, const std::vector<Variant>& args,
                                const std::string& path, const std::string& method) {
  // Restored afterwards because calls can nest: if the method leads to another invoke(), the outer
  // one still sees its own sender.
  const int saved = sender_id_;
  sender_id_ = sender;
  CallError err = CallError::OK;
  int bad = -1;
  ClassInfo::call(m, node, args.data(), static_cast<int>(args.size()), err, bad);
  sender_id_ = saved;
  if (err != CallError::OK) {
    std::string why = call_error_text(err);
    // bad counts from 0 and is -1 when no argument is to blame; the log counts from 1.
    if (bad >= 0) why += " (argument " + std::to_string(bad + 1) + ")";
    drop_call(path, method, sender, rule_name(m.rpc.caller), why);
  }
}

void NetworkMultiplayer::dispatch_message(int sender, TransferClass channel,
                                          std::span<const uint8_t> message) {
  SceneTree* tree = get_tree();
  auto state = peers_.find(sender);
  // The shared_ptr copy keeps the table alive for the reader even if a call run below disconnects
  // the sender and erases its state.
  std::shared_ptr<RpcLinkReceiveTable> link = state == peers_.end() ? nullptr : state->second.received;
  RpcBatchReader reader(message, link.get());
  // Node lookups are cached per distinct text in this message only: between
  // messages a node may be renamed or moved.
  const uint64_t serial = ++messages_dispatched_;
  RpcCall call;
  for (;;) {
    call.path = call.method = NO_TEXT;
    if (!reader.next(call)) break;
    ++calls_received_;
    if (!reader.known(call.path) || !reader.known(call.method)) {
      drop_call(reader.describe(call.path), reader.describe(call.method), sender, "-",
                "unknown path or name number on this link");
      continue;
    }
    const std::string& path = reader.text(call.path);
    const std::string& method = reader.text(call.method);

    // Resolve the path in the tree, once per distinct path in this message.
    const bool linked = call.path >= RpcBatchReader::LINK_TEXT;
    std::vector<CachedNode>& cache = linked ? link_node_cache_ : node_cache_;
    const size_t slot = linked ? call.path - RpcBatchReader::LINK_TEXT : call.path;
    if (cache.size() <= slot) cache.resize(slot + 1);
    CachedNode& cached = cache[slot];
    Node* node = cached.message == serial ? cached.node.get() : nullptr;
    // An earlier call in this message may have taken the node out of the tree, so a cached one is
    // checked again. A failed lookup is also retried, which finds a node that an earlier call has
    // just added.
    if (!node || !node->is_inside_tree()) {
      node = nullptr;
      // Only absolute paths are resolved; any other text ends as "no such node".
      if (tree && !path.empty() && path[0] == '/') node = tree->get_root()->get_node_by_text(path);
      // The scratch slot of a full table holds a different text each time.
      if (linked || call.path != RpcBatchWriter::MAX_TABLE) {
        cached.node = Ref<Node>(node);
        cached.message = serial;
      }
    }
    if (!node) {
      drop_call(path, method, sender, "-", "no such node");
      continue;
    }
    const MethodInfo* m = node->get_class_info().find_method(method);
    // Finding the method is not enough: it must be declared as a remote call, or peers could run
    // any method the class registers.
    if (!m || !m->is_rpc) {
      drop_call(path, method, sender, "-", "method not declared as a remote call");
      continue;
    }
    const char* rule = rule_name(m->rpc.caller);
    if (m->rpc.caller == RpcCaller::AUTHORITY && sender != node->get_multiplayer_authority()) {
      drop_call(path, method, sender, rule, "sender is not the node's authority");
      continue;
    }
    // From neither, a call of the second kind may still be a new host's.
    const bool host_rule = m->rpc.caller == RpcCaller::HOST ||
                           (m->rpc.caller == RpcCaller::AUTHORITY_OR_HOST && sender != node->get_multiplayer_authority());
    if (host_rule && sender != host_id_) {
      // Kept a while for a lobby change that makes the sender the host; the
      // calls it holds already keep the later ones behind them.
      size_t from_sender = 0;
      // Counted per sender, so one peer's waiting calls do not use up another's allowance.
      for (const HeldCall& h : held_) from_sender += h.sender == sender ? 1 : 0;
      if (from_sender >= HOST_HOLD_LIMIT) {
        drop_call(path, method, sender, rule, "sender is not the host (too many held)");
        continue;
      }
      // Path, method and arguments are stored by value, since the reader and call last only for
      // this message.
      held_.push_back({sender, now() + HOST_HOLD_SECONDS, path, method, call.args});
      continue;
    }
    invoke(node, *m, sender, call.args, path, method);
  }
  if (reader.error() != CodecError::OK) {
    if (reader.table_error()) {
      drop_call("?", "?", sender, "-",
                std::string("malformed path table (") + codec_error_text(reader.error()) + "); message dropped");
    } else {
      std::string why =
          std::string("malformed message (") + codec_error_text(reader.error()) + "); rest dropped";
      // The loop resets both fields before each read, so if they are set here they belong to the
      // call that failed, for example in its arguments. Calls read before it have already been
      // handled.
      const bool named = call.path != NO_TEXT && call.method != NO_TEXT;
      drop_call(named ? reader.describe(call.path) : "?", named ? reader.describe(call.method) : "?", sender,
                "-", why);
    }
  }
  (void)channel;
}

}  // namespace engine
