#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/ui/base_button.h"
#include "engine/ui/gui_manager.h"
#include "game/core/services.h"
#include "game/lobby/lobby_services.h"
#include "game/lobby/lobby_system.h"
#include "game/lobby/multiplayer_overlay.h"
#include "game/lobby/ui/lobby_menu.h"
#include "game/lobby/ui/lobby_ui_scenes.h"

namespace lobby_ui_test {

constexpr const char* OFFICIAL_KEY = "TEST-OFFICIAL-KEY-123";

// A game tree with the services and the multiplayer overlay holding the
// lobby screen; `config` says where the lobby server is.
struct Screen {
  // Scripted screens point at a port where nothing listens.
  static game::LobbyConfig nowhere() {
    game::LobbyConfig c;
    c.server = "127.0.0.1:1";
    return c;
  }
  explicit Screen(const std::string& tag, game::LobbyConfig config = nowhere()) {
    static bool registered = [] {
      game::register_lobby_ui_scenes(engine::content());
      game::register_lobby_scenes(engine::content());
      return true;
    }();
    (void)registered;
    std::filesystem::path settings = ::testing::TempDir() + "ht_lobby_ui_" + tag + ".cfg";
    std::filesystem::remove(settings);
    game::install_core_services(tree, {settings});
    config.official_key = OFFICIAL_KEY;
    game::install_lobby_services(tree, &config);
    engine::content().install(tree);
    lobby = tree.get_root()->get_node<game::LobbySystem>("LobbySystem");
    auto o = tree.instantiate(game::MultiplayerOverlay::SCENE);
    overlay = dynamic_cast<game::MultiplayerOverlay*>(tree.get_root()->add_child_node(std::move(o)));
    menu = overlay->get_node<game::LobbyMenu>("LobbyMenu");
    tree.advance_frames(2);
  }
  template <class T = engine::Node>
  T* find(const char* name) const {
    return dynamic_cast<T*>(menu->find_child(name));
  }
  // Feeds one lobby-server message as if it had arrived.
  void receive(const std::string& json) { lobby->_ws_parse_packet(json); }
  engine::SceneTree tree;
  game::LobbySystem* lobby = nullptr;
  game::MultiplayerOverlay* overlay = nullptr;
  game::LobbyMenu* menu = nullptr;
};

// A click as the pointer makes it: down, pressed, up.
inline void click(engine::BaseButton* b) {
  ASSERT_TRUE(b);
  ASSERT_FALSE(b->is_disabled());
  b->button_down.emit();
  b->pressed.emit();
  b->button_up.emit();
}

// Runs the trees' frames until `done` holds (real sockets: real waiting).
inline bool pump(const std::vector<engine::SceneTree*>& trees, const std::function<bool()>& done,
                 double seconds = 5.0) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    for (engine::SceneTree* t : trees) t->iteration(engine::SceneTree::PHYSICS_STEP);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

}  // namespace lobby_ui_test
