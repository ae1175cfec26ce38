#pragma once

#include <vector>

#include "engine/core/class_info.h"
#include "engine/core/signal.h"

namespace engine {

class Node;
class SceneTree;

// The tree's multiplayer API. The default is offline: this peer is 1, the
// only one, and the host; remote calls that also run locally run here, so
// single-player code takes the same path as networked code. The network
// layer installs a real one.
class MultiplayerApi {
 public:
  static constexpr int HOST_ID = 1;
  virtual ~MultiplayerApi() = default;

  virtual int get_unique_id() const { return HOST_ID; }
  // The peer whose call is running; the own id in a local run; 0 outside calls.
  virtual int get_remote_sender_id() const { return sender_id_; }
  virtual std::vector<int> get_peers() const { return {}; }
  virtual bool is_server() const { return true; }
  virtual bool has_multiplayer_peer() const { return false; }
  virtual bool is_offline() const { return true; }
  // The host's id, for calls only the host may make.
  virtual int get_host_id() const { return HOST_ID; }

  // Sends `m` on `node` to `peer` (0: every peer). Runs it here first when
  // the method also runs locally.
  virtual void send_rpc(Node* node, int peer, const MethodInfo& m, const Variant* args, int argc);

  // Frame hooks: poll at the start, flush after the frees.
  virtual void poll() {}
  virtual void flush() {}
  void set_tree(SceneTree* tree) { tree_ = tree; }
  SceneTree* get_tree() const { return tree_; }

  Signal<int> peer_connected;
  Signal<int> peer_disconnected;
  Signal<> connected_to_server;
  Signal<> connection_failed;
  Signal<> server_disconnected;

 protected:
  // Runs a call here with `sender` readable by the method.
  void run_local(Node* node, const MethodInfo& m, const Variant* args, int argc, int sender);
  int sender_id_ = 0;
  SceneTree* tree_ = nullptr;
};

}  // namespace engine
