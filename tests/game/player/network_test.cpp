/*
 * Runs the same survivor on two linked peers and checks what crosses between them: roles,
 * restores, equipment, sprites and streamed movement. Peer 2 owns the survivor and peer 1 hosts.
 * Each test makes a call or holds a key on one side, advances the cluster a few frames so it can
 * arrive, then reads both copies.
 */
#include <cmath>

#include "engine/canvas/animated_sprite_2d.h"
#include "engine/canvas/camera_2d.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "tests/game/player/player_fixture.h"
#include "tests/support/loopback_cluster.h"

using namespace game;
using engine::Vector2;

namespace {
// Peers 1 (host) and 2, each holding a copy of survivor "2", owned by 2.
struct TwoPeers {
  engine::test::LoopbackCluster cluster{{1, 2}};
  Player* on_1 = nullptr;
  Player* on_2 = nullptr;
  TwoPeers() {
    // Each peer has a tree and settings file of its own, and its services go in before the
    // survivor that uses them.
    for (int id : {1, 2}) game::install_core_services(cluster.tree(id), {player_test::temp_settings("net")});
    auto copies = cluster.add_everywhere<Player>([](int) {
      auto p = build_player_scene();
      p->set_name("2");
      // Set before the copy enters its tree, since whether it gets a HUD and a live camera depends
      // on who owns it.
      p->set_multiplayer_authority(2);
      return p;
    });
    on_1 = copies[0];
    on_2 = copies[1];
    cluster.frame(3);
  }
};
}  // namespace

TEST(PlayerNetwork, RolesOfTheCopies) {
  TwoPeers n;
  EXPECT_FALSE(n.on_1->is_owner());
  EXPECT_TRUE(n.on_2->is_owner());
  // A remote copy has no HUD layer and a disabled camera.
  EXPECT_FALSE(n.on_1->has_node("ui"));
  EXPECT_FALSE(n.on_1->player_camera->is_enabled());
  EXPECT_TRUE(n.on_2->has_node("ui"));
}

TEST(PlayerNetwork, RestoresReachTheOwnerAndBadAmountsAreDropped) {
  TwoPeers n;
  // Called on the host's copy, yet the owner's value changes: 100 + 50 = 150.
  n.on_1->remote_restore_hunger(50);
  n.cluster.frame(3);
  EXPECT_FLOAT_EQ(n.on_2->hunger, 150);
  EXPECT_FLOAT_EQ(n.on_1->hunger, 100);  // the copy keeps its start value
  // Sent directly to the owner, past remote_restore_hunger, so the receiving side must refuse
  // them. Accepting -50 would have brought hunger back to 100.
  for (double bad : {-50.0, 1e9, std::nan("")}) n.on_1->rpc_id(2, "rpc_restore_hunger", bad);
  n.cluster.frame(3);
  EXPECT_FLOAT_EQ(n.on_2->hunger, 150);
}

TEST(PlayerNetwork, OnlyTheOwnerTakesEquipmentOff) {
  TwoPeers n;
  // The owner's own call shows it on every copy.
  n.on_2->rpc("rpc_equip_shotgun");
  n.cluster.frame(3);
  EXPECT_TRUE(n.on_2->is_shotgun_equipped);
  EXPECT_TRUE(n.on_1->is_shotgun_equipped);
  EXPECT_TRUE(n.on_1->layer(Player::WEAPONS)->is_visible());
  // The host replays equipment to a joining peer, but never takes it off.
  n.on_1->rpc("rpc_unequip_shotgun");
  n.cluster.frame(3);
  EXPECT_TRUE(n.on_2->is_shotgun_equipped);
  EXPECT_TRUE(n.on_1->is_shotgun_equipped);
}

TEST(PlayerNetwork, PeerSpriteSetsAreLookedUpOnlyAmongKnownContent) {
  TwoPeers n;
  auto before = n.on_1->layer(Player::BODY)->get_sprite_frames();
  // The names climb out of the content folders, start at the root, point to an image instead of a
  // sprite set, or look right but match nothing. Each must leave the body's frames unchanged.
  for (const char* bad : {"../x", "/etc/passwd", "player/sprites/../../a", "itens/textures/guns/shotgun.png",
                          "player/sprites/body/none/none"})
    n.on_2->rpc("rpc_set_body_sprite", std::string(bad), engine::Color(1, 1, 1, 1));
  n.cluster.frame(3);
  EXPECT_EQ(n.on_1->layer(Player::BODY)->get_sprite_frames(), before);
  n.on_2->rpc("rpc_set_body_sprite", std::string("player/sprites/body/shirt/shirt"),
              engine::Color(1, 0, 0, 1));
  n.cluster.frame(3);
  EXPECT_NE(n.on_1->layer(Player::BODY)->get_sprite_frames(), before);
  // The tint travels with the set: pure red has no green.
  EXPECT_FLOAT_EQ(n.on_1->layer(Player::BODY)->get_modulate().g, 0.0f);
}

TEST(PlayerNetwork, OwnersMovementAndAnimationReachTheOtherPeer) {
  TwoPeers n;
  engine::Input::of(&n.cluster.tree(2))->action_press("move_right");
  // Keys are kept per tree, and this tree's survivor belongs to the other peer. If they counted,
  // the copy would drift left, away from the owner.
  engine::Input::of(&n.cluster.tree(1))->action_press("move_left");  // peer 1's keys move nothing here
  n.cluster.frame(30);
  Vector2 owner = n.on_2->player_body->get_position();
  EXPECT_GT(owner.x, 20);
  EXPECT_NEAR(n.on_1->player_body->get_position().x, owner.x, 2.0f);
  EXPECT_NEAR(n.on_1->player_body->get_position().y, owner.y, 2.0f);
  EXPECT_EQ(n.on_1->layer(Player::BODY)->get_animation(), "walk_down_right");
  // Needs tick on the owner only.
  n.cluster.frame(70);
  EXPECT_LT(n.on_2->hunger, 100);
  EXPECT_FLOAT_EQ(n.on_1->hunger, 100);
}

TEST(PlayerNetwork, StreamedBodyStatesFarOutsideTheWorldAreDropped) {
  TwoPeers n;
  struct Case {
    const char* what;
    Vector2 position;
    Vector2 velocity;
    bool dropped;
  };
  const float huge = 3.4e38f;
  const Case cases[] = {
      {"position at the largest float", {huge, 0}, {}, true},
      {"position far below", {0, -huge}, {}, true},
      {"just past the bound", {Player::MAX_STREAMED_COORDINATE * 1.01f, 10}, {}, true},
      {"velocity at the largest float", {10, 10}, {0, huge}, true},
      {"not finite", {std::nanf(""), 0}, {}, true},
      {"far across the map", {-19000, 600}, {40, -20}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::LogCapture log;
    // The counter is a running total, so its value before the call is subtracted later.
    const uint64_t refused = n.cluster.api(1).calls_dropped();
    // From the owner's tree, so the sender is the survivor's owner.
    n.on_2->rpc("_sync_body_state", c.position, c.velocity, std::string(), std::string(), 1.0, false);
    n.cluster.frame(2);
    // A refusal may show as the game's log line or as a call dropped by the network layer. The sum
    // must be exactly one, so a bad state is neither ignored silently nor reported twice.
    const size_t lines = log.count("fora do mundo") + (n.cluster.api(1).calls_dropped() - refused);
    EXPECT_EQ(lines, c.dropped ? 1u : 0u);
    // Checked after every case, so a refused state must also leave the copy at a finite position
    // within the bound.
    Vector2 copy = n.on_1->player_body->get_global_position();
    EXPECT_TRUE(copy.is_finite());
    EXPECT_LT(std::abs(copy.x), Player::MAX_STREAMED_COORDINATE);
    EXPECT_LT(std::abs(copy.y), Player::MAX_STREAMED_COORDINATE);
  }
}
