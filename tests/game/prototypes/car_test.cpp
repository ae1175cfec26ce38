// The car prototype's driving and its camera's zoom, stepped by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/scene_tree.h"
#include "engine/input/input_events.h"
#include "game/prototypes/car.h"
#include "game/prototypes/car_camera.h"

using namespace engine;
using namespace game;

namespace {
constexpr double STEP = 1.0 / 60.0;

struct Lot {
  SceneTree tree;
  Car* car = nullptr;
  CarCamera* camera = nullptr;
  Lot() {
    auto* wip = tree.get_root()->create_child<Node2D>("wip");
    car = wip->create_child<Car>();
    car->create_child<CarModel>();
    camera = wip->create_child<CarCamera>();
    tree.advance_frames(1);
  }
  // Drives for `seconds` with the keys held as `input`; the speed at each
  // change of gear.
  std::vector<std::pair<int, double>> drive(double seconds, Vector2 input) {
    std::vector<std::pair<int, double>> shifts;
    for (int i = 0; i < int(seconds * 60); ++i) {
      int before = car->current_gear;
      double speed = car->velocidade;
      car->drive(STEP, input);
      if (car->current_gear != before) shifts.emplace_back(car->current_gear, speed);
    }
    return shifts;
  }
};
}  // namespace

// Forward from rest: each gear shifts up just past its share of top speed,
// and the car never passes 400 nor gear 5.
TEST(Car, ForwardShiftsAt80And160And240And320AndTopsOutAt400) {
  Lot lot;
  auto shifts = lot.drive(120, Vector2(0, -1));
  ASSERT_EQ(shifts.size(), 4u);
  const double at[4] = {80, 160, 240, 320};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(shifts[k].first, k + 2);
    EXPECT_GT(shifts[k].second, at[k]);
    EXPECT_LT(shifts[k].second, at[k] + 1.0);
  }
  EXPECT_EQ(lot.car->current_gear, 5);
  EXPECT_LE(lot.car->velocidade, 400.0);
  EXPECT_GT(lot.car->velocidade, 395.0);
  // Letting go slows it and shifts back down.
  lot.drive(20, Vector2());
  EXPECT_EQ(lot.car->velocidade, 0.0);
  EXPECT_EQ(lot.car->current_gear, 1);
}

// Reverse tops out at -200; gears follow the absolute speed without moving
// that limit.
TEST(Car, ReverseTopsOutAtMinus200) {
  Lot lot;
  auto shifts = lot.drive(60, Vector2(0, 1));
  EXPECT_GE(lot.car->velocidade, -200.0);
  EXPECT_LT(lot.car->velocidade, -199.0);
  ASSERT_EQ(shifts.size(), 2u);
  EXPECT_EQ(lot.car->current_gear, 3);
}

// Below 15 either way the car neither turns nor leans; above it, reversing
// turns the other way.
TEST(Car, NoSteeringUnder15AndReverseSteersTheOtherWay) {
  Lot lot;
  const struct {
    double speed;
    double turn_sign;  // sign of the change of heading with the right key
  } cases[] = {{14.9, 0}, {-14.9, 0}, {100, -1}, {-100, 1}};
  for (const auto& c : cases) {
    lot.car->velocidade = c.speed;
    lot.car->model()->set_roll(0);
    double before = lot.car->rotacao;
    lot.car->drive(STEP, Vector2(1, 0));
    double turned = lot.car->rotacao - before;
    if (c.turn_sign == 0) {
      EXPECT_EQ(turned, 0.0) << c.speed;
      EXPECT_EQ(lot.car->model()->get_roll(), 0.0) << c.speed;
    } else {
      EXPECT_GT(turned * c.turn_sign, 0.0) << c.speed;
      EXPECT_LT(lot.car->model()->get_roll(), 0.0) << c.speed;
    }
  }
}

TEST(Car, ADriverStepsOut50UnitsAheadAlongTheHeading) {
  Lot lot;
  lot.car->set_global_position(Vector2(100, 0));
  lot.car->rotacao = Car::PI / 2;
  Vector2 out = lot.car->exit_point();
  EXPECT_NEAR(out.x, 150, 1e-3);
  EXPECT_NEAR(out.y, 0, 1e-3);
  // The model's frame follows the smoothed heading: straight on keeps it.
  EXPECT_EQ(CarModel::frame_for_yaw(0), 0);
  EXPECT_EQ(CarModel::frame_for_yaw(2 * Car::PI * 5 / 32), 5);
  EXPECT_EQ(CarModel::frame_for_yaw(-2 * Car::PI / 32), 31);
}

// Each step out doubles the zoom up to 5; any step in goes back to 1.
TEST(CarCamera, WheelDownDoublesToFiveAndWheelUpGoesBackToOne) {
  Lot lot;
  CarCamera& cam = *lot.camera;
  auto wheel = [&](MouseButton b) {
    InputEventMouseButton e(b, true, Vector2());
    cam._unhandled_input(e);
    return cam.target_zoom;
  };
  EXPECT_EQ(wheel(MouseButton::WHEEL_DOWN), 2.0);
  EXPECT_EQ(wheel(MouseButton::WHEEL_DOWN), 4.0);
  EXPECT_EQ(wheel(MouseButton::WHEEL_DOWN), 5.0);
  EXPECT_EQ(wheel(MouseButton::WHEEL_DOWN), 5.0);
  EXPECT_EQ(wheel(MouseButton::WHEEL_UP), 1.0);
  EXPECT_EQ(wheel(MouseButton::WHEEL_UP), 1.0);
  cam.target_zoom = 4;
  InputEventAction out("ZoomOut", true);
  cam._unhandled_input(out);
  EXPECT_EQ(cam.target_zoom, 5.0);
  InputEventAction in("ZoomIn", true);
  cam._unhandled_input(in);
  EXPECT_EQ(cam.target_zoom, 1.0);
}

// At 5 frames a second the zoom lands on its target instead of swinging
// past it.
TEST(CarCamera, ZoomFollowsItsTargetWithoutOvershootAtLowFrameRates) {
  Lot lot;
  CarCamera& cam = *lot.camera;
  cam.set_zoom(Vector2(1, 1));
  cam.target_zoom = 5;
  cam._process(0.01);
  EXPECT_NEAR(cam.get_zoom().x, 1.8, 1e-4);
  for (int i = 0; i < 5; ++i) {
    cam._process(0.2);
    EXPECT_FLOAT_EQ(cam.get_zoom().x, 5.0f);
  }
  // It stands on the car.
  lot.car->set_global_position(Vector2(30, -40));
  cam._process(STEP);
  EXPECT_EQ(cam.get_global_position(), Vector2(30, -40));
}
