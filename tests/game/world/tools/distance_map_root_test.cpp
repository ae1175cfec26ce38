#include <gtest/gtest.h>

#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "game/world/tools/distance_map_root.h"
#include "game/world/tools/world_tools_scenes.h"

using namespace engine;
using namespace game;

namespace {
Node2D* chunk_at(Node* parent, const std::string& name, Vector2 at) {
  auto* c = parent->create_child<Node2D>(name);
  c->set_position(at);
  c->add_to_group("chunk");
  return c;
}
bool shown(const Node2D* c) { return c->is_visible() && c->get_process_mode() == ProcessMode::INHERIT; }
}  // namespace

// Its child chunks within 800 units of the player (800 itself included) are
// shown and process; farther ones are hidden and stop; a chunk of the group
// that is not its child is never touched.
TEST(DistanceMapRoot, ShowsItsChildChunksWithin800UnitsOfThePlayer) {
  register_world_tools_scenes();
  SceneTree tree;
  content().install(tree);
  auto made = tree.instantiate(DistanceMapRoot::SCENE_PATH);
  auto* root = dynamic_cast<DistanceMapRoot*>(made.get());
  ASSERT_TRUE(root);
  EXPECT_EQ(root->active_distance, 800.0);
  root->player_path = "player";
  auto* player = root->create_child<Node2D>("player");
  Node2D* at_800 = chunk_at(root, "a", {800, 0});
  Node2D* beyond = chunk_at(root, "b", {0, 800.5f});
  auto* holder = root->create_child<Node2D>("holder");
  Node2D* nested = chunk_at(holder, "c", {5000, 0});
  tree.get_root()->add_child_node(std::move(made));
  EXPECT_EQ(root->get_chunk_count(), 2u);
  tree.advance_frames(1);
  EXPECT_TRUE(shown(at_800));
  EXPECT_FALSE(beyond->is_visible());
  EXPECT_EQ(beyond->get_process_mode(), ProcessMode::DISABLED);
  EXPECT_TRUE(shown(nested));
  // The player walks on: the first goes out of reach, the second comes in.
  player->set_position({0, 100});
  tree.advance_frames(1);
  EXPECT_FALSE(at_800->is_visible());
  EXPECT_TRUE(shown(beyond));
  EXPECT_TRUE(shown(nested));
}

// Without a node at its player path it leaves every chunk as it is.
TEST(DistanceMapRoot, WithoutAPlayerChangesNothing) {
  SceneTree tree;
  auto made = std::make_unique<DistanceMapRoot>();
  made->player_path = "nobody";
  Node2D* far = chunk_at(made.get(), "far", {1e5f, 0});
  DistanceMapRoot* r = static_cast<DistanceMapRoot*>(tree.get_root()->add_child_node(std::move(made)));
  tree.advance_frames(2);
  EXPECT_FALSE(r->get_player());
  EXPECT_TRUE(shown(far));
}
