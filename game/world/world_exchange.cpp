// Chat lines relayed to every peer and respawn requests to the host. Each
// acts only for the peer that sent it; names and colours come from the
// receiver's own tables, and text from players is cut and made inert.
#include "engine/canvas/rich_text_label.h"
#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "engine/core/utf8.h"
#include "game/lobby/lobby_system.h"
#include "game/world/world.h"

namespace game {
using namespace engine;

void World::rpc_world_chat(int64_t sender_id, std::string message, double, double, double) {
  if (is_dedicated_server()) return;
  if (sender_id != caller_id()) {
    print_warning("[World] rpc_world_chat recusado: peer {} fala como {}", caller_id(), sender_id);
    return;
  }
  message = utf8_truncate(message, CHAT_LIMIT);
  LobbySystem* l = lobby();
  Color colour = l ? l->get_player_color(sender_id) : Color(1, 1, 1, 1);
  Node* container = get_node_or_null("player_container");
  Node* player = container ? container->get_node_or_null(std::to_string(sender_id)) : nullptr;
  // The bubble is plain text: markup in it shows as typed.
  if (player && player->has_method("_create_chat_message"))
    player->call("_create_chat_message", {message, colour});
}

void World::rpc_global_chat(int64_t sender_id, std::string message, std::string, double, double, double) {
  if (is_dedicated_server()) return;
  if (sender_id != caller_id()) {
    print_warning("[World] rpc_global_chat recusado: peer {} fala como {}", caller_id(), sender_id);
    return;
  }
  // The name and colour are this peer's own for that sender, whatever the line says.
  LobbySystem* l = lobby();
  std::string name = l ? l->get_player_name(sender_id) : std::string();
  if (name.empty()) name = "Player";
  Color colour = l ? l->get_player_color(sender_id) : Color(1, 1, 1, 1);
  // The feed shows name and text as written (it makes them inert).
  std::string text = utf8_truncate(message, GLOBAL_CHAT_LIMIT);
  for (Node* feed : get_tree()->get_nodes_in_group("lobby_feed"))
    if (feed->has_method("add_global_chat_notification")) {
      feed->call("add_global_chat_notification", {name, colour, text});
      return;
    }
}

void World::request_respawn(int64_t peer_id) {
  if (!is_host()) return;
  if (peer_id != caller_id()) {
    print_warning("[World] request_respawn recusado: peer {} pede por {}", caller_id(), peer_id);
    return;
  }
  Node* container = get_node_or_null("player_container");
  Node* player = container ? container->get_node_or_null(std::to_string(peer_id)) : nullptr;
  // A player the host lost is made again, and then respawned like any other.
  if (!player) player = add_player_to_world(peer_id);
  if (!player) return;
  Vector2 at;
  auto spawns = get_tree()->get_nodes_in_group("spawn_point");
  if (!spawns.empty())
    if (auto* marker = dynamic_cast<Node2D*>(
            spawns[size_t(get_tree()->rng().randi_range(0, int64_t(spawns.size()) - 1))]))
      at = marker->get_global_position();
  if (!player->has_method("rpc_respawn")) return;
  if (peer_id == own_id()) {
    player->call("rpc_respawn", {at});
  } else {
    player->rpc_id(int(peer_id), "rpc_respawn", at);
  }
}

}  // namespace game
