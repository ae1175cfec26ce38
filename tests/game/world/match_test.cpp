/*
 * Starts the real World scene with the services a match needs and no other peers, then plays it
 * through the scene tree. One test drives the local survivor with an input action and measures how
 * far its body gets; the other draws the town off screen and counts lit pixels. Both depend on
 * SetUp having registered the scenes and installed the services before start_world runs.
 */
#include <gtest/gtest.h>

#include "engine/backend/canvas_renderer.h"
#include "engine/canvas/viewport.h"
#include "engine/input/input.h"
#include "engine/io/content.h"
#include "engine/io/image.h"
#include "game/core/services.h"
#include "game/lobby/lobby_services.h"
#include "game/player/player.h"
#include "game/items/inventory_scene.h"
#include "game/world/world.h"
#include "game/world/world_scene.h"
#include "tests/engine/backend/xvfb_display.h"

using namespace engine;
using namespace game;

namespace {
struct MatchTest : ::testing::Test {
  void SetUp() override {
    ContentLibrary& lib = content();
    // Scenes are registered before anything is instantiated, since start_world finds the World by
    // its scene path.
    WorldScene::register_content(lib);
    World::register_scene();
    register_item_scenes();
    register_lobby_scenes(lib);
    lib.install(tree);
    install_core_services(tree, {::testing::TempDir() + "ht_match.cfg"});
    install_lobby_services(tree);
  }
  // The tree owns the returned World; callers only borrow the pointer.
  World* start_world() {
    auto w = tree.instantiate(World::SCENE);
    EXPECT_TRUE(w);
    return static_cast<World*>(tree.get_root()->add_child_node(std::move(w)));
  }
  SceneTree tree;
};
}  // namespace

TEST_F(MatchTest, AloneTheLocalSurvivorSpawnsAndWalks) {
  World* world = start_world();
  tree.advance_frames(2);
  Node* local = world->get_local_player();
  ASSERT_TRUE(local) << "no local player";
  auto* player = dynamic_cast<Player*>(local);
  ASSERT_TRUE(player);
  EXPECT_EQ(player->get_player_name(), "Player_1");
  EXPECT_GT(tree.get_node_count_in_group("chunk"), 100u);
  // A second connect for the same peer creates nothing.
  world->add_player_to_game(1);
  EXPECT_EQ(world->get_node("player_container")->get_child_count(), 1);

  auto* body = dynamic_cast<Node2D*>(player->get_node_or_null("body"));
  ASSERT_TRUE(body);
  Vector2 start = body->get_global_position();
  // The action is never released, so it stays held for the whole second that follows.
  Input::of(&tree)->action_press("move_right");
  tree.advance(1.0);
  Vector2 moved = body->get_global_position();
  EXPECT_GT(moved.distance_to(start), 20.0f) << start.to_string() << " -> " << moved.to_string();
}

TEST_F(MatchTest, ScreenshotOfTheSurvivorInTheTown) {
  XvfbDisplay& x = XvfbDisplay::shared();
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  World* world = start_world();
  tree.advance(3.0);  // chunks around the camera show their layers
  ASSERT_TRUE(world->get_local_player());
  Viewport::of(&tree)->set_window_size({960, 540});
  tree.advance_frames(2);
  CanvasRenderer r;
  auto img = r.render_to_image(tree, {960, 540});
  ASSERT_TRUE(img);
  img->save_png(std::string(std::getenv("HT_BUILD_DIR")) + "/match_screenshot.png");
  // Something of the town is drawn around the survivor: not a black screen.
  int lit = 0;
  // Every tenth pixel both ways gives 54 * 96 = 5184 samples, so more than 1000 lit ones is
  // roughly a fifth of the picture.
  for (int y = 0; y < 540; y += 10)
    for (int x2 = 0; x2 < 960; x2 += 10) {
      Color c = img->get_pixel(x2, y);
      lit += (c.r + c.g + c.b) > 0.3f ? 1 : 0;
    }
  EXPECT_GT(lit, 1000);
}
