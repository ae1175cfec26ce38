/*
 * Brings a dedicated server up in one coroutine: connect to the lobby server, send the official
 * key, load the world, create the lobby, start the match. Each stage waits for a signal or a short
 * pause before the next, so their order matters. A quit request runs a second coroutine that warns
 * the clients before the process ends. Outside server mode the node does nothing.
 */
#include "game/lobby/server_lobby.h"

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "game/core/game_mode.h"
#include "game/lobby/lobby_system.h"

namespace game {
using namespace engine;

void ServerLobby::_ready() {
  auto* mode = get_tree()->get_root()->get_node<GameMode>("GameMode");
  if (!mode || !mode->is_server) return;
  // Deferred, so the start-up begins after _ready has returned. The routine is not awaited here;
  // it carries on across later frames.
  call_deferred([this] { _start_server().is_valid(); });
  get_tree()->quit_requested.connect(this, [this] { _graceful_shutdown().is_valid(); });
}

Routine<> ServerLobby::_start_server() {
  LobbySystem* lobby = get_lobby_system(this);
  if (!lobby) co_return;
  if (lobby->get_config().official_key.empty()) {
    // Without it no client would see this server's lobby as the official
    // one: like a missing world, the server stays up and hosts nothing.
    print_error(
        "[SERVER] no official key set, so no official lobby: give HOLLOWTOWN_OFFICIAL_KEY, "
        "HOLLOWTOWN_OFFICIAL_KEY_FILE or the settings' [lobby] official_key (scripts/lobby-cert writes "
        "lobby-official-key.txt in the data folder)");
    co_return;
  }
  print("[SERVER] Aguardando conexão...");
  co_await get_tree()->wait(2.0);
  lobby->user_connect(SERVER_NAME);
  // The key must wait for this confirmation, since the lobby system drops messages while its
  // socket is not open.
  co_await lobby->signal_client_connection_confirmed;
  print("[SERVER] Conectado! Enviando chave oficial...");
  lobby->user_update_info(Dictionary{{"color", "#ff0000"}, {"official_key", lobby->get_config().official_key}});
  co_await get_tree()->wait(0.3);
  print("[SERVER] Carregando World...");
  Node* root = get_tree()->get_root();
  Node* menu = root->get_node_or_null("main_menu");
  // Falls back to the root's first child when no main_menu exists, and gives up when the root has
  // no child at all.
  if (!menu) menu = root->get_child(0);
  if (!menu) {
    print_error("[SERVER] Não encontrou main_menu em /root!");
    co_return;
  }
  print("[SERVER] main_menu encontrado: {}", menu->get_path_string());
  // The names "Main" and, below, "World" repeat those of the client's MultiplayerOverlay, so under
  // main_menu the match root has the path main_menu/Main/World on both sides. Renaming either one
  // breaks that match.
  Node* main = menu->create_child<Node>("Main");
  auto world = get_tree()->instantiate(WORLD_SCENE);
  if (!world) {
    print_error("[SERVER] cena do mundo não encontrada: {}", WORLD_SCENE);
    co_return;
  }
  world->set_name("World");
  Node* w = main->add_child_node(std::move(world));
  print("[SERVER] World carregado em {}", w->get_path_string());
  co_await get_tree()->wait(0.5);
  // The lobby is created after the world is in the tree, so the match root already stands when
  // players can join.
  lobby->lobby_create();
  co_await lobby->signal_lobby_created;
  co_await get_tree()->wait(0.3);
  co_await iniciar_partida();
  print("[SERVER] Servidor pronto!");
}

// Writes the match state into the lobby record first and sends the start 0.3 seconds later, so the
// record is sent ahead of the start. A lobby without an id is logged as "?".
Routine<> ServerLobby::iniciar_partida() {
  LobbySystem* lobby = get_lobby_system(this);
  const Variant& id = lobby->current_lobby.get_ref("id");
  print("[SERVER] Sala: {} — iniciando...", id.is_nil() ? std::string("?") : id.to_string());
  lobby->lobby_update_data(Dictionary{{"official", true},
                                      {"player_limit", 12},
                                      {"match_in_progress", true},
                                      {"match_started", true},
                                      {"state", "surviving"},
                                      {"communication_mode", 1}});
  co_await get_tree()->wait(0.3);
  lobby->lobby_start_game();
  print("[SERVER] Partida iniciada!");
}

Routine<> ServerLobby::_graceful_shutdown() {
  // A repeated quit request returns here, so clients are warned once and the first run's countdown
  // stands.
  if (shutting_down_) co_return;
  shutting_down_ = true;
  print("[SERVER] Desligamento suave iniciado. Avisando clientes...");
  Node* world = get_tree()->get_first_node_in_group("World");
  // A world that lacks this method is skipped, and the shutdown goes on without a warning to
  // clients.
  if (world && world->has_method("force_server_close_screen")) world->rpc("force_server_close_screen");
  // The pause gives the call time to reach the clients before quitting ends the connection.
  co_await get_tree()->wait(1.0);
  get_tree()->quit(0);
}

}  // namespace game
