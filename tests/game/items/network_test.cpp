/*
 * Checks what passes between two connected peers: the clothes a survivor wears, a client's own
 * moves and move requests sent to the host. Peer 1 is the host and acts on what peer 2 sends.
 * Messages travel while the cluster runs frames, so each test advances it before reading the other
 * side.
 */
#include "engine/canvas/animated_sprite_2d.h"
#include "engine/core/log.h"
#include "engine/io/sprite_frames.h"
#include "tests/game/items/items_fixture.h"
#include "tests/support/loopback_cluster.h"

using namespace game;
using namespace items_test;
using engine::Color;

namespace {
// Peers 1 (the host) and 2, each with a lobby naming 1 first and a copy of
// survivor "2", owned by 2.
struct TwoPeers {
  engine::test::LoopbackCluster cluster{{1, 2}};
  Player* on_1 = nullptr;
  Player* on_2 = nullptr;
  TwoPeers() {
    for (int id : {1, 2}) {
      engine::SceneTree& t = cluster.tree(id);
      install_core_services(t, {temp_settings("net")});
      t.get_root()->create_child<LobbySystem>(LobbyConfig{})->signal_lobby_changed.emit(lobby_of({1, 2}));
    }
    auto copies = cluster.add_everywhere<Player>([](int) {
      auto p = build_survivor_scene();
      p->set_name("2");
      // Peer 2 is the authority on both trees, which makes on_2 the owner's survivor and on_1 the
      // remote copy.
      p->set_multiplayer_authority(2);
      return p;
    });
    on_1 = copies[0];
    on_2 = copies[1];
    cluster.frame(3);
  }
  // Slots are looked up on peer 2 alone, since the copy on peer 1 has no interface to search.
  InventorySlot* slot(const std::string& path) { return on_2->get_node<InventorySlot>(PANEL + path); }
};
}  // namespace

TEST(InventoryNetwork, TheCopyHasNoInterfaceAndWearsWhatTheOwnerPutsOn) {
  TwoPeers n;
  EXPECT_FALSE(n.on_1->has_node("ui"));
  ASSERT_TRUE(n.slot("GridClothes/slot_body"));
  n.slot("GridClothes/slot_body")->update_from_network(SHIRT, 1, 5, 0, true, Color(0.2f, 0.8f, 0.2f, 1));
  n.cluster.frame(3);
  for (Player* p : {n.on_1, n.on_2}) {
    engine::AnimatedSprite2D* body = p->layer(Player::BODY);
    ASSERT_TRUE(body->get_sprite_frames());
    EXPECT_NE(body->get_sprite_frames()->get_path().find("body/shirt/shirt"), std::string::npos);
    EXPECT_EQ(body->get_modulate(), Color(0.2f, 0.8f, 0.2f, 1));
  }
  n.slot("GridClothes/slot_body")->set_empty_slot();
  n.cluster.frame(3);
  // Taking the shirt off brings back the default frames of the body layer and does not leave it
  // without any.
  EXPECT_EQ(n.on_1->layer(Player::BODY)->get_sprite_frames(), n.on_1->appearance().default_set(Player::BODY));
}

// Together the stacks hold 8 apples and a slot takes 5, so the target fills up to 5 and 3 stay
// behind. The first checks run before any frame, so the move cannot have waited for a reply.
TEST(InventoryNetwork, AClientsMoveIsMadeAtOnceWithoutWaitingForTheHost) {
  TwoPeers n;
  InventorySlot* a = n.slot("GridContainer/slot");
  InventorySlot* b = n.slot("GridContainer/slot2");
  a->update_from_network(APPLE, 5, 1);
  b->update_from_network(APPLE, 3, 2);
  b->_drop_data({}, a->make_drag_payload());
  EXPECT_EQ(b->get_amount(), 5);
  EXPECT_EQ(a->get_amount(), 3);
  // The host has no such slots; nothing comes back to undo the move.
  n.cluster.frame(5);
  EXPECT_EQ(b->get_amount(), 5);
  EXPECT_EQ(a->get_amount(), 3);
}

// With owner 2 the request is carried out, and 2 + 3 apples become one stack of 5. With owner 1
// the amounts stay as they were and the refusal is logged.
TEST(InventoryNetwork, TheHostMovesOnlySlotsOfTheSendersOwnInterface) {
  // The same two slots on both peers at one path; on the host they belong to
  // `owner`. Peer 2 asks the host to move between them.
  for (int owner : {1, 2}) {
    engine::test::LoopbackCluster cluster{{1, 2}};
    std::map<int, std::pair<InventorySlot*, InventorySlot*>> slots;
    for (int id : {1, 2}) {
      engine::SceneTree& t = cluster.tree(id);
      install_core_services(t, {temp_settings("move")});
      t.get_root()->create_child<LobbySystem>(LobbyConfig{})->signal_lobby_changed.emit(lobby_of({1, 2}));
      auto* grid = t.get_root()->create_child<engine::Control>("grid");
      // Only the host's tree changes between the two rounds. Peer 2 sees itself as the owner in
      // both, so it is the host's own record of ownership that decides.
      grid->set_multiplayer_authority(id == 1 ? owner : 2);
      slots[id] = {grid->create_child<InventorySlot>("a"), grid->create_child<InventorySlot>("b")};
    }
    cluster.frame(3);
    // Only the host's slots are filled. The request carries two paths and no item, so the host
    // moves what it holds at those paths itself.
    slots[1].first->update_from_network(APPLE, 2, 1);
    slots[1].second->update_from_network(APPLE, 3, 2);
    engine::LogCapture log;
    slots[2].second->rpc_id(1, "request_move", slots[2].first->get_path(), slots[2].second->get_path());
    cluster.frame(3);
    if (owner == 2) {
      EXPECT_FALSE(slots[1].first->has_item());
      EXPECT_EQ(slots[1].second->get_amount(), 5);
    } else {
      EXPECT_EQ(slots[1].first->get_amount(), 2);
      EXPECT_EQ(slots[1].second->get_amount(), 3);
      EXPECT_TRUE(log.contains("request_move recusado"));
    }
  }
}
