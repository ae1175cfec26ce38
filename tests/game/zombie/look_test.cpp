/*
 * Checks how a zombie looks and what it starts with: the walk a direction selects, the colour of
 * its clothes, the fields of a new zombie, the scale of its chase animation and its debug drawing.
 * Most tests make a zombie in an OfflineTown, set fields or call its methods directly, then read
 * the fields and layers back. Where the result needs frames, as with clothes, the town is run
 * first. The test of copies uses two towns as two peers and compares what each chose.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/canvas/animated_sprite_2d.h"
#include "engine/physics/ray_cast_2d.h"
#include "tests/game/zombie/zombie_fixture.h"

using namespace engine;
using game::Zombie;
using game::ZombieLook;

namespace {
// Angles grow from right towards down, because (0, 1) is the walk_down direction: 90 degrees gives
// sector 2, not 6.
Vector2 at_degrees(double deg) {
  double r = deg * std::numbers::pi / 180.0;
  return Vector2(float(std::cos(r)), float(std::sin(r)));
}
}  // namespace

TEST(ZombieLook, DirectionsFallIntoEightSectorsWithTheLeftOnesMirrored) {
  struct Case {
    Vector2 v;
    int sector;
    const char* walk;
    bool flip;
  } cases[] = {{{1, 0}, 0, "walk_right", false},      {{-1, 0}, 4, "walk_right", true},
               {{0, 1}, 2, "walk_down", false},       {{0, -1}, 6, "walk_up", false},
               {{-1, 1}, 3, "walk_down_right", true}, {{1, -1}, 7, "walk_up_right", false},
               {{1, 1}, 1, "walk_down_right", false}, {{-1, -1}, 5, "walk_up_right", true}};
  zombie_test::OfflineTown t;
  Zombie* z = t.zombie({0, 0});
  for (const Case& c : cases) {
    EXPECT_EQ(Zombie::_dir_to_octant(c.v), c.sector) << c.v.to_string();
    // The factor turns the direction into a velocity long enough to count as walking; a length of
    // 0.05, tried further down, leaves the animation as it was.
    z->_update_animation_from_direction(c.v * 50);
    EXPECT_EQ(z->current_animation, c.walk) << c.v.to_string();
    EXPECT_EQ(z->current_flip, c.flip) << c.v.to_string();
    // The layers are separate sprites drawn over each other, so one left on another walk or flip
    // would come apart from the rest.
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_EQ(z->layer(i)->get_animation(), c.walk);
      EXPECT_EQ(z->layer(i)->is_flipped_h(), c.flip);
    }
  }
  // Borders go to the higher sector; just below 22.5 degrees is still right.
  EXPECT_EQ(Zombie::_dir_to_octant(at_degrees(22.5)), 1);
  EXPECT_EQ(Zombie::_dir_to_octant(at_degrees(22.4)), 0);
  // 350 degrees is 10 short of a full turn, so the sector must wrap to 0; sector 7 ends at 337.5.
  EXPECT_EQ(Zombie::_dir_to_octant(at_degrees(350)), 0);
  // A zombie that stops keeps its walk; a layer without a name keeps its own.
  z->_update_animation_from_direction(Vector2(0.05f, 0));
  // The last row of the table, (-1, -1), left walk_up_right playing. Reordering the rows changes
  // what this check and the one on layer 0 must expect.
  EXPECT_EQ(z->current_animation, "walk_up_right");
  z->_play_parts("no_such_walk");
  EXPECT_EQ(z->layer(0)->get_animation(), "walk_up_right");
}

TEST(ZombieLook, ClothesComeFromTheKindsPalettesShadedWithinRange) {
  struct Case {
    bool hunter, shirt;
    int index;
    float shade;
    Color expected;
  } cases[] = {
      // A hunter's index drawn over the civil sizes wraps: shirt 9 is entry 1.
      {true, true, 9, 0.0f, Zombie::HUNTER_SHIRT_COLORS[1]},
      {true, false, 8, 0.0f, Zombie::HUNTER_PANTS_COLORS[2]},
      // Shades never leave 0 to 1.
      {false, true, 5, -0.08f, Color(0.02f, 0.02f, 0.02f, 1)},
      {false, true, 8, 0.08f, Color(0.943f, 0.837f, 0.08f, 1)},
      {false, false, 8, -0.06f, Color(0.089f, 0.246f, 0.422f, 1)},
  };
  for (const Case& c : cases) {
    Color got = Zombie::clothes_color(c.hunter, c.shirt, c.index, c.shade);
    EXPECT_NEAR(got.r, c.expected.r, 1e-4) << c.index;
    EXPECT_NEAR(got.g, c.expected.g, 1e-4) << c.index;
    EXPECT_NEAR(got.b, c.expected.b, 1e-4) << c.index;
    EXPECT_EQ(got.a, 1.0f);
  }
  // Here the shade of 0.2 fits and is added in full. For entry 8 the table gives red 0.943 at
  // shade 0.08, so its base is 0.863; adding 0.2 would make 1.063, which is cut to 1.
  EXPECT_EQ(Zombie::clothes_color(false, true, 0, 0.2f).r, 0.75f);
  EXPECT_EQ(Zombie::clothes_color(false, true, 8, 0.2f).r, 1.0f);
}

TEST(ZombieLook, StartUpGivesKindsTheirSpeedsDropsClothesAndStagger) {
  // The three values fit 0.40 plus 0.02 for each unit of the offset modulo 10: 7 gives 0.54, 30
  // wraps round to 0.40 and 59 gives 0.58.
  EXPECT_NEAR(Zombie::personal_raycast_interval(7), 0.54, 1e-9);
  EXPECT_NEAR(Zombie::personal_raycast_interval(30), 0.40, 1e-9);
  EXPECT_NEAR(Zombie::personal_raycast_interval(59), 0.58, 1e-9);
  zombie_test::OfflineTown t;
  // Speeds, drops and offsets differ from zombie to zombie, so twenty of each kind are checked
  // against ranges rather than exact values.
  for (int i = 0; i < 40; ++i) {
    bool hunter = i % 2 == 0;
    Zombie* z = t.zombie({float(i) * 40, 0}, hunter ? "hunter" : "civil");
    // A hunter made as the spawn manager makes it: its speed is drawn again.
    double lo = hunter ? 72 : 65, hi = hunter ? 105 : 95;
    EXPECT_GE(z->speed, lo);
    EXPECT_LE(z->speed, hi);
    // Drawing the speed again must renew both fields, or original_speed would still hold the
    // earlier draw.
    EXPECT_EQ(z->original_speed, z->speed);
    // This has to stop the test on failure, since the first drop is read straight after it.
    ASSERT_EQ(z->death_drops.size(), hunter ? 1u : 3u);
    const Dictionary& drop = *z->death_drops[0].dictionary_ptr();
    if (hunter) {
      EXPECT_EQ(drop.get("texture_path").as_string(), "itens/textures/guns/ammo/green_shells.png");
      EXPECT_GE(drop.get("amount").as_int(), 1);
      EXPECT_LE(drop.get("amount").as_int(), 3);
      EXPECT_DOUBLE_EQ(drop.get("chance").as_float(), 0.35);
    } else {
      EXPECT_DOUBLE_EQ(drop.get("chance").as_float(), 0.05);
    }
    EXPECT_GE(z->_tick_offset, 0);
    EXPECT_LE(z->_tick_offset, 59);
    EXPECT_DOUBLE_EQ(z->_personal_raycast_interval, Zombie::personal_raycast_interval(z->_tick_offset));
    EXPECT_TRUE(z->is_in_group("zombie") && z->is_in_group("zombie_ai") && z->is_in_group("enemies"));
    // Unseen until the survivor's sight fades it in; a ray that waits.
    EXPECT_EQ(z->get_modulate().a, 0.0f);
    ASSERT_TRUE(z->ray_cast_2d);
    EXPECT_FALSE(z->ray_cast_2d->is_enabled());
    EXPECT_EQ(z->current_state, Zombie::ZombieState::PATROL);
    EXPECT_TRUE(z->get_collision_mask_value(z->WALL_COLLISION_LAYER));
  }
  // The authority's clothes settle on the kind at the end of the frame.
  t.run(1.0 / 60);
  for (Node* n : t.zombies->get_children()) {
    auto* z = dynamic_cast<Zombie*>(n);
    // Both indices must have been chosen by now; the shirt's is passed to clothes_color below to
    // work out the expected colour.
    ASSERT_GE(z->_shirt_idx, 0);
    ASSERT_GE(z->_pants_idx, 0);
    // These are the same limits that _sync_clothes_color enforces: the next test has it refuse a
    // shirt shade of 0.09 and a pants shade of -0.07.
    EXPECT_LE(std::abs(z->_shirt_v), 0.08f);
    EXPECT_LE(std::abs(z->_pants_v), 0.06f);
    Color shirt = z->layer(1)->get_modulate();
    Color want = Zombie::clothes_color(z->is_hunter(), true, z->_shirt_idx, z->_shirt_v);
    EXPECT_EQ(shirt.to_html(), want.to_html());
    // Layer 0 takes no clothes colour and stays white, so its texture shows untinted.
    EXPECT_EQ(z->layer(0)->get_modulate().to_html(), Color(1, 1, 1, 1).to_html());
  }
}

TEST(ZombieLook, ACopyShowsColoursFromItsIdUntilTheAuthoritysArrive) {
  // Two peers' copies of one zombie agree without a word; a hunter's come
  // from its own palettes.
  zombie_test::OfflineTown a("a"), b("b");
  Zombie* one = a.zombie({0, 0}, "civil", 7);
  Zombie* other = b.zombie({0, 0}, "civil", 7);
  a.run(0.1);
  b.run(0.1);
  // Two copies that had chosen nothing could also agree with each other, so the comparison below
  // means something only once an index is set.
  ASSERT_GE(one->_shirt_idx, 0);
  EXPECT_EQ(one->_shirt_idx, other->_shirt_idx);
  EXPECT_EQ(one->_pants_v, other->_pants_v);
  // Colours a copy picked for itself do not set this flag; it turns true when the authority's
  // state is accepted.
  EXPECT_FALSE(one->_colors_applied);
  EXPECT_NE(one->layer(1)->get_modulate().to_html(), Color(1, 1, 1, 1).to_html());
  // The authority's state replaces them; a state outside the palettes is refused.
  one->_sync_clothes_color(3, 4, 0.05, -0.02, "civil");
  EXPECT_EQ(one->_shirt_idx, 3);
  EXPECT_TRUE(one->_colors_applied);
  // Each row spoils one argument. None carries shirt 3 or pants 4, so a row accepted by mistake
  // would show in the indices. NaN has its own row because every ordered comparison with it is
  // false, and a test of the form "greater than the limit" would let it through.
  struct Bad {
    int64_t shirt, pants;
    double sv, pv;
    const char* kind;
  } bad[] = {{10, 0, 0, 0, "civil"}, {0, 9, 0, 0, "civil"}, {-1, 0, 0, 0, "civil"}, {0, 0, 0.09, 0, "civil"},
             {0, 0, 0, -0.07, "civil"}, {0, 0, std::nan(""), 0, "civil"}, {0, 0, 0, 0, "boss"}};
  for (const Bad& x : bad) {
    one->_sync_clothes_color(x.shirt, x.pants, x.sv, x.pv, x.kind);
    EXPECT_EQ(one->_shirt_idx, 3);
    EXPECT_EQ(one->_pants_idx, 4);
    EXPECT_EQ(one->zombie_type, "civil");
  }
}

TEST(ZombieLook, TheChaseScaleStaysFinite) {
  zombie_test::OfflineTown t;
  Zombie* z = t.zombie({0, 0});
  // With equal limits, the place of speed between them would be 0 / 0. The scale must fall back to
  // animation_speed_min instead of becoming NaN.
  z->speed_min = z->speed_max = 80;
  z->speed = 80;
  EXPECT_DOUBLE_EQ(z->_get_chase_scale(), z->animation_speed_min);
  z->speed_min = 65;
  z->speed_max = 95;
  z->speed = 95;
  // A speed at the very top of the 65 to 95 range gives the largest scale of that range, 1.4.
  EXPECT_NEAR(z->_get_chase_scale(), 1.4, 1e-9);
}

// The debug view: state, sight line and heading from the zombie's own state,
// and nothing when it is off or far.
TEST(ZombieLook, TheDebugViewShowsTheStateTheSightLineAndTheHeading) {
  using Kind = DrawCommand::Kind;
  auto text_of = [](const DrawList& l) {
    for (const DrawCommand& c : l.commands())
      if (c.kind == Kind::TEXT) return c.text;
    return std::string();
  };
  // Debug lines are told apart by colour alone: green for sight, cyan for heading, faint yellow
  // for the ring. The result holds pointers to the commands, not copies, so read it before the
  // drawing is rebuilt.
  auto lines_of = [](const DrawList& l, Color color) {
    std::vector<const DrawCommand*> out;
    for (const DrawCommand& c : l.commands())
      if (c.kind == Kind::LINE && c.color == color) out.push_back(&c);
    return out;
  };
  zombie_test::OfflineTown t;
  Zombie* z = t.still_zombie({0, 0});
  z->force_debug_update();
  EXPECT_TRUE(z->debug_drawing().empty());  // off by default
  z->enable_debug = true;
  t.run(0.2);
  EXPECT_EQ(text_of(z->debug_drawing()), "PATRULHA");
  EXPECT_TRUE(lines_of(z->debug_drawing(), Color(0, 1, 0, 1)).empty());
  // The ring of the chase distance: 25 points at follow_distance.
  const DrawCommand* ring = lines_of(z->debug_drawing(), Color(1, 1, 0, 0.1f)).at(0);
  ASSERT_EQ(ring->points.size(), 25u);
  // Points are in the zombie's own space, so the length of one is its distance from the zombie.
  EXPECT_NEAR(ring->points[6].length(), z->follow_distance, 1e-3);

  auto* s = t.survivor("1", {100, 0});
  // The zombie has to notice the survivor by itself; the test sets neither the state nor
  // can_see_player.
  t.run(1.5);
  ASSERT_TRUE(z->is_chasing());
  ASSERT_TRUE(z->can_see_player);
  z->force_debug_update();
  EXPECT_EQ(text_of(z->debug_drawing()), "PERSEGUINDO");
  auto sight = lines_of(z->debug_drawing(), Color(0, 1, 0, 1));
  ASSERT_EQ(sight.size(), 1u);
  EXPECT_TRUE(sight[0]->points.back().is_equal_approx(z->to_local(s->body->get_global_position())));
  // The heading ends 40 away although the speed is 30, so its length does not stand for the speed.
  z->set_velocity({0, 30});
  z->force_debug_update();
  auto heading = lines_of(z->debug_drawing(), Color(0, 1, 1, 1));
  ASSERT_EQ(heading.size(), 1u);
  EXPECT_TRUE(heading[0]->points.back().is_equal_approx({0, 40}));
  DrawList drawn;
  z->_draw(drawn);
  EXPECT_EQ(drawn.commands().size(), z->debug_drawing().commands().size());

  z->current_lod = Zombie::LOD_Level::LOD_2;
  z->force_debug_update();
  // The list still holds the commands of the first _draw, which would hide whether the second one
  // added nothing.
  drawn.clear();
  z->_draw(drawn);
  EXPECT_TRUE(drawn.empty());
}
