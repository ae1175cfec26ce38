#include "game/menu/error_screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine/canvas/canvas_layer.h"
#include "engine/core/log.h"
#include "game/core/services.h"
#include "game/lobby/lobby_system.h"
#include "game/lobby/multiplayer_overlay.h"
#include "tests/apps/hollowtown-lobby/support/lobby_server_harness.h"
#include "tests/apps/hollowtown-lobby/support/test_certificate.h"
#include "tests/game/menu/menu_fixture.h"

using namespace engine;
using namespace game;
using namespace menu_test;
using Harness = game::lobby_server::testing::LobbyServerHarness;

namespace {
// A game as the app starts it, talking to the harness's lobby server.
struct Game {
  Game(const Harness& h, const std::string& tag) {
    register_scenes();
    install_core_services(tree, {::testing::TempDir() + "ht_menu_" + tag + ".cfg"});
    LobbyConfig c;
    c.server = "127.0.0.1:" + std::to_string(h.port());
    c.secret_key = Harness::kSecret;
    c.ca_file = game::lobby_server::testing::TestCertificate::shared().cert_file;
    install_lobby_services(tree, &c);
    install_menu_services(tree);
    content().install(tree);
    lobby = tree.get_root()->get_node<LobbySystem>("LobbySystem");
    tree.change_scene_to_file(MainMenu::SCENE);
  }
  MainMenu* menu() const { return dynamic_cast<MainMenu*>(tree.get_current_scene()); }
  int64_t id() const { return lobby->ws_peer_id.empty() ? 0 : std::stoll(lobby->ws_peer_id); }
  size_t peers() const { return tree.get_multiplayer()->get_peers().size(); }
  Node* world() { return tree.get_first_node_in_group("World"); }
  mutable SceneTree tree;
  LobbySystem* lobby = nullptr;
};

// Frames of 1/60 s for every game until `done` (real sockets: real waiting).
bool pump(const std::vector<Game*>& games, const std::function<bool()>& done, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    for (Game* g : games) g->tree.iteration(SceneTree::PHYSICS_STEP);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}

void frames(const std::vector<Game*>& games, int n) {
  for (int i = 0; i < n; ++i)
    for (Game* g : games) g->tree.iteration(SceneTree::PHYSICS_STEP);
}

struct ErrorScreens : ::testing::TestWithParam<const char*> {
  Harness server;
};
}  // namespace

TEST_P(ErrorScreens, LeaveNoWorldMeshOrSocketAndLeadBackToAWorkingMenu) {
  ASSERT_TRUE(server.ok());
  Game a(server, "a"), b(server, "b");
  std::vector<Game*> both{&a, &b};
  // Both players choose Play on the carousel.
  ASSERT_TRUE(pump(
      both, [&] { return a.menu() && a.menu()->can_interact && b.menu()->can_interact; }, 10));
  for (Game* g : both) g->menu()->_on_button_pressed(g->menu()->get_button(1));
  ASSERT_TRUE(pump(
      both,
      [&] {
        return dynamic_cast<MultiplayerOverlay*>(a.menu()->get_current_overlay()) &&
               dynamic_cast<MultiplayerOverlay*>(b.menu()->get_current_overlay());
      },
      5));
  a.lobby->user_connect("Ana");
  b.lobby->user_connect("Bo");
  ASSERT_TRUE(pump(
      both, [&] { return a.id() && b.id(); }, 5));
  Variant created;
  a.lobby->signal_lobby_created.connect([&](const Variant& l) { created = l; });
  a.lobby->lobby_create();
  ASSERT_TRUE(pump(
      both, [&] { return !created.is_nil(); }, 5));
  b.lobby->lobby_join(created.as_dictionary().get("id").as_string());
  ASSERT_TRUE(pump(
      both,
      [&] {
        const Array* p = a.lobby->current_lobby.get_ref("players").array_ptr();
        return p && p->size() == 2;
      },
      5));
  a.lobby->lobby_start_game();
  std::string b_player = std::to_string(b.id());
  ASSERT_TRUE(pump(
      both,
      [&] {
        return a.peers() == 1 && b.peers() == 1 && a.world() && b.world() &&
               a.world()->get_node_or_null(b_player);
      },
      20))
      << "the match did not start";
  EXPECT_EQ(b.world()->get_path_string(), "/root/main_menu/Main/World");

  // The cause happens: the running scene becomes the error screen.
  b.tree.change_scene_to_file(GetParam());
  ASSERT_TRUE(pump(
      both, [&] { return dynamic_cast<ErrorScreen*>(b.tree.get_current_scene()) != nullptr; }, 2));
  auto* screen = dynamic_cast<ErrorScreen*>(b.tree.get_current_scene());
  EXPECT_EQ(b.world(), nullptr);
  EXPECT_FALSE(b.lobby->_is_web_socket_connected());
  EXPECT_EQ(b.peers(), 0u);
  EXPECT_EQ(b.lobby->web_rtc_peer, nullptr);
  // The other player drops this one's player soon.
  EXPECT_TRUE(pump(
      both, [&] { return a.peers() == 0 && !a.world()->get_node_or_null(b_player); }, 2.0));

  // The close button does nothing before 0.8 s, then leads to a fresh menu.
  Vector2 close = centre_of(screen->get_close_button());
  click(b.tree, close);
  frames({&b}, 20);
  EXPECT_EQ(b.tree.get_current_scene(), screen);
  frames({&b}, 60);
  click(b.tree, close);
  frames({&b}, 20);
  MainMenu* fresh = b.menu();
  ASSERT_TRUE(fresh) << b.tree.get_current_scene()->get_name() << " closing=" << screen->is_closing
                     << " disabled=" << screen->get_close_button()->is_disabled() << " at " << close.x << ","
                     << close.y;
  // The loading the match began runs on over the scene changes, and leaves this menu shown.
  frames({&b}, 600);
  EXPECT_TRUE(dynamic_cast<CanvasLayer*>(fresh->get_node("carousel"))->is_visible());
  EXPECT_TRUE(fresh->can_interact);
  // A new connection from here works.
  b.lobby->user_connect("Bo");
  EXPECT_TRUE(pump(
      {&a, &b}, [&] { return b.id() != 0 && b.lobby->ws_connection_validated; }, 5));
}

INSTANTIATE_TEST_SUITE_P(Front, ErrorScreens,
                         ::testing::Values(ErrorScreen::CONNECTION_LOST, ErrorScreen::ACK_TIMEOUT,
                                           ErrorScreen::SERVER_CLOSE, ErrorScreen::UPDATE_GAME),
                         [](const auto& info) {
                           std::string s = info.param;
                           return s.substr(s.rfind('/') + 1);
                         });
