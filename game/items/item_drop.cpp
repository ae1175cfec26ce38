#include "game/items/item_drop.h"

#include "engine/canvas/node_2d.h"
#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "game/lobby/lobby_system.h"

namespace game {
using namespace engine;

namespace {
Node* find_world(const Node* from) {
  SceneTree* tree = from ? from->get_tree() : nullptr;
  Node* world = tree ? tree->get_first_node_in_group("World") : nullptr;
  return world && world->has_method("request_drop_item") ? world : nullptr;
}
}  // namespace

namespace {
// The host's peer id when a drop can reach it now, else 0.
int64_t reachable_host(const Node* from) {
  LobbySystem* lobby = get_lobby_system(from);
  int64_t host = lobby ? lobby->host_peer_id : 0;
  if (host <= 0) return 0;
  MultiplayerApi* mp = from->get_multiplayer();
  if (host == mp->get_unique_id()) return host;
  for (int peer : mp->get_peers())
    if (peer == host) return host;
  return 0;
}
}  // namespace

bool ItemDrop::can_send(const Node* from) { return find_world(from) && reachable_host(from) > 0; }

bool ItemDrop::send(Node* from, const Dictionary& record, Vector2 position) {
  Node* world = find_world(from);
  if (!world) {
    print_error("[ItemDrop] World não encontrado: item mantido no slot");
    return false;
  }
  // Without a known host (a lobby-server reconnect, say) or a link to it,
  // nobody would take the drop: the item stays with its owner.
  int64_t host = reachable_host(from);
  if (host <= 0) {
    print_warning("[ItemDrop] host desconhecido ou desconectado: item mantido no slot");
    return false;
  }
  if (host == from->get_multiplayer()->get_unique_id()) {
    world->call("request_drop_item", {Variant(record), Variant(position)});
  } else {
    world->rpc_id(int(host), "request_drop_item", record, position);
  }
  return true;
}

bool ItemDrop::drop_point(const Node* from, Vector2& out) {
  SceneTree* tree = from ? from->get_tree() : nullptr;
  auto* body = tree ? dynamic_cast<Node2D*>(tree->get_first_node_in_group("player_body")) : nullptr;
  if (!body) return false;
  out = body->get_global_position();
  return true;
}

}  // namespace game
