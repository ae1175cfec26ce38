#include <cstdlib>

#include "engine/backend/canvas_renderer.h"
#include "engine/canvas/viewport.h"
#include "engine/io/image.h"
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
}
