/*
 * Puts a bed, a breakable window, a house alarm and a wall clock into a running tree and checks
 * how they react to a survivor, a hit or a fire. A test moves a body or adds an area, advances
 * some frames so that the overlap is noticed, and then reads the fixture's fields, signals or
 * tiles. Survivors are placed through feet_at, because the body's shape, not its origin, has to
 * touch the fixture. One offline player is enough except for the window's cut, which runs on three
 * peers to show that a single one acts.
 */
#include <memory>

#include "engine/core/class_info.h"
#include "engine/core/log.h"
#include "engine/io/content.h"
#include "engine/physics/rectangle_shape_2d.h"
#include "engine/tiles/tile_map_layer.h"
#include "engine/tiles/tile_set_loader.h"
#include "game/houses/house_fixtures.h"
#include "game/player/player_body.h"
#include "tests/game/player/player_fixture.h"
#include "tests/game/player/three_peers.h"

using namespace engine;
using namespace game;

namespace {
// A survivor's feet (its body's shape) are 23 units below the body's origin.
Vector2 feet_at(Vector2 p) { return p - Vector2(0, 23); }

// Leaves a survivor on the bed in a state that allows sleep: tired 39 is just under the refused
// 40, and bleed, panic and pain hold values that do not refuse it either. Stamina starts at 50 so
// that its rise to 120 shows.
struct BedFixture : ::testing::Test {
  player_test::OfflinePlayer me{"bed"};
  Bed* bed = nullptr;
  void SetUp() override {
    bed = me.tree.get_root()->add_child(Bed::build());
    me.body()->set_global_position(feet_at(bed->get_global_position()));
    // The overlap is found while frames run; without them player_in_area would not be set yet when
    // a test calls try_sleep.
    me.tree.advance_frames(3);
    Player* p = me.player;
    p->tired = 39;
    p->bleed = 0;
    p->panic = 0;
    p->pain = 100;
    p->stamina = 50;
  }
};

// A window over a glass frame cell, in the chunk's layout: the frame layer
// and the window's holder side by side under "tilemaps".
BreakWindow* add_window(Node* root, bool glass = true) {
  auto* tilemaps = root->create_child<Node2D>("tilemaps");
  auto* frames = tilemaps->create_child<TileMapLayer>("frames_layer");
  frames->set_tile_set(TileSetLoader::load(content(), "map/tilesets/frames.tileset.json"));
  if (glass) frames->set_cell({2, 3}, 0, {0, 0}, 0);
  auto* holder = tilemaps->create_child<Node2D>("windows");
  auto built = BreakWindow::build();
  // The layer and the holder both stay at their parent's origin, so a position local to one is
  // valid in the other. It is set before the window joins the tree, so the window never stands
  // over another cell.
  built->set_position(frames->map_to_local({2, 3}));
  return holder->add_child(std::move(built));
}

// Mask 0 means the hit detects nothing itself; the window has to notice it on layer 5. Nothing
// removes a hit, so a second call adds another area on top of the first.
Area2D* add_hit(Node* root, Vector2 at) {
  auto* hit = root->create_child<Area2D>("hit");
  hit->add_to_group("damage");
  hit->set_collision_layer(layer_bit(5));
  hit->set_collision_mask(0);
  hit->add_shape(std::make_shared<RectangleShape2D>(Vector2(8, 8)));
  hit->set_global_position(at);
  return hit;
}
}  // namespace

TEST_F(BedFixture, ATiredSurvivorSleepsUntilRestedAndWakes) {
  ASSERT_TRUE(bed->player_in_area);
  ASSERT_TRUE(bed->try_sleep());
  me.tree.advance(6.0);  // the eyes close
  EXPECT_TRUE(me.player->sleeping);
  EXPECT_GT(me.player->tired, 39.0f);
  me.tree.advance(20.0);
  float t = me.player->tired;
  // 6 + 20 = 26 s have passed, of which about 5.8 go by before rest begins: 0.5 * 20.2 = 10.1, so
  // tired is near 49.1.
  EXPECT_NEAR(t - 39.0f, 0.5f * (26.0f - 5.8f), 1.0f);  // half a point a second
  // (Stamina also comes back by itself while the survivor lies still.)
  me.tree.advance(120.0);
  // From 49.1 the missing 50.9 points take about 102 s, so 120 s reach the cap of 100 with time to
  // spare.
  EXPECT_FLOAT_EQ(me.player->tired, 100.0f);
  EXPECT_FLOAT_EQ(me.player->stamina, 120.0f);
  me.tree.advance(10.0);  // the eyes open
  EXPECT_FALSE(me.player->sleeping);
  EXPECT_FALSE(bed->sleep_active);
}

TEST_F(BedFixture, RefusesWhenNotTiredEnoughBleedingPanickingOrInPain) {
  // The four refused rows each break one limit; the last row sits on the allowed side of all four
  // at once. It has to stay last, since it starts a sleep that would still be running for a later
  // row.
  const struct {
    float tired, bleed, panic, pain;
    bool sleeps;
  } cases[] = {{40, 0, 0, 100, false}, {39, 2, 0, 100, false}, {39, 0, 2, 100, false},
               {39, 0, 0, 49, false},  {39, 1, 1, 50, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tired << " " << c.bleed << " " << c.panic << " " << c.pain);
    Player* p = me.player;
    p->tired = c.tired, p->bleed = c.bleed, p->panic = c.panic, p->pain = c.pain;
    EXPECT_EQ(bed->try_sleep(), c.sleeps);
  }
  // Off the bed, "interact" does nothing.
  me.body()->set_global_position({500, 500});
  me.tree.advance_frames(3);
  // Ends the sleep begun by the last row by hand, so that the refusal below comes from being off
  // the bed. The survivor's values still allow sleep.
  bed->sleep_active = false;
  EXPECT_FALSE(bed->player_in_area);
  EXPECT_FALSE(bed->try_sleep());
}

// The sleeper leaving the match mid-sleep ends the sleep: the bed is free.
TEST_F(BedFixture, ASleeperFreedMidSleepLeavesTheBedUsable) {
  ASSERT_TRUE(bed->try_sleep());
  me.tree.advance(8.0);
  ASSERT_TRUE(bed->sleep_active);
  // The node is deleted later, while frames run, and me.player must not be read after that; the
  // checks therefore look at the bed alone.
  me.player->queue_free();
  me.tree.advance_frames(3);
  EXPECT_FALSE(bed->sleep_active);
  EXPECT_EQ(bed->sleeper(), nullptr);
}

TEST(BreakWindow, BreaksOnceOnTheFirstHitIntoTheFramesBrokenTile) {
  player_test::OfflinePlayer me{"window"};
  // Far from the window, so that the survivor's own body plays no part in what breaks it.
  me.body()->set_global_position({900, 900});
  BreakWindow* w = add_window(me.tree.get_root());
  me.tree.advance_frames(2);
  EXPECT_EQ(w->frames_cell_position, Vector2i(2, 3));
  EXPECT_EQ(w->broken_coords, Vector3i(0, 0, 0));  // "broken_window" [0, 0, 0]: atlas (0, 0), alternative 0
  add_hit(me.tree.get_root(), w->get_global_position());
  me.tree.advance_frames(2);
  TileMapLayer* frames = w->frames_layer();
  // The generated glass names atlas (0, 0), alternative 0 of source 1.
  EXPECT_TRUE(w->broken);
  EXPECT_EQ(frames->get_cell_source_id({2, 3}), BreakWindow::BROKEN_SOURCE);
  add_hit(me.tree.get_root(), w->get_global_position());
  me.tree.advance_frames(2);
  EXPECT_EQ(frames->get_cell_source_id({2, 3}), BreakWindow::BROKEN_SOURCE);
}

TEST(BreakWindow, AFrameWithoutBrokenGlassWarnsOnEveryHitAndStaysWhole) {
  player_test::OfflinePlayer me{"window2"};
  me.body()->set_global_position({900, 900});
  BreakWindow* w = add_window(me.tree.get_root(), false);  // no tile: no "broken_window"
  me.tree.advance_frames(2);
  // Capturing starts after the window has settled, so the count of 2 stands for the two hits
  // alone.
  LogCapture log(false);
  add_hit(me.tree.get_root(), w->get_global_position());
  me.tree.advance_frames(2);
  add_hit(me.tree.get_root(), w->get_global_position());
  me.tree.advance_frames(2);
  EXPECT_FALSE(w->broken);
  EXPECT_EQ(log.count("Custom data 'broken_window' não foi definido no tile atual!"), 2u);
}

// Climbing out through a window cuts the survivor on its own peer only.
TEST(BreakWindow, TheCutBleedsTheSurvivorOnItsOwnPeer) {
  player_test::ThreePeers peers{"cut"};
  for (int id : {1, 2, 3}) {
    add_window(peers.cluster.tree(id).get_root());
    // A bare layer without a tile set does the conversion here, so its default cell size has to
    // agree with that of the frames tile set.
    peers.copy[id]->player_body->set_global_position(feet_at(TileMapLayer().map_to_local({2, 3})));
  }
  peers.cluster.frame(3);
  // All three copies cross the window, not just the owner's; otherwise the test could not show
  // that the other peers stay silent.
  for (int id : {1, 2, 3}) peers.copy[id]->player_body->set_global_position({900, 900});
  peers.cluster.frame(6);
  // One cut, on peer 2: the copies on 1 and 3 did not send a second.
  EXPECT_FLOAT_EQ(peers.owner()->bleed, 20.0f);
}

namespace {
// Takes the place of an enemy and records where each alarm was heard. The test never hands it to
// the alarm: the group "enemies" and the bound method name are the only ties between them.
class EnemyStandIn : public Node {
  HT_OBJECT(EnemyStandIn, Node)
 public:
  EnemyStandIn() : Node("zombie") { add_to_group("enemies"); }
  static void _bind_members(ClassInfo& info) {
    info.bind_method("_on_alarm_triggered", &EnemyStandIn::_on_alarm_triggered);
  }
  void _on_alarm_triggered(Vector2 where) { heard.push_back(where); }
  std::vector<Vector2> heard;
};
}  // namespace

TEST(HouseAlarm, GoesOffOnceAtChanceOneAndNeverAtZeroAndEveryEnemyHearsItOnce) {
  for (double chance : {1.0, 0.0}) {
    SCOPED_TRACE(chance);
    player_test::OfflinePlayer me{"alarm"};
    auto* enemy = me.tree.get_root()->create_child<EnemyStandIn>();
    auto alarm = HouseAlarm::build();
    // Chances 1 and 0 take the luck out of the test. Meta and position are set before the alarm
    // joins the tree, so they are in place whenever it first reads them.
    alarm->set_meta("alarm_chance", chance);
    alarm->set_position({300, 0});
    HouseAlarm* a = me.tree.get_root()->add_child(std::move(alarm));
    // A zombie that spawned after the house was built hears it as well.
    auto* late = me.tree.get_root()->create_child<EnemyStandIn>();
    int rings = 0;
    a->alarm_triggered.connect([&](Vector2) { ++rings; });
    // Three full visits, each in and out again: at chance 1 the second and third must not ring,
    // and at chance 0 none may.
    for (int i = 0; i < 3; ++i) {
      me.body()->set_global_position(feet_at({300, 0}));
      me.tree.advance_frames(3);
      me.body()->set_global_position({900, 900});
      me.tree.advance_frames(3);
    }
    EXPECT_EQ(rings, chance > 0 ? 1 : 0);
    EXPECT_EQ(a->has_triggered, chance > 0);
    for (EnemyStandIn* e : {enemy, late}) {
      // Stops the test on a mismatch, because heard[0] is read next. The place heard is the
      // alarm's own (300, 0), not the body's origin at (300, -23).
      ASSERT_EQ(e->heard.size(), size_t(rings));
      if (rings) {
        EXPECT_EQ(e->heard[0], Vector2(300, 0));
      }
    }
  }
}

TEST(HouseClock, TellsOfAnySurvivorAndAFireTakesItAway) {
  player_test::OfflinePlayer me{"clock"};
  me.body()->set_global_position({900, 900});
  HouseClock* clock = me.tree.get_root()->add_child(HouseClock::build());
  int came = 0, left = 0;
  clock->clock_area.connect([&] { ++came; });
  clock->clock_off_area.connect([&] { ++left; });
  me.tree.advance_frames(2);
  EXPECT_TRUE(clock->is_in_group("clock_area"));
  me.body()->set_global_position(feet_at({0, 0}));
  me.tree.advance_frames(2);
  me.body()->set_global_position({900, 900});
  me.tree.advance_frames(2);
  EXPECT_EQ(came, 1);
  EXPECT_EQ(left, 1);
  auto* fire = me.tree.get_root()->create_child<Area2D>("fire");
  fire->add_to_group("fire");
  fire->set_collision_layer(layer_bit(11));
  fire->set_collision_mask(0);
  fire->add_shape(std::make_shared<RectangleShape2D>(Vector2(10, 10)));
  me.tree.advance_frames(3);
  // Counted through the group rather than through `clock`, which may no longer point to a living
  // node.
  EXPECT_EQ(me.tree.get_node_count_in_group("clock_area"), 0u);
}
