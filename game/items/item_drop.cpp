/*
 * Finds the way a dropped item leaves this peer: the first node in group "World", provided it is
 * an ItemRoad. The road is looked up anew on each call and nothing is cached. send() reports
 * failure by itself even after can_send() said yes, because the host can go between the two calls.
 */
#include "game/items/item_drop.h"

#include "engine/canvas/node_2d.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/multiplayer.h"
#include "game/core/item_road.h"
#include "game/lobby/lobby_system.h"

namespace game {
using namespace engine;

ItemRoad* ItemDrop::road(const Node* from) {
  SceneTree* tree = from ? from->get_tree() : nullptr;
  return tree ? dynamic_cast<ItemRoad*>(tree->get_first_node_in_group("World")) : nullptr;
}

bool ItemDrop::can_send(const Node* from) {
  ItemRoad* r = road(from);
  return r && r->can_drop();
}

bool ItemDrop::send(Node* from, const Dictionary& record, Vector2 position) {
  ItemRoad* r = road(from);
  if (!r) {
    print_error("[ItemDrop] World não encontrado: item mantido no slot");
    return false;
  }
  if (!r->drop_item(record, position)) {
    print_warning("[ItemDrop] host desconhecido ou desconectado: item mantido no slot");
    return false;
  }
  return true;
}

int64_t ItemDrop::reachable_host(const Node* from) {
  LobbySystem* lobby = get_lobby_system(from);
  int64_t host = lobby ? lobby->host_peer_id : 0;
  if (host <= 0 || !from->get_multiplayer()) return 0;
  MultiplayerApi* mp = from->get_multiplayer();
  // Compared separately, so the host reaches itself whatever the peer list holds.
  if (host == mp->get_unique_id()) return host;
  for (int peer : mp->get_peers())
    if (peer == host) return host;
  return 0;
}

// Writes `out` just on success; on false the caller's value is unchanged, so the result must be
// tested first.
bool ItemDrop::drop_point(const Node* from, Vector2& out) {
  SceneTree* tree = from ? from->get_tree() : nullptr;
  auto* body = tree ? dynamic_cast<Node2D*>(tree->get_first_node_in_group("player_body")) : nullptr;
  if (!body) return false;
  out = body->get_global_position();
  return true;
}

}  // namespace game
