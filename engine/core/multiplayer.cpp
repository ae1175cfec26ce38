/*
 * Serves remote calls with no network: a call to this peer or to every peer runs here if the
 * method allows it, and any other peer gets a warning.
 */
#include "engine/core/multiplayer.h"

#include "engine/core/log.h"
#include "engine/core/node.h"

namespace engine {

void MultiplayerApi::run_local(Node* node, const MethodInfo& m, const Variant* args, int argc, int sender) {
  // Restored afterwards, so a call made inside another leaves the outer sender readable.
  int saved = sender_id_;
  sender_id_ = sender;
  CallError err;
  int bad = -1;
  ClassInfo::call(m, node, args, argc, err, bad);
  sender_id_ = saved;
  if (err != CallError::OK)
    print_error("rpc {} on {}: {}", m.name, node->get_path_string(), call_error_text(err));
}

void MultiplayerApi::send_rpc(Node* node, int peer, const MethodInfo& m, const Variant* args, int argc) {
  int me = get_unique_id();
  if (peer == 0 || peer == me) {
    if (m.rpc.call_local) run_local(node, m, args, argc, me);
    return;
  }
  print_warning("rpc {} on {}: no peer {} to send to", m.name, node->get_path_string(), peer);
}

}  // namespace engine
