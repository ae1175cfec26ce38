/*
 * Gives each peer a node named after its id and handles the host's call that sends clients to the
 * server-closed screen. Peers already connected are added in _ready; add_player_to_game is bound
 * by name so that others can be handed over later.
 */
#include "game/lobby/placeholder_world.h"

#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "game/core/game_mode.h"
#include "game/lobby/lobby_system.h"

namespace game {
using namespace engine;

void PlaceholderWorld::_bind_members(ClassInfo& info) {
  info.bind_method("add_player_to_game", &PlaceholderWorld::add_player_to_game);
  // Only the match's host may send every client to the server-closed screen.
  info.bind_rpc("force_server_close_screen", &PlaceholderWorld::force_server_close_screen,
                {RpcCaller::HOST, false, RpcTransfer::RELIABLE});
}

PlaceholderWorld::PlaceholderWorld() : Node2D("World") {
  add_to_group("World");
  add_to_group("world");
}

void PlaceholderWorld::_ready() {
  auto* mode = get_tree()->get_root()->get_node<GameMode>("GameMode");
  MultiplayerApi* mp = get_multiplayer();
  // A dedicated server gets no player node for itself. Without a GameMode node the local side
  // counts as a player.
  if (!(mode && mode->is_server)) add_player_to_game(mp->get_unique_id());
  for (int peer : mp->get_peers()) add_player_to_game(peer);
}

void PlaceholderWorld::add_player_to_game(int64_t peer_id) {
  std::string name = std::to_string(peer_id);
  // The name doubles as the duplicate check: if peer 7 is listed in _ready and handed over again
  // later, the second call finds node "7" and returns.
  if (get_node_or_null(name)) return;
  auto* mode = get_tree()->get_root()->get_node<GameMode>("GameMode");
  if (mode && mode->is_server && peer_id == get_multiplayer()->get_unique_id()) return;
  auto* p = create_child<Node2D>(name);
  p->add_to_group("player");
  p->add_to_group("players");
  p->set_multiplayer_authority(int(peer_id));
  print("[World] jogador {} entrou", peer_id);
}

void PlaceholderWorld::force_server_close_screen() {
  auto* mode = get_tree()->get_root()->get_node<GameMode>("GameMode");
  // A dedicated server ignores the call and so keeps its lobby connection and scene.
  if (mode && mode->is_server) return;
  print("[World] Servidor dedicado solicitou fechamento suave.");
  if (LobbySystem* l = get_lobby_system(this)) l->user_disconnect();
  // Deferred, so the scene holding this node is not replaced while its own method is still
  // running.
  get_tree()->call_deferred_change_scene("menu/ERROR/server_close");
}

}  // namespace game
