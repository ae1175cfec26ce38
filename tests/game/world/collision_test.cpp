#include "engine/physics/area_2d.h"
#include "engine/physics/rectangle_shape_2d.h"
#include "tests/game/world/world_fixture.h"

using namespace world_test;

namespace {
constexpr uint32_t SOLID = 1u << 7;  // physics layer 8: what walls are on

struct Events {
  std::vector<std::string> log;
  void watch(Area2D* a) {
    a->body_shape_entered.connect([this](ObjectID, Node* n, int64_t s, int) { add("+", n, s); });
    a->body_shape_exited.connect([this](ObjectID, Node* n, int64_t s, int) { add("-", n, s); });
  }
  void add(const char* sign, Node* n, int64_t shape) {
    log.push_back(std::string(sign) + (n ? n->get_name() : "?") + " " + std::to_string(shape));
  }
  int count(char sign) const {
    return int(std::count_if(log.begin(), log.end(), [&](const std::string& e) { return e[0] == sign; }));
  }
};
}  // namespace

// A house-wall area over a wall cell: it sees the wall when the chunk comes
// on screen, and neither the quick exit that a re-entry cuts short, nor the
// grass swap, nor a second report make it leave and come back.
TEST_F(WorldFixture, CollisionToggleAndSwapsRaiseNoSpuriousContacts) {
  for (const char* path : Chunk::GRASS_SCENES)
    if (!content().has_scene(path))
      content().register_scene(path, [] { return std::make_unique<Node2D>("plant"); });
  settings->save_setting("gameplay", "high_quality_grass", true);
  Chunk* c = add_chunk("0_0", 0, 0);
  TileMapLayer* wall = c->get_layer(Chunk::WALL);
  look_at(c->get_position() + Vector2(0, 512));
  ASSERT_GT(frames_until([&] { return c->is_fully_shown(); }), 0);
  Vector2i cell = wall->get_used_cells().front();

  auto area = std::make_unique<Area2D>("wall_area");
  area->set_position(wall->map_to_world(cell));
  area->set_collision_layer(0);
  area->set_collision_mask(SOLID);
  area->add_shape(std::make_shared<RectangleShape2D>(Vector2(40, 24)));
  Events ev;
  ev.watch(area.get());
  Area2D* a = tree.get_root()->add_child(std::move(area));
  tree.advance_frames(2);
  ASSERT_GT(ev.count('+'), 0);
  EXPECT_EQ(ev.count('-'), 0);
  size_t touching = ev.log.size();

  // Off and back on screen before the hide reaches the walls.
  look_away();
  tree.advance_frames(3);
  look_at(c->get_position() + Vector2(0, 512));
  ASSERT_GT(frames_until([&] { return c->is_fully_shown(); }), 0);
  (void)c->on_screen_entered();
  tree.advance_frames(10);
  EXPECT_EQ(ev.log.size(), touching) << ev.log.back();
  EXPECT_FALSE(c->high_quality_grass_instances.empty());

  // A full hide ends each contact once; the next show starts each once.
  look_away();
  ASSERT_GT(frames_until([&] { return !c->is_visible && !c->is_unloading; }), 0);
  tree.advance_frames(2);
  EXPECT_EQ(ev.count('-'), int(touching));
  look_at(c->get_position() + Vector2(0, 512));
  ASSERT_GT(frames_until([&] { return c->is_fully_shown(); }), 0);
  tree.advance_frames(2);
  EXPECT_EQ(ev.count('+'), 2 * int(touching));
  EXPECT_EQ(ev.count('-'), int(touching));
  // Gone before the log is: the tree's teardown ends its contacts.
  a->queue_free();
  tree.advance_frames(1);
}
