#include <algorithm>
#include <cstdlib>

#include "engine/backend/canvas_renderer.h"
#include "engine/canvas/canvas_layer.h"
#include "engine/canvas/viewport.h"
#include "game/environment/clock_display.h"
#include "game/houses/house_fixtures.h"
#include "engine/io/image.h"
#include "engine/ui/gui_manager.h"
#include "game/houses/two_floor_house.h"
#include "game/player/player.h"
#include "game/player/player_body.h"
#include "game/player/player_scene.h"
#include "tests/engine/backend/xvfb_display.h"
#include "tests/game/houses/house_fixture.h"

using namespace houses_test;

// A survivor in a house's living room: the walls around it see-through,
// the roof gone.
TEST_F(HouseFixture, ScreenshotShowsASurvivorIndoorsWithOpenWallsAndNoRoof) {
  XvfbDisplay x;
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  show_chunk("0_0", 0, 0);
  auto built = build_player_scene();
  built->set_name("1");
  Player* p = tree.get_root()->add_child(std::move(built));
  Vector2 at = house_centre() + Vector2(40, 10);
  p->player_body->set_global_position(at);
  look_at(at);
  tree.advance(0.5);
  size_t cells = wall_area()->tile_count();
  tree.advance_frames(int(cells) + 10);
  ASSERT_EQ(size_t(open_cells()), cells);
  ASSERT_NEAR(chunk->get_layer(Chunk::ROOF)->get_modulate().a, 0.0f, 1e-3);
  EXPECT_TRUE(p->_is_inside_house);
  constexpr int SHOT = 640;
  Viewport::of(&tree)->set_window_size({SHOT, SHOT});
  tree.advance_frames(2);
  CanvasRenderer r;
  auto shot = r.render_to_image(tree, {SHOT, SHOT});
  ASSERT_TRUE(shot);
  if (const char* dir = std::getenv("HT_BUILD_DIR")) shot->save_png(std::string(dir) + "/house_indoors.png");

  // At the living room's clock the day and time fade in at the top.
  auto* layer = tree.get_root()->create_child<CanvasLayer>("ClockLayer");
  layer->set_layer(2);
  GuiManager::of(&tree)->set_viewport_size(Vector2(SHOT, SHOT));
  ClockDisplay* clock = layer->add_child(ClockDisplay::build());
  clock->set_daytime(2, 0, 5);
  tree.advance(1.0);
  ASSERT_GT(clock->clocks_connected(), 0u);
  HouseClock* wall_clock = chunk->get_node<HouseClock>("house_1/clock");
  ASSERT_TRUE(wall_clock);
  p->player_body->set_global_position(wall_clock->get_global_position() - Vector2(0, 23));
  tree.advance(0.6);
  EXPECT_EQ(clock->clocks_inside(), 1u);
  EXPECT_NEAR(clock->get_modulate().a, 1.0f, 1e-3);
  auto with_clock = r.render_to_image(tree, {SHOT, SHOT});
  ASSERT_TRUE(with_clock);
  if (const char* dir = std::getenv("HT_BUILD_DIR")) with_clock->save_png(std::string(dir) + "/house_clock.png");
}

// The town's two-floor house: from the street (its roof on the upper
// storey), and from upstairs (the upper floor over the rooms, no roof).
TEST_F(HouseFixture, ScreenshotShowsTheTwoFloorHouseFromOutsideAndUpstairs) {
  XvfbDisplay x;
  if (!x.ok()) GTEST_SKIP() << "Xvfb not available";
  show_chunk("0_-4", 0, -4);
  auto* sw = chunk->get_node<FloorSwitch>("tilemaps/floor_switch");
  ASSERT_TRUE(sw);
  auto built = build_player_scene();
  built->set_name("1");
  Player* p = tree.get_root()->add_child(std::move(built));
  std::vector<Vector2> pts = sw->get_meta("polygon").as_vector2_array();
  Vector2 middle;
  float bottom = -1e9f;
  for (Vector2 q : pts) middle += q / float(pts.size()), bottom = std::max(bottom, q.y);
  bottom += sw->get_global_position().y;
  middle += sw->get_global_position();
  // Its camera follows the body: stand on the lawn south of the house.
  p->player_body->set_global_position(Vector2(middle.x, bottom + 40));
  look_at(middle);
  constexpr int SHOT = 640;
  Viewport::of(&tree)->set_window_size({SHOT, SHOT});
  tree.advance(2.5);  // the survivor's camera catches up with it
  CanvasRenderer r;
  auto outside = r.render_to_image(tree, {SHOT, SHOT});
  ASSERT_TRUE(outside);
  EXPECT_TRUE(sw->roof_2()->is_enabled());
  // Up the stairs: the foot's trigger, then the landing.
  Vector2 foot = chunk->get_node<StairTrigger>("tilemaps/stair_index_up")->get_global_position();
  p->player_body->set_global_position(middle - Vector2(0, 23));
  tree.advance(0.3);
  p->player_body->set_global_position(foot + Vector2(0, 6 - 23));
  tree.advance(0.3);
  p->player_body->set_global_position(foot + Vector2(-40, -10 - 23));
  tree.advance(0.5);
  EXPECT_EQ(p->player_body->get_z_index(), 1);
  EXPECT_TRUE(sw->floor_2()->is_enabled());
  EXPECT_FALSE(sw->roof_2()->is_enabled());
  auto upstairs = r.render_to_image(tree, {SHOT, SHOT});
  ASSERT_TRUE(upstairs);
  if (const char* dir = std::getenv("HT_BUILD_DIR")) {
    outside->save_png(std::string(dir) + "/house_two_floor_outside.png");
    upstairs->save_png(std::string(dir) + "/house_two_floor_upstairs.png");
  }
}
