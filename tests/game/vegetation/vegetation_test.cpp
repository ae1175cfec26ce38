#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/canvas/cpu_particles_2d.h"
#include "engine/canvas/shader_material.h"
#include "engine/canvas/sprite_2d.h"
#include "engine/physics/character_body_2d.h"
#include "engine/physics/circle_shape_2d.h"
#include "game/vegetation/grass_area.h"
#include "game/vegetation/tree_area.h"
#include "game/vegetation/vegetation_scenes.h"
#include "game/world/chunk.h"
#include "tests/game/environment/environment_fixture.h"

namespace {
using namespace env_test;

constexpr int HIGH_GREEN_GRASS = 0;
constexpr int TREE = 2;

struct VegetationFixture : EnvironmentFixture {
  void SetUp() override {
    EnvironmentFixture::SetUp();
    static bool registered = (VegetationScenes::register_scenes(content()), true);
    (void)registered;
  }

  // A piece of the scene with grass id `id` at `at`, loaded (its frame's
  // wait and the shape's return are over).
  Node2D* plant(int id, Vector2 at, std::unique_ptr<Node> node = nullptr) {
    if (!node) node = content().instantiate(VegetationScenes::SCENES[id].path);
    auto* piece = dynamic_cast<Node2D*>(node.get());
    EXPECT_TRUE(piece);
    piece->set_position(at);
    tree.get_root()->add_child_node(std::move(node));
    tree.advance_frames(2);
    return piece;
  }
  static SwayArea* area(Node* piece) { return piece->find_child_of_type<SwayArea>(); }
  static double skew(Node* piece) {
    auto* m = area(piece)->get_sway_material();
    return m ? m->get_shader_parameter(SwayArea::SKEW) : 0.0;
  }

  // A body on the survivors' collision layer, far from everything.
  CharacterBody2D* body(const std::string& group) {
    auto* b = tree.get_root()->create_child<CharacterBody2D>("walker_" + std::to_string(++walkers_));
    if (!group.empty()) b->add_to_group(group);
    b->set_collision_layer(layer_bit(1));
    b->set_collision_mask(0);
    b->add_shape(std::make_shared<CircleShape2D>(4.0f));
    b->set_position({5000, 5000});
    return b;
  }
  int walkers_ = 0;
};

struct WindCase {
  bool raining;
  double amp_lo, amp_hi, speed_lo, speed_hi;
};

// Drawn values stay in their ranges, and a drawn speed below 0.1 is 0.1.
TEST(SwayWind, DrawsStayInTheirRanges) {
  const WindCase cases[] = {{false, 1.0, 3.0, 0.1, 0.6}, {true, 4.9, 5.1, 0.9, 1.1}};
  for (const WindCase& c : cases) {
    RandomNumberGenerator rng(5);
    double amp_min = 1e9, amp_max = -1e9, speed_min = 1e9, speed_max = -1e9;
    int floor_hits = 0;
    for (int i = 0; i < 4000; ++i) {
      SwayArea::Wind w = SwayArea::roll_wind(rng, c.raining);
      amp_min = std::min(amp_min, w.amplitude), amp_max = std::max(amp_max, w.amplitude);
      speed_min = std::min(speed_min, w.speed), speed_max = std::max(speed_max, w.speed);
      floor_hits += w.speed == SwayArea::MIN_SPEED;
    }
    SCOPED_TRACE(c.raining ? "rain" : "dry");
    EXPECT_GE(amp_min, c.amp_lo);
    EXPECT_LE(amp_max, c.amp_hi);
    EXPECT_GE(speed_min, c.speed_lo);
    EXPECT_LE(speed_max, c.speed_hi);
    // The draws fill the range, not one corner of it.
    EXPECT_LT(amp_min, c.amp_lo + 0.05);
    EXPECT_GT(amp_max, c.amp_hi - 0.05);
    if (c.raining)
      EXPECT_EQ(floor_hits, 0);
    else
      EXPECT_GT(floor_hits, 0);
  }
}

TEST_F(VegetationFixture, EveryGrassIdHasItsSceneWithASpriteMaterialAndArea) {
  for (int id = 0; id < VegetationScenes::COUNT; ++id) {
    SCOPED_TRACE(id);
    EXPECT_STREQ(Chunk::GRASS_SCENES[id], VegetationScenes::SCENES[id].path);
    auto node = content().instantiate(Chunk::GRASS_SCENES[id]);
    ASSERT_TRUE(node);
    auto* sprite = node->get_node<Sprite2D>("sprite");
    ASSERT_TRUE(sprite);
    ASSERT_TRUE(sprite->get_texture());
    ASSERT_TRUE(sprite->get_material());
    EXPECT_EQ(sprite->get_material()->get_shader(), "sway");
    bool is_tree = VegetationScenes::SCENES[id].kind == VegetationScenes::Kind::TREE;
    EXPECT_EQ(is_tree, id == 2 || id == 3 || id == 4 || id == 10);
    if (is_tree) {
      auto* a = node->find_child_of_type<TreeArea>();
      ASSERT_TRUE(a);
      EXPECT_TRUE(a->is_in_group("grass"));
      EXPECT_TRUE(node->get_node<CPUParticles2D>("leaf_effect"));
    } else {
      EXPECT_TRUE(node->find_child_of_type<GrassArea>());
    }
    // The picture's bottom centre stands on the flat tile's base.
    Rect2 r = sprite->get_rect();
    EXPECT_EQ(r.end().y, VegetationScenes::BASE_BELOW_CENTRE);
    EXPECT_NEAR(r.position.x + r.size.x / 2, 0.0f, 0.5f);
  }
}

// Twins sway apart, each within its own amplitude; rain makes every piece
// sway wider and faster, and the dry wind comes back with the sun.
TEST_F(VegetationFixture, PiecesSwayOnTheirOwnAndWiderInRain) {
  start(12.0);
  show_weather(WeatherType::SUNNY);
  Node2D* a = plant(HIGH_GREEN_GRASS, {0, 0});
  Node2D* b = plant(HIGH_GREEN_GRASS, {64, 0});
  Node2D* t = plant(TREE, {128, 0});
  SwayArea* aa = area(a);
  ASSERT_TRUE(aa->is_loaded());
  EXPECT_NE(aa->my_phase, area(b)->my_phase);
  int differ = 0, moved = 0;
  double last = skew(a);
  for (int f = 0; f < 120; ++f) {
    tree.advance_frames(1);
    differ += std::abs(skew(a) - skew(b)) > 1e-6;
    moved += std::abs(skew(a) - last) > 1e-6;
    last = skew(a);
    EXPECT_LE(std::abs(skew(a)), aa->my_amplitude + 1e-9);
  }
  EXPECT_GT(differ, 100);
  EXPECT_GT(moved, 100);

  show_weather(WeatherType::RAIN);
  tree.advance_frames(1);
  for (Node2D* p : {a, b, t}) {
    EXPECT_TRUE(area(p)->last_rain());
    EXPECT_GE(area(p)->my_amplitude, 4.9);
    EXPECT_LE(area(p)->my_amplitude, 5.1);
    EXPECT_GE(area(p)->my_speed, 0.9);
    EXPECT_LE(area(p)->my_speed, 1.1);
  }
  show_weather(WeatherType::SUNNY);
  tree.advance_frames(1);
  EXPECT_LE(aa->my_amplitude, 3.0);
  EXPECT_LE(aa->my_speed, 0.6);
}

struct BendCase {
  const char* group;
  float dx;  // the body's x against the piece's
  double target;
};

// A survivor, zombie or animal walking in bends the grass away from its
// side within 0.15 s; it springs back to 0 over the next 2.5 s. Bodies of
// no bending group, and one straight above, bend nothing.
TEST_F(VegetationFixture, BodiesBendGrassAwayAndItSpringsBack) {
  const BendCase cases[] = {{"player", 5, -12}, {"enemies", -5, 12}, {"animals", 5, -12},
                            {"", 5, 0},        {"zombie_ai", -5, 0}, {"player", 0, 0}};
  float x = 0;
  for (const BendCase& c : cases) {
    SCOPED_TRACE(std::string(c.group) + " at " + std::to_string(c.dx));
    x += 1000;
    // Seen, so its lean is written.
    camera->set_position({x, 0});
    camera->reset_smoothing();
    Node2D* piece = plant(HIGH_GREEN_GRASS, {x, 0});
    auto* grass = dynamic_cast<GrassArea*>(area(piece));
    ASSERT_TRUE(grass);
    CharacterBody2D* walker = body(c.group);
    tree.advance_frames(1);
    walker->set_global_position(piece->get_global_position() + Vector2(c.dx, 3));
    std::vector<double> bend;
    for (int f = 0; f < 60 * 3; ++f) {
      tree.advance_frames(1);
      bend.push_back(grass->current_collision_skew);
      // The material gets the sway plus the bend as it stood when the frame began.
      if (f == 5) {
        EXPECT_NEAR(skew(piece) - grass->current_idle_skew, bend[size_t(f) - 1], 1e-9);
      }
    }
    auto peak = c.target < 0 ? std::min_element(bend.begin(), bend.end()) : std::max_element(bend.begin(), bend.end());
    if (c.target == 0) {
      for (double v : bend) EXPECT_EQ(v, 0.0);
      continue;
    }
    EXPECT_NEAR(*peak, c.target, 0.05);
    // Reached within the bend (9 frames) and a frame for the contact.
    EXPECT_LE(peak - bend.begin(), 10);
    EXPECT_NEAR(bend.back(), 0.0, 0.05);
  }
}

// Loading without a sprite, or with a sprite without material: no sway and
// no bend, and nothing breaks.
TEST_F(VegetationFixture, APieceWithoutSpriteOrMaterialStaysStill) {
  for (bool keep_sprite : {false, true}) {
    SCOPED_TRACE(keep_sprite ? "no material" : "no sprite");
    auto node = content().instantiate(VegetationScenes::SCENES[HIGH_GREEN_GRASS].path);
    auto* sprite = node->get_node<Sprite2D>("sprite");
    if (keep_sprite)
      sprite->set_material(nullptr);
    else
      (void)node->remove_child(sprite);
    Node2D* piece = plant(HIGH_GREEN_GRASS, {keep_sprite ? 3000.0f : 2000.0f, 0}, std::move(node));
    auto* grass = dynamic_cast<GrassArea*>(area(piece));
    EXPECT_TRUE(grass->is_loaded());
    EXPECT_FALSE(grass->get_sway_material());
    CharacterBody2D* walker = body("player");
    tree.advance_frames(1);
    walker->set_global_position(piece->get_global_position() + Vector2(5, 3));
    tree.advance_frames(20);
    EXPECT_EQ(grass->current_collision_skew, 0.0);
    EXPECT_EQ(grass->current_idle_skew, 0.0);
  }
}

struct LeafCase {
  double hour;
  WeatherType weather;
  bool particles;
  bool emitting;
};

// Leaves fall by day (from 5:00 until 18:00), while dry, with particles on.
TEST_F(VegetationFixture, TreesDropLeavesOnlyByDayWhenDryWithParticlesOn) {
  const LeafCase cases[] = {{12.0, WeatherType::SUNNY, true, true},   {18.0, WeatherType::SUNNY, true, false},
                            {5.0, WeatherType::SUNNY, true, true},    {4.99, WeatherType::SUNNY, true, false},
                            {17.99, WeatherType::CLOUDY, true, true}, {12.0, WeatherType::RAIN, true, false},
                            {12.0, WeatherType::SUNNY, false, false}};
  start(12.0);
  float x = 0;
  for (const LeafCase& c : cases) {
    SCOPED_TRACE("hour " + std::to_string(c.hour) + " weather " + std::to_string(int(c.weather)) +
                 (c.particles ? " particles" : " no particles"));
    clock->set_initial_hour(c.hour);
    clock->set_particles_enabled(c.particles);
    show_weather(c.weather);
    Node2D* piece = plant(TREE, {x += 500, 0});
    auto* trees = dynamic_cast<TreeArea*>(area(piece));
    ASSERT_TRUE(trees && trees->has_leaf_effect());
    EXPECT_EQ(trees->get_leaf_effect()->is_emitting(), c.emitting);
  }
}

// Leaves stop when the hour turns 18 and start again at 5; particles
// switched off stop every tree at once, and back on start them again.
TEST_F(VegetationFixture, LeavesFollowTheHourAndTheParticlesSwitch) {
  start(17.95);
  show_weather(WeatherType::SUNNY);
  std::vector<TreeArea*> areas;
  for (int i = 0; i < 3; ++i) areas.push_back(dynamic_cast<TreeArea*>(area(plant(TREE, {float(i) * 100, 0}))));
  for (TreeArea* a : areas) EXPECT_TRUE(a->get_leaf_effect()->is_emitting());
  // Down, drifting sideways.
  Vector2 d = areas[0]->get_leaf_effect()->get_direction();
  EXPECT_NEAR(d.length(), 1.0f, 1e-5f);
  EXPECT_GE(d.y, std::sqrt(0.5f) - 1e-5f);
  tree.advance(1.0);  // 4 in-game minutes: past 18:00
  ASSERT_TRUE(clock->is_night_time());
  for (TreeArea* a : areas) EXPECT_FALSE(a->get_leaf_effect()->is_emitting());
  tree.iteration(165.0);  // 11 hours: past 5:00
  tree.advance_frames(1);
  ASSERT_FALSE(clock->is_night_time());
  for (TreeArea* a : areas) EXPECT_TRUE(a->get_leaf_effect()->is_emitting());

  clock->set_particles_enabled(false);
  for (TreeArea* a : areas) EXPECT_FALSE(a->get_leaf_effect()->is_emitting());
  tree.advance_frames(5);
  for (TreeArea* a : areas) EXPECT_FALSE(a->get_leaf_effect()->is_emitting());
  clock->set_particles_enabled(true);
  for (TreeArea* a : areas) EXPECT_TRUE(a->get_leaf_effect()->is_emitting());
}

// Without a clock it is never night and the flag comes from the settings.
TEST_F(VegetationFixture, WithoutAClockTheParticlesSettingDecides) {
  for (bool on : {true, false}) {
    settings->save_setting("gameplay", "particle_effects", on);
    auto* trees = dynamic_cast<TreeArea*>(area(plant(TREE, {on ? 0.0f : 500.0f, 0})));
    EXPECT_EQ(trees->get_particles_flag(), on);
    EXPECT_EQ(trees->get_leaf_effect()->is_emitting(), on);
  }
}

}  // namespace

namespace {
// Vegetation is only drawn: a dedicated server neither sways nor drops leaves.
TEST_F(VegetationFixture, ADedicatedServerKeepsPiecesStill) {
  set_dedicated(true);
  Node2D* piece = plant(TREE, {0, 0});
  tree.advance_frames(3);
  EXPECT_FALSE(area(piece)->is_loaded());
  EXPECT_FALSE(area(piece)->get_sway_material());
  EXPECT_FALSE(piece->get_node<CPUParticles2D>("leaf_effect")->is_emitting());
}
}  // namespace
