#pragma once

#include <memory>

#include "engine/canvas/animated_sprite_2d.h"
#include "engine/core/math.h"
#include "engine/core/signal.h"
#include "engine/physics/character_body_2d.h"

namespace engine {
class Area2D;
class Camera2D;
}  // namespace engine

namespace game {

class Player;

// The car's look: a sheet of the car drawn at 32 yaw angles ("wip/car/car",
// animation "yaw", frame k at k / 32 of a turn), a lean and a shake offset.
class CarModel : public engine::AnimatedSprite2D {
  HT_OBJECT(CarModel, engine::AnimatedSprite2D)
 public:
  static constexpr const char* SHEET = "wip/car/car.sprites.json";
  static constexpr const char* ANIMATION = "yaw";
  static constexpr int ANGLES = 32;
  explicit CarModel(std::string name = "Car") : AnimatedSprite2D(std::move(name)) {}

  double get_yaw() const { return yaw_; }
  void set_yaw(double yaw);
  double get_roll() const { return roll_; }
  void set_roll(double roll);
  // The sheet's frame for a yaw: the nearest of the 32 angles.
  static int frame_for_yaw(double yaw);

 private:
  double yaw_ = 0.0;
  double roll_ = 0.0;
};

// The drivable car ("wip/car/car"), a prototype beside the game: a survivor
// next to it gets in and out with "interact" and drives it with the movement
// keys through five gears. The survivor is the Player at "../../player"; the
// car's camera is its sibling "camera_car".
class Car : public engine::CharacterBody2D {
  HT_OBJECT(Car, engine::CharacterBody2D)
 public:
  static constexpr double PI = 3.14159265358979323846;
  Car();
  ~Car() override;
  static void _bind_members(engine::ClassInfo& info);

  bool jogador_na_area = false;
  bool dentro_do_carro = false;
  engine::Vector2 joystick_input;
  double velocidade = 0.0;
  double aceleracao = 50.0;
  double desaceleracao = 50.0;
  double velocidade_max = 400.0;
  double rotacao = 0.0;
  double taxa_rotacao = 2.5;
  // The smoothed travel direction on the ground plane, (x, 0, z) kept as x
  // and z.
  double direcao_x = 0.0, direcao_z = 0.0;
  double velocidade_min_rotacao = 15.0;
  double ajuste_isometrico = PI / 4;
  double max_inclinar = 0.15;
  double velocidade_inclinar = 5.0;
  int current_gear = 1;
  double gear_ratios[6] = {0.0, 0.3, 0.5, 0.7, 0.9, 1.0};
  double gear_change_points[6] = {0.0, 0.2, 0.4, 0.6, 0.8, 1.0};
  double gear_shift_timer = 0.0;
  double gear_shift_duration = 0.2;
  double gear_shift_intensity = 0.05;

  engine::Signal<int> gear_changed;

  CarModel* model() const;
  engine::Area2D* area() const;
  engine::Camera2D* car_camera() const;
  Player* player() const;

  // One step of driving with a movement vector (x right, y down): gears,
  // throttle, steering, lean and heading. The fixed-rate step feeds it the
  // keys or the joystick.
  void drive(double delta, engine::Vector2 input);
  void enter_car();
  void exit_car();
  // Where a driver steps out: 50 units ahead of the car along its heading.
  engine::Vector2 exit_point() const;

  void _ready() override;
  void _physics_process(double delta) override;

 private:
  void shift(int gear, const char* what);
  void place_light();
  void step_shake(double delta);
  engine::Connection joystick_moved_, joystick_let_go_;
};

}  // namespace game
