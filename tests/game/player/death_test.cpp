// Death on the owner and every peer, the drops, and respawn.
#include "engine/audio/audio_stream_player_2d.h"
#include "engine/canvas/animated_sprite_2d.h"
#include "engine/canvas/shader_material.h"
#include "engine/core/log.h"
#include "engine/core/timer.h"
#include "engine/physics/collision_shape_2d.h"
#include "engine/ui/base_button.h"
#include "engine/ui/text_label.h"
#include "game/core/item_road.h"
#include "game/player/eye_overlay.h"
#include "game/player/item_slot.h"
#include "tests/game/player/three_peers.h"

using namespace game;
using engine::Vector2;

namespace {
// False stands for a shape that was not found as well as for a disabled one, so only a true result
// proves that both nodes exist and are enabled. The respawn test asks for that true result on all
// three copies.
bool hitboxes_on(Player& p) {
  auto* a = p.player_body->get_node<engine::CollisionShape2D>("player_hitbox/collision");
  auto* b = p.player_body->get_node<engine::CollisionShape2D>("bullet_hitbox/collision");
  return a && b && !a->is_disabled() && !b->is_disabled();
}
bool screaming(Player& p) {
  auto* s = p.player_body->get_node<engine::AudioStreamPlayer2D>("audio_stream_player_scream");
  return s && s->is_playing();
}
// The path must match the scene's node names letter for letter, since a node that is not found
// reads as a hidden screen.
bool death_screen(Player& p) {
  auto* c = p.get_node<engine::CanvasItem>("ui/death_screen_continer");
  return c && c->is_visible();
}

// A slot of the HUD, as the items library makes them: the item by its
// picture, "amount" and "durability" labels, and the shotgun's state.
struct Slot : engine::Node, ItemSlot {
  HT_OBJECT(Slot, engine::Node)
 public:
  // The "40" set here is the durability the drops test later expects in the shotgun's record, so
  // the two numbers change together.
  Slot() : engine::Node("slot") {
    amount = create_child<engine::TextLabel>("amount");
    create_child<engine::TextLabel>("durability")->set_text("40");
  }
  // Registers the two shotgun fields by name, so they can be read from a plain node without
  // knowing the Slot type. The drops test sets them to 3 and false and looks for both values in
  // the dropped record.
  static void _bind_members(engine::ClassInfo& info) {
    info.bind_field("current_ammo", &Slot::current_ammo);
    info.bind_field("shotgun_cocked", &Slot::shotgun_cocked);
  }
  // Empty means an empty slot: set_empty_slot clears it, and the drops test takes path.empty() as
  // the sign that the item was let go.
  std::string path;
  int64_t current_ammo = 0;
  bool shotgun_cocked = true;
  engine::TextLabel* amount = nullptr;
  std::string get_item_path() const override { return path; }
  // Keeps the path alone; the numbers, the flag and the colour are ignored because no test here
  // reads them back from a slot.
  void update_from_network(std::string p, int64_t, int64_t, int64_t, bool, engine::Color) override { path = p; }
  void set_empty_slot() override { path.clear(); }
  void set_durability_text(std::string) override {}
};

// The match root's item road, as the host's World offers it.
struct Road : engine::Node, ItemRoad {
  Road() : engine::Node("World") {}
  // Read by both can_drop and drop_item. When it is false a drop is refused and nothing is
  // recorded, so the slot is expected to keep its item.
  bool open = true;
  // The accepted records in the order they came: the drops test reads the hand's shotgun at the
  // front and the pocket's item at the back.
  std::vector<engine::Dictionary> drops;
  bool can_drop() const override { return open; }
  bool drop_item(engine::Dictionary record, Vector2) override {
    if (!open) return false;
    drops.push_back(record);
    return true;
  }
  bool request_pickup(int64_t) override { return false; }
};
}  // namespace

// Death is set off by writing the owner's fields alone. The copies on peers 1 and 3 have to learn
// of it over the network, so what they show proves that the death was passed on.
TEST(PlayerDeath, EveryPeerLaysTheCopyDownAndTheOwnerShowsTheDeathScreen) {
  struct Case {
    const char* what;
    bool zombie, punch;
  };
  // The two flags name the cause, and with both false the survivor bled out. The cause changes the
  // scream but not the fall, the signal or the screen.
  for (Case c : {Case{"zombie", true, false}, {"punch", false, true}, {"bled out", false, false}}) {
    player_test::ThreePeers n("death", true);
    Player* owner = n.owner();
    int died = 0;
    owner->player_died.connect([&died] { ++died; });
    owner->health = 0;
    owner->player_alive = false;
    owner->_death_from_zombie = c.zombie;
    owner->_death_from_unarmed_punch = c.punch;
    // Three frames for the owner to notice the death and for the news to reach the other two
    // peers.
    n.cluster.frame(3);
    for (int id : {1, 2, 3}) {
      EXPECT_TRUE(n.copy[id]->is_dead) << c.what << id;
      EXPECT_FALSE(hitboxes_on(*n.copy[id])) << c.what << id;
    }
    for (int id : {1, 2}) {
      EXPECT_EQ(n.copy[id]->layer(Player::BODY)->get_animation(), "death_down") << c.what << id;
      // The scream belongs to the zombie's kill; after a punch or bleeding out the same fall is
      // silent.
      EXPECT_EQ(screaming(*n.copy[id]), c.zombie) << c.what << id;
    }
    // The server draws nothing.
    EXPECT_NE(n.copy[3]->layer(Player::BODY)->get_animation(), "death_down") << c.what;
    // The fall (at most 2.5 s), then 2 s, then the eyes close (4.2 s).
    n.cluster.frame(60 * 3);
    // At 60 frames a second about 3 s have passed. The fall has ended by 2.5 s, so the signal has
    // come, but the 2 s pause is still running and the screen must stay hidden.
    EXPECT_EQ(died, 1) << c.what;
    EXPECT_FALSE(death_screen(*owner)) << c.what;
    // This brings the total to about 10 s, past the longest way to the screen: 2.5 + 2 + 4.2 = 8.7
    // s.
    n.cluster.frame(60 * 7);
    EXPECT_TRUE(death_screen(*owner)) << c.what;
    auto* button = owner->get_node<engine::BaseButton>("ui/death_screen_continer/death_screen/respawn_button");
    // The screen comes up with its button locked. It is still locked at about 10 s and has opened
    // by about 15 s, after the next wait.
    EXPECT_TRUE(button->is_disabled()) << c.what;
    n.cluster.frame(60 * 5 + 5);
    EXPECT_FALSE(button->is_disabled()) << c.what;
  }
}

// Two separate players cover the two ways around the normal sequence: one whose eyes are already
// shut when death comes, and one brought back before the fall is over.
TEST(PlayerDeath, DyingFullyFaintedSkipsTheFallAndARespawnInTheFallShowsNothing) {
  player_test::OfflinePlayer w("fainted_death");
  Player& p = *w.player;
  int died = 0;
  p.player_died.connect([&died] { ++died; });
  p.is_blood_fainting = true;
  // The shader parameter is where the eyes' closure is kept, so setting it to 1.0 along with
  // is_blood_fainting makes a complete faint without waiting for the eyes to close.
  EyeOverlay::params_of(p.get_node_or_null("ui/faint"))->set_shader_parameter("eye_closure", 1.0);
  p.player_alive = false;
  // Two frames are far less than a fall takes, so a signal by now shows that the fall was skipped.
  // It is still marked as played, and the screen follows two frames later instead of after the
  // pause and the closing eyes.
  w.tree.advance_frames(2);
  EXPECT_EQ(died, 1);
  EXPECT_TRUE(p.death_animation_played);
  w.tree.advance_frames(2);
  EXPECT_TRUE(death_screen(p));

  player_test::OfflinePlayer v("respawn_in_fall");
  Player& q = *v.player;
  int q_died = 0;
  q.player_died.connect([&q_died] { ++q_died; });
  q.player_alive = false;
  // Half a second in, the fall is still running and player_died has not been emitted yet.
  v.tree.advance(0.5);
  q.rpc_respawn(Vector2(40, 40));
  // Eight seconds outlast the fall of at most 2.5 s. A fall that carried on after the respawn
  // would have emitted player_died by now and raised q_died to 1.
  v.tree.advance(8);
  EXPECT_EQ(q_died, 0);
  EXPECT_FALSE(death_screen(q));
  EXPECT_TRUE(q.player_alive);
}

// The survivor is killed while bleeding, so the respawn has wounds and a running timer to clear as
// well as a death to undo.
TEST(PlayerDeath, TheHostsRespawnStandsEveryCopyUpAServersToo) {
  player_test::ThreePeers n("respawn", true);
  Player* owner = n.owner();
  owner->health = 0;
  owner->bleed = 60;
  owner->player_alive = false;
  n.cluster.frame(3);
  // Forged: peer 3 is neither the host nor the owner.
  engine::LogCapture log;
  // Three calls from the wrong peer: one to the owner alone and two to everyone. Each must be
  // refused by whoever receives it, so the owner stays dead and the host's copy keeps its hitboxes
  // off.
  n.copy[3]->rpc_id(2, "rpc_respawn", Vector2(5, 5));
  n.copy[3]->rpc("rpc_sync_respawn_hitboxes");
  n.copy[3]->rpc("rpc_die");
  n.cluster.frame(3);
  EXPECT_TRUE(owner->is_dead);
  EXPECT_FALSE(hitboxes_on(*n.copy[1]));
  // The host answers the request with a spawn point.
  n.copy[1]->rpc_id(2, "rpc_respawn", Vector2(120, -40));
  n.cluster.frame(3);
  EXPECT_FALSE(owner->is_dead);
  EXPECT_TRUE(owner->player_alive);
  EXPECT_EQ(owner->health, 100);
  EXPECT_EQ(owner->bleed, 0);
  EXPECT_EQ(owner->immunity, 100);
  // The same -1 that PlayerPanic::heart_level gives for fear too low to be heard, so the heart
  // starts afresh.
  EXPECT_EQ(owner->last_panic_state, -1);
  EXPECT_EQ(owner->player_body->get_global_position(), Vector2(120, -40));
  // Clearing bleed is not enough: the timer has to stop too, or it would go on ticking for a
  // survivor without wounds.
  EXPECT_TRUE(owner->get_node<engine::Timer>("timers/bleed_timer")->is_stopped());
  // The host called the owner alone, so copies 1 and 3 stand up through what the owner passes on.
  for (int id : {1, 2, 3}) {
    EXPECT_TRUE(hitboxes_on(*n.copy[id])) << id;
    EXPECT_TRUE(n.copy[id]->player_alive) << id;
    EXPECT_FALSE(n.copy[id]->is_dead) << id;
  }
  EXPECT_EQ(n.copy[1]->layer(Player::BODY)->get_animation(), "idle_down");
  // The trial timer for falling asleep must be running again after the respawn.
  EXPECT_TRUE(owner->get_node<engine::Timer>("timers/faint_sleep_try")->is_stopped() == false);
}

// No node is in the "World" group here, so there is no host to ask for a spawn point and the
// button has to do the respawn itself.
TEST(PlayerDeath, WithoutAMatchRootTheButtonRespawnsHere) {
  player_test::OfflinePlayer w("local_respawn");
  Player& p = *w.player;
  // Away from the origin, so that the return to (0, 0) checked at the end is a real move.
  w.body()->set_global_position(Vector2(300, 300));
  p.player_alive = false;
  w.tree.advance_frames(2);
  p._on_respawn_button_pressed();
  EXPECT_TRUE(p.player_alive);
  EXPECT_EQ(w.body()->get_global_position(), Vector2());
}

// One table covers both ways of losing items: a faint, which empties the hand, and a death, which
// goes through all the slots. Each run has a shotgun in hand 2 and an apple in a pocket.
TEST(PlayerDrops, WhatFaintsAndDeathsLetGo) {
  struct Case {
    const char* what;
    bool world, dying;
    // The text of the pocket's amount label; the hand's amount is "1" in every run.
    const char* amount;
    // Whether the pocket's item goes. It is compared in the dying cases; after a faint the pocket
    // must keep its item whatever stands here.
    bool dropped;
  };
  const Case cases[] = {{"faint: shotgun in hand 2", true, false, "1", true},
                        {"death: amount 0 stays", true, true, "0", false},
                        {"death: the rest goes", true, true, "3", true},
                        {"no match root: kept", false, false, "1", false},
                        {"no host: kept", true, false, "1", false}};
  for (const Case& c : cases) {
    player_test::OfflinePlayer w("drops");
    Player& p = *w.player;
    Road* road = nullptr;
    if (c.world) {
      road = w.tree.get_root()->create_child<Road>();
      road->add_to_group("World");
      // The closed road is picked by the case's label, so this text and the one in the table must
      // stay equal.
      road->open = std::string(c.what) != "no host: kept";
    }
    engine::Node* ui = p.get_node_or_null("ui");
    auto* hand = ui->create_child<Slot>();
    // The hand is in both groups and the pocket only in "slot_group". This is the difference that
    // lets a faint find the hand alone while a death finds both.
    hand->add_to_group("slot_hand_2");
    hand->add_to_group("slot_group");
    hand->path = "itens/textures/guns/shotgun.png";
    hand->current_ammo = 3;
    hand->shotgun_cocked = false;
    hand->amount->set_text("1");
    auto* pocket = ui->create_child<Slot>();
    pocket->add_to_group("slot_group");
    pocket->path = "itens/textures/food/apple.png";
    pocket->amount->set_text(c.amount);
    if (c.dying)
      p.drop_all_items_on_death();
    else
      p.drop_hand_item_on_faint();
    // The hand lets go whenever there is an open road, in a faint and in a death alike. Without a
    // road, or with a closed one, the item must stay, or it would be lost.
    EXPECT_EQ(hand->path.empty(), c.world && road->open) << c.what;
    if (c.world && road->open) {
      const engine::Dictionary& shotgun = road->drops.front();
      EXPECT_EQ(shotgun.get("ammo").as_int(), 3) << c.what;
      EXPECT_FALSE(shotgun.get("cocked").as_bool(true)) << c.what;
      EXPECT_EQ(shotgun.get("durability").as_int(), 40) << c.what;
    }
    if (c.dying) {
      EXPECT_EQ(pocket->path.empty(), c.dropped) << c.what;
      // The shotgun is always one record in the dying cases. The apples add a second with amount
      // "3" and none with "0", so the count is 2 or 1.
      EXPECT_EQ(road->drops.size(), c.dropped ? 2u : 1u) << c.what;
      // Out of the hands, a shotgun carries no shells of its own.
      if (c.dropped) {
        EXPECT_FALSE(road->drops.back().has("ammo")) << c.what;
        EXPECT_EQ(road->drops.back().get("amount").as_int(), 3) << c.what;
      }
    } else {
      EXPECT_FALSE(pocket->path.empty()) << c.what;
    }
  }
}
