/*
 * Whole games run against a real lobby server inside the test process, to check what the error
 * screens say and what they leave behind. The first test takes two games from the menu through a
 * lobby into a match, swaps one game's scene for an error screen and follows it back to a working
 * menu. The second lets a connection fail in three ways and compares the texts shown. Everything
 * runs on one thread, so a game moves on only while pump() or frames() steps it, and all games
 * that must answer each other have to be stepped together.
 */
#include "game/menu/error_screen.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine/canvas/canvas_layer.h"
#include "engine/core/log.h"
#include "engine/ui/text_label.h"
#include "game/core/services.h"
#include "game/lobby/lobby_system.h"
#include "game/lobby/multiplayer_overlay.h"
#include "tests/apps/hollowtown-lobby/support/lobby_server_harness.h"
#include "tests/game/lobby/harness_config.h"
#include "tests/apps/hollowtown-lobby/support/test_certificate.h"
#include "tests/game/menu/menu_fixture.h"
#include "tests/support/silent_listener.h"

using namespace engine;
using namespace game;
using namespace menu_test;
using Harness = game::lobby_server::testing::LobbyServerHarness;

namespace {
// A game as the app starts it, talking to the harness's lobby server.
struct Game {
  Game(const Harness& h, const std::string& tag) : Game(game::testing::harness_config(h), tag) {}
  Game(const LobbyConfig& c, const std::string& tag) {
    register_scenes();
    // The tag names the config file, so two games in one test need different tags to keep their
    // settings apart.
    install_core_services(tree, {::testing::TempDir() + "ht_menu_" + tag + ".cfg"});
    install_lobby_services(tree, &c);
    install_menu_services(tree);
    content().install(tree);
    // The lobby services have to be installed before this lookup, and all services are in place
    // before the main menu becomes the scene.
    lobby = tree.get_root()->get_node<LobbySystem>("LobbySystem");
    tree.change_scene_to_file(MainMenu::SCENE);
  }
  // Null while another kind of scene is current, which lets the waits below use it as a condition.
  MainMenu* menu() const { return dynamic_cast<MainMenu*>(tree.get_current_scene()); }
  // Gives 0 until the server has assigned an id, so the waits can test it as a plain truth value.
  int64_t id() const { return lobby->ws_peer_id.empty() ? 0 : std::stoll(lobby->ws_peer_id); }
  size_t peers() const { return tree.get_multiplayer()->get_peers().size(); }
  Node* world() { return tree.get_first_node_in_group("World"); }
  // Mutable so that the const helpers above can call the tree's non-const methods.
  mutable SceneTree tree;
  LobbySystem* lobby = nullptr;
};

// Frames of 1/60 s for every game until `done` (real sockets: real waiting).
bool pump(const std::vector<Game*>& games, const std::function<bool()>& done, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    // Each pass advances every game by one fixed step however little real time went by. With a
    // sleep of about 1 ms per pass, game timers can run many times faster than the clock that
    // limits the wait.
    for (Game* g : games) g->tree.iteration(SceneTree::PHYSICS_STEP);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // Asked again after the deadline, so a limit that is already spent still reports the real state.
  return done();
}

// Steps without sleeping, for waits measured in game time: 60 frames make one second.
void frames(const std::vector<Game*>& games, int n) {
  for (int i = 0; i < n; ++i)
    for (Game* g : games) g->tree.iteration(SceneTree::PHYSICS_STEP);
}

std::string label_text(Node* screen, const char* name) {
  auto* label = dynamic_cast<TextLabel*>(screen->find_child(name));
  // The placeholder text makes a missing label fail the comparison readably instead of
  // dereferencing null.
  return label ? label->get_text() : "(no label)";
}

struct ErrorScreens : ::testing::TestWithParam<const char*> {
  // A fixture member outlives the test body's locals, so the games are destroyed before the server
  // they talk to.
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
  // Connected before the request is sent, so the answer cannot be missed.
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
  // Player nodes are named after their peer id. The name is taken now, while the connection that
  // supplies the id is still up.
  std::string b_player = std::to_string(b.id());
  ASSERT_TRUE(pump(
      both,
      [&] {
        return a.peers() == 1 && b.peers() == 1 && a.world() && b.world() &&
               a.world()->get_node_or_null(b_player);
      },
      20))
      << "the match did not start";
  // The world hangs below the main menu scene, so replacing that scene takes the world away with
  // it.
  EXPECT_EQ(b.world()->get_path_string(), "/root/main_menu/Main/World");

  // The cause happens: the running scene becomes the error screen.
  b.tree.change_scene_to_file(GetParam());
  ASSERT_TRUE(pump(
      both, [&] { return dynamic_cast<ErrorScreen*>(b.tree.get_current_scene()) != nullptr; }, 2));
  auto* screen = dynamic_cast<ErrorScreen*>(b.tree.get_current_scene());
  if (std::string(GetParam()) == ErrorScreen::CONNECTION_LOST) {
    // This connection was made, so it was lost.
    EXPECT_EQ(label_text(screen, "message"), "Connection lost.");
  }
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
  // 20 frames are a third of a second. With the 60 that follow, at least 80 / 60 = 1.33 s have
  // passed before the second click, beyond the 0.8 s limit.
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
                           // Test names may not contain slashes, so only the last part of the path
                           // is kept: "menu/ERROR/connection_lost" gives "connection_lost".
                           // Without a slash, rfind gives npos, adding 1 wraps to 0 and the whole
                           // string is used.
                           std::string s = info.param;
                           return s.substr(s.rfind('/') + 1);
                         });

TEST(ConnectionErrorScreen, SaysWhyAConnectionWasNeverMade) {
  Harness server;
  ASSERT_TRUE(server.ok());
  LobbyConfig closed = game::testing::harness_config(server);
  {
    test::SilentListener gone;  // bound, then closed: nothing listens there
    closed.server = "127.0.0.1:" + std::to_string(gone.port());
  }
  // Stays in scope for the whole test, unlike the one above, so its port keeps taking connections
  // without answering.
  test::SilentListener silent;
  LobbyConfig hangs = game::testing::harness_config(server);
  hangs.server = "127.0.0.1:" + std::to_string(silent.port());
  // Keeps the failure well inside the 5 s wait below, and is the number quoted in the expected
  // "within 1 second" text.
  hangs.connect_timeout = 1;
  LobbyConfig wrong_key = game::testing::harness_config(server);
  wrong_key.secret_key = "00000000-0000-0000-0000-000000000000";
  struct Case {
    const char* what;
    LobbyConfig config;
    std::string title;
    std::string detail;
  };
  const Case cases[] = {
      {"nothing listens", closed, "Could not reach the lobby server.",
       "No connection to " + closed.server + " (connect: Connection refused)."},
      {"it never answers", hangs, "The lobby server did not answer.",
       hangs.server + " took the connection but gave no answer within 1 second."},
      {"it turns the game away", wrong_key, "The lobby server turned this game away.",
       wrong_key.server + " closed the connection before letting it in (Couldn't authenticate)."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Game g(c.config, std::string("never_") + c.what);
    ASSERT_TRUE(pump({&g}, [&] { return g.menu() && g.menu()->can_interact; }, 10));
    g.menu()->_on_button_pressed(g.menu()->get_button(1));
    g.lobby->user_connect("Ana");
    ASSERT_TRUE(pump({&g}, [&] { return dynamic_cast<ErrorScreen*>(g.tree.get_current_scene()) != nullptr; }, 5));
    Node* screen = g.tree.get_current_scene();
    // The three failures share one scene; only the title and detail tell them apart.
    EXPECT_EQ(screen->get_name(), "connection_lost");
    EXPECT_EQ(label_text(screen, "message"), c.title);
    EXPECT_EQ(label_text(screen, "detail"), c.detail);
    EXPECT_NE(label_text(screen, "hint").find("connect again"), std::string::npos);
  }
}
