// The far side of the multi-process mesh test: a headless player's game that
// meets the others on the lobby server, joins the lobby named on its command
// line and plays on until it is killed, or for a minute at most. Its lobby
// settings come from the environment, as the game's do.
//
// usage: ht_mesh_peer_helper LOBBY_ID NAME

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>

#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "game/core/services.h"
#include "game/lobby/lobby_services.h"
#include "game/lobby/lobby_system.h"
#include "game/lobby/multiplayer_overlay.h"

using namespace engine;

int main(int argc, char** argv) {
  if (argc != 3) return 3;
  std::signal(SIGPIPE, SIG_IGN);
  game::register_lobby_scenes(content());
  SceneTree tree;
  tree.use_real_clock(true);
  content().install(tree);
  game::install_core_services(tree);
  game::install_lobby_services(tree);
  auto* lobby = tree.get_root()->get_node<game::LobbySystem>("LobbySystem");
  Node* menu = tree.get_root()->create_child<Node>("main_menu");
  tree.set_current_scene(menu);
  menu->add_child_node(content().instantiate(game::MultiplayerOverlay::SCENE));
  lobby->user_connect(argv[2]);

  using clock = std::chrono::steady_clock;
  const auto end = clock::now() + std::chrono::seconds(60);
  auto last = clock::now();
  bool joined = false;
  while (clock::now() < end && !tree.is_quitting()) {
    auto now = clock::now();
    tree.iteration(std::chrono::duration<double>(now - last).count());
    last = now;
    // The mesh is made at the Confirm answer.
    if (!joined && lobby->web_rtc_peer) {
      lobby->lobby_join(argv[1]);
      joined = true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  std::fflush(stdout);
  std::_Exit(0);
}
