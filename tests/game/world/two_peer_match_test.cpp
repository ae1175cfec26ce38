/*
 * Plays a whole two-player match in one process: two scene trees connect to one lobby server,
 * share a lobby, start the game and watch each other's survivors move. The trees advance only when
 * pump steps them, so each wait for the network goes through it. The stages build on one another:
 * both peer ids come first, then the lobby's id, then both players in the host's lobby, and only
 * then the start.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "engine/input/input.h"
#include "engine/io/content.h"
#include "game/core/services.h"
#include "game/zombie/zombie_services.h"
#include "game/lobby/lobby_services.h"
#include "game/lobby/lobby_system.h"
#include "game/lobby/multiplayer_overlay.h"
#include "game/player/player.h"
#include "game/player/player_body.h"
#include "game/items/inventory_scene.h"
#include "game/world/world.h"
#include "game/world/world_scene.h"
#include "tests/apps/hollowtown-lobby/support/lobby_server_harness.h"
#include "tests/game/lobby/harness_config.h"
#include "tests/apps/hollowtown-lobby/support/test_certificate.h"

using namespace engine;
using namespace game;
using Harness = game::lobby_server::testing::LobbyServerHarness;

namespace {
// A player's game: services, the main menu's node and the overlay under it.
struct Game {
  Game(const Harness& h, const std::string& tag) {
    // The tag gives each game a config file of its own, such as ht_two_host.cfg, so the two do not
    // share one.
    install_core_services(tree, {::testing::TempDir() + "ht_two_" + tag + ".cfg"});
    install_zombie_services(tree);
    LobbyConfig c = game::testing::harness_config(h);
    install_lobby_services(tree, &c);
    content().install(tree);
    lobby = tree.get_root()->get_node<LobbySystem>("LobbySystem");
    // The name is part of the path that world() looks up, so the two must change together.
    Node* menu = tree.get_root()->create_child<Node>("main_menu");
    tree.set_current_scene(menu);
    menu->add_child_node(content().instantiate(MultiplayerOverlay::SCENE));
  }
  World* world() const { return tree.get_root()->get_node<World>("/root/main_menu/Main/World"); }
  // The body of the player of `peer` in this game, or null.
  PlayerBody* body_of(int64_t peer) const {
    // Players are named by peer id in the container, so peer 5 is found at player_container/5.
    // Before the match has a world, the result is null.
    World* w = world();
    auto* p = w ? dynamic_cast<Player*>(w->get_node_or_null("player_container/" + std::to_string(peer))) : nullptr;
    return p ? p->player_body : nullptr;
  }
  // std::stoll throws on an empty string, so call this only once ws_peer_id has been filled in.
  int64_t id() const { return std::stoll(lobby->ws_peer_id); }
  SceneTree tree;
  LobbySystem* lobby = nullptr;
};

// Steps every game once, then asks `done`, until it holds or `seconds` of real time have passed.
// Each round advances the games by a fixed PHYSICS_STEP but sleeps only about 1 ms, so game time
// and the deadline run at different rates.
bool pump(std::vector<Game*> games, const std::function<bool()>& done, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    for (Game* g : games) g->tree.iteration(SceneTree::PHYSICS_STEP);
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return done();
}
}  // namespace

TEST(TwoPeerMatch, BothSurvivorsSeeEachOtherMove) {
  ContentLibrary& lib = content();
  WorldScene::register_content(lib);
  World::register_scene();
  register_item_scenes();
  register_lobby_scenes(lib);
  Harness server;
  ASSERT_TRUE(server.ok());
  // Locals are destroyed in reverse order, so both games go before the server they are connected
  // to.
  Game host(server, "host"), guest(server, "guest");
  host.lobby->user_connect("Ana");
  guest.lobby->user_connect("Bo");
  ASSERT_TRUE(pump({&host, &guest}, [&] { return !host.lobby->ws_peer_id.empty() && !guest.lobby->ws_peer_id.empty(); }, 5));
  Variant created;
  // Connected before lobby_create, so the signal cannot be missed; `created` stays nil until it
  // fires.
  host.lobby->signal_lobby_created.connect([&](const Variant& l) { created = l; });
  host.lobby->lobby_create();
  ASSERT_TRUE(pump({&host, &guest}, [&] { return !created.is_nil(); }, 5));
  guest.lobby->lobby_join(created.as_dictionary().get("id").as_string());
  ASSERT_TRUE(pump({&host, &guest}, [&] {
    // The pointer is null while the lobby has no players array, hence the check before size().
    const Array* p = host.lobby->current_lobby.get_ref("players").array_ptr();
    return p && p->size() == 2;
  }, 5));
  host.lobby->lobby_start_game();
  ASSERT_TRUE(pump({&host, &guest}, [&] {
    // All four bodies are needed, since the code below dereferences them without checking.
    return host.body_of(guest.id()) && guest.body_of(host.id()) && host.body_of(host.id()) && guest.body_of(guest.id());
  }, 20)) << "the players did not appear on both sides";
  EXPECT_EQ(dynamic_cast<Player*>(host.world()->get_node("player_container/" + std::to_string(guest.id())))
                ->get_player_name(),
            "Bo");

  // The guest walks; the host sees the guest's survivor move.
  Vector2 seen_before = host.body_of(guest.id())->get_global_position();
  // Input belongs to a tree, so this press moves the guest's game alone, and the host can learn of
  // it only through the network.
  Input::of(&guest.tree)->action_press("move_right");
  ASSERT_TRUE(pump({&host, &guest}, [&] {
    return host.body_of(guest.id())->get_global_position().distance_to(seen_before) > 30.0f;
  }, 10));
  // If the key stayed down, the guest would keep walking and the host's copy would have no resting
  // place to catch up with.
  Input::of(&guest.tree)->action_release("move_right");
  // Once the streams settle, each copy stands where its owner put it.
  auto gap = [](PlayerBody* a, PlayerBody* b) { return a->get_global_position().distance_to(b->get_global_position()); };
  EXPECT_TRUE(pump({&host, &guest}, [&] {
    return gap(guest.body_of(guest.id()), host.body_of(guest.id())) < 1.0f &&
           gap(host.body_of(host.id()), guest.body_of(host.id())) < 1.0f;
  }, 10)) << gap(guest.body_of(guest.id()), host.body_of(guest.id())) << " "
          << gap(host.body_of(host.id()), guest.body_of(host.id()));
}
