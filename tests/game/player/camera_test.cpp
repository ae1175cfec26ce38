/*
 * Drives the camera of an offline survivor through its zoom and its look-ahead. Zoom moves along
 * the levels 2, 3 and 6, by direct calls or by input events pushed through the tree, and the tests
 * read target_zoom, which changes at once while the visible zoom follows over time. Look-ahead is
 * stepped by hand with fixed time slices.
 */
#include <memory>

#include "engine/input/input_events.h"
#include "game/player/player_camera.h"
#include "tests/game/player/player_fixture.h"

using namespace game;

TEST(PlayerCameraZoom, StepsLockAndReturn) {
  player_test::OfflinePlayer w;
  auto* cam = w.player->get_node<PlayerCamera>("camera");
  ASSERT_TRUE(cam);
  // SettingsData writes the key as false, so the closest zoom is 2.
  EXPECT_FLOAT_EQ(cam->min_zoom, 2.0f);
  struct Step {
    // The steps add up on one camera: from 2 up to 3 and 6, where a further step stays at 6, then
    // back down to 2, where it stays too.
    float step, want;
  } steps[] = {{-1, 2}, {1, 3}, {1, 6}, {1, 6}, {-1, 3}, {-1, 2}, {-1, 2}};
  for (const Step& s : steps) {
    cam->adjust_zoom_smooth(s.step);
    EXPECT_FLOAT_EQ(cam->target_zoom, s.want);
  }
  int reached = 0, must_close = 0;
  cam->zoom_completo_atingido.connect([&] { ++reached; });
  cam->painel_deve_fechar.connect([&] { ++must_close; });
  cam->abrir_painel_zoom();
  w.tree.advance(0.4);
  EXPECT_GE(reached, 1);
  EXPECT_NEAR(cam->get_zoom().x, 6.0f, 1e-3);
  engine::InputEventMouseButton wheel(engine::MouseButton::WHEEL_DOWN, true, {});
  w.tree.push_input(wheel);
  EXPECT_EQ(must_close, 1);
  // With the panel open the wheel asks for closing and leaves the zoom alone.
  EXPECT_FLOAT_EQ(cam->target_zoom, 6.0f);
  cam->adjust_zoom_smooth(-1);
  EXPECT_FLOAT_EQ(cam->target_zoom, 3.0f);
}

TEST(PlayerCameraZoom, OneWheelNotchOrKeyIsOneStep) {
  // The wheel is also bound to the zoom actions: one notch must still move
  // one step (2 -> 3 -> 6 and back), never two.
  using engine::Key;
  using engine::MouseButton;
  auto wheel = [](MouseButton b, bool pressed) {
    return std::make_shared<engine::InputEventMouseButton>(b, pressed, engine::Vector2());
  };
  auto key = [](Key k) { return std::make_shared<engine::InputEventKey>(k, true); };
  struct Case {
    const char* what;
    std::shared_ptr<engine::InputEvent> event;
    float start, want;
  } cases[] = {
      {"wheel down", wheel(MouseButton::WHEEL_DOWN, true), 2, 3},
      {"wheel up", wheel(MouseButton::WHEEL_UP, true), 6, 3},
      {"wheel released", wheel(MouseButton::WHEEL_DOWN, false), 2, 2},
      {"zoom-out key", key(Key::MINUS), 2, 3},
      {"zoom-in key", key(Key::EQUAL), 6, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    player_test::OfflinePlayer w;
    auto* cam = w.player->get_node<PlayerCamera>("camera");
    ASSERT_TRUE(cam);
    ASSERT_FALSE(cam->zoom_travado);
    cam->set_zoom_imediato(c.start);
    w.tree.push_input(*c.event);
    EXPECT_FLOAT_EQ(cam->target_zoom, c.want);
  }
}

TEST(PlayerCameraZoom, LookAheadOnlyAfterTwoSecondsOfMovement) {
  player_test::OfflinePlayer w;
  auto* cam = w.player->get_node<PlayerCamera>("camera");
  w.body()->set_velocity(engine::Vector2(60, 0));
  // 119 slices of 1/60 s make about 1.98 s, just short of the two seconds. Two more follow instead
  // of one, so that rounding in the sum can't leave the timer a hair below the limit.
  for (int i = 0; i < 119; ++i) cam->update_look_ahead(1.0 / 60.0);
  EXPECT_FALSE(cam->_look_ahead_active);
  cam->update_look_ahead(1.0 / 60.0);
  cam->update_look_ahead(1.0 / 60.0);
  EXPECT_TRUE(cam->_look_ahead_active);
  w.body()->set_velocity(engine::Vector2());
  cam->update_look_ahead(1.0 / 60.0);
  EXPECT_FALSE(cam->_look_ahead_active);
  EXPECT_FLOAT_EQ(cam->_movement_timer, 0.0f);
}
