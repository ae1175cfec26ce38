/*
 * Lets the player enter, drive and leave a car whose picture is chosen from a set of yaw frames.
 * At each physics step the interact key switches between walking and driving, drive turns input
 * into gear, speed and heading, and the body is then moved and its picture shaken. rotacao is the
 * steered heading, while direcao_x and direcao_z trail behind it and set the travel direction, the
 * model's yaw and the place of the light. _ready has to run first, as it takes the starting
 * heading from the model. velocidade outlives the driver, so an abandoned car rolls on until it
 * has slowed down.
 */
#include "game/prototypes/car.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas/camera_2d.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/input/input.h"
#include "engine/physics/area_2d.h"
#include "game/player/player.h"
#include "game/player/player_body.h"

namespace game {
using namespace engine;

namespace {
double lerp(double a, double b, double t) { return a + (b - a) * t; }
double move_toward(double from, double to, double step) {
  // Lands exactly on the goal when it is within one step, so a slowing car reaches 0 instead of
  // swinging around it.
  if (std::abs(to - from) <= step) return to;
  return from + (to > from ? step : -step);
}
}  // namespace

// --- CarModel ---

int CarModel::frame_for_yaw(double yaw) {
  // Reduces the angle to a fraction of a turn in [0, 1), negative angles included. If ANGLES were
  // 8, a yaw of -PI/2 would give -0.25, then 0.75, then frame 6.
  double turn = yaw / (2 * Car::PI);
  turn -= std::floor(turn);
  // Rounding can reach ANGLES itself, for instance 0.97 of a turn with 8 angles gives 8; the
  // modulo brings that back to frame 0.
  return int(std::lround(turn * ANGLES)) % ANGLES;
}

void CarModel::set_yaw(double yaw) {
  // A yaw that is not finite is dropped and the last good one stays in use.
  if (!std::isfinite(yaw)) return;
  yaw_ = yaw;
  if (has_animation(ANIMATION)) {
    if (get_animation() != ANIMATION) set_animation(ANIMATION);
    set_frame(frame_for_yaw(yaw));
  }
}

void CarModel::set_roll(double roll) {
  if (!std::isfinite(roll)) return;
  roll_ = roll;
  // Seen from above, the body's lean shows as a slight tilt of the picture.
  set_rotation(float(roll));
}

// --- Car ---

Car::Car() : CharacterBody2D("car") {}
Car::~Car() = default;

void Car::_bind_members(ClassInfo& info) {
  info.bind_field("jogador_na_area", &Car::jogador_na_area);
  info.bind_field("dentro_do_carro", &Car::dentro_do_carro);
  info.bind_field("velocidade", &Car::velocidade);
  info.bind_field("rotacao", &Car::rotacao);
  info.bind_field("current_gear", &Car::current_gear);
}

CarModel* Car::model() const { return get_node<CarModel>("Car"); }
Area2D* Car::area() const { return get_node<Area2D>("Area2D"); }
Camera2D* Car::car_camera() const { return get_node<Camera2D>("../camera_car"); }
// The player is looked up from the parent of the car's parent, so this path depends on where the
// car sits in the scene. Callers test the result for null.
Player* Car::player() const { return get_node<Player>("../../player"); }

void Car::_ready() {
  if (Area2D* a = area()) {
    a->body_entered.connect(this, [this](Node* body) {
      if (!body->is_in_group("player")) return;
      jogador_na_area = true;
      print("Jogador entrou na área do carro");
    });
    a->body_exited.connect(this, [this](Node* body) {
      if (!body->is_in_group("player")) return;
      jogador_na_area = false;
      print("Jogador saiu da área do carro");
    });
  }
  CarModel* m = model();
  // The model's yaw and the driving heading differ by ajuste_isometrico: added here and in
  // enter_car, subtracted in drive when the yaw is written back.
  rotacao = (m ? m->get_yaw() : 0.0) + ajuste_isometrico;
  direcao_x = std::sin(rotacao);
  direcao_z = -std::cos(rotacao);
  if (Camera2D* cam = car_camera()) cam->set_enabled(false);
  place_light();
}

void Car::_physics_process(double delta) {
  Input* in = Input::of(this);
  bool interact = in && in->is_action_just_pressed("interact");
  // One chain of branches, so a single key press cannot both leave and enter the car in the same
  // step.
  if (dentro_do_carro) {
    if (interact) {
      exit_car();
    } else {
      Vector2 v = joystick_input;
      // The stick wins once it is pushed past 0.1; below that the keys are read, with up as
      // negative y.
      if (v.length() <= 0.1f) {
        auto key = [&](const char* a) { return in && in->is_action_pressed(a) ? 1.0f : 0.0f; };
        v = Vector2(key("move_right") - key("move_left"), key("move_down") - key("move_up"));
      }
      drive(delta, v);
    }
  } else if (jogador_na_area && interact) {
    enter_car();
  } else {
    velocidade = move_toward(velocidade, 0.0, desaceleracao * delta);
  }
  // Also when nobody drives: a car left moving rolls to a stop.
  set_velocity(Vector2(float(direcao_x + direcao_z), float((direcao_x - direcao_z) * 0.55)) * float(velocidade));
  // The velocity set above maps the heading to the isometric screen: direction (0, -1) at speed
  // 100 gives (-100, 55).
  move_and_slide();
  step_shake(delta);
}

void Car::shift(int gear, const char* what) {
  current_gear = gear;
  // Starts the countdown that step_shake turns into a jolt of the picture.
  gear_shift_timer = gear_shift_duration;
  print("{}{}", what, gear);
  gear_changed.emit(gear);
}

void Car::drive(double delta, Vector2 input) {
  if (!std::isfinite(delta) || delta <= 0) return;
  double n = std::abs(velocidade) / velocidade_max;
  // The point that ends one gear is also the lower limit of the next, and both tests are strict,
  // so a steady speed does not bounce between two gears. At most one shift happens per step.
  if (n > gear_change_points[current_gear] && current_gear < 5) {
    shift(current_gear + 1, "Marcha aumentada para: ");
  } else if (current_gear > 1 && n < gear_change_points[current_gear - 1]) {
    shift(current_gear - 1, "Marcha reduzida para: ");
  }

  if (input.y < 0) {
    double target = velocidade_max * gear_ratios[current_gear];
    // The push weakens as the speed nears the gear's limit: at 50 of 100 it is half of aceleracao.
    // The clamp below also pulls the speed down at once if a lower gear has a smaller limit.
    velocidade += aceleracao * delta * (1 - velocidade / target);
    velocidade = std::min(velocidade, target);
  } else if (input.y > 0) {
    double target = -velocidade_max / 2;
    // Reverse tops out at half the forward maximum. While still rolling forward the factor exceeds
    // 1, so this brakes harder: at speed 50 with a target of -100 it is 1.5.
    velocidade -= aceleracao * delta * (1 - velocidade / target);
    velocidade = std::max(velocidade, target);
  } else {
    velocidade = move_toward(velocidade, 0.0, desaceleracao * delta);
  }

  double lean = 0.0;
  double speed = std::abs(velocidade);
  // A car that is nearly still cannot turn on the spot; lean stays 0, so the model also eases back
  // upright.
  if (speed > velocidade_min_rotacao) {
    // Turn rate and lean both grow with speed.
    double f = speed / velocidade_max;
    double s = velocidade > 0 ? 1.0 : -1.0;
    // Reversing steers the other way.
    if (input.x > 0) {
      rotacao -= taxa_rotacao * delta * f * s;
      lean = -max_inclinar * f;
    } else if (input.x < 0) {
      rotacao += taxa_rotacao * delta * f * s;
      lean = max_inclinar * f;
    }
  }
  CarModel* m = model();
  if (m) m->set_roll(lerp(m->get_roll(), lean, delta * velocidade_inclinar));
  // Capped at 1 so that a long frame cannot overshoot the heading: a delta of 0.02 gives a weight
  // of 0.1, and 0.3 gives 1.
  double w = std::min(5 * delta, 1.0);
  direcao_x = lerp(direcao_x, std::sin(rotacao), w);
  direcao_z = lerp(direcao_z, -std::cos(rotacao), w);
  // Reverses the sine and cosine used for the direction: once it has caught up with the steering,
  // atan2 returns rotacao, give or take whole turns.
  if (m && (direcao_x != 0 || direcao_z != 0)) m->set_yaw(std::atan2(direcao_x, -direcao_z) - ajuste_isometrico);
  place_light();
}

void Car::place_light() {
  auto* light = get_node<Node2D>("light");
  Vector2 ahead(float(direcao_x + direcao_z), float((direcao_x - direcao_z) * 0.55));
  // The lamp's glow lies on the road in front of the nose.
  if (light && ahead.length() > 1e-3f) light->set_position(ahead.normalized() * 70.0f);
}

void Car::step_shake(double delta) {
  CarModel* m = model();
  if (!m) return;
  if (gear_shift_timer > 0) {
    gear_shift_timer -= delta;
    // The jolt dies away evenly: intensity 0.1 with 0.2 of 0.4 seconds left allows 0.05 either
    // way, or 1 after the scaling by 20. The timer may just have dropped below zero, hence the
    // max.
    double shake = gear_shift_intensity * std::max(gear_shift_timer, 0.0) / gear_shift_duration;
    RandomNumberGenerator& rng = get_tree()->rng();
    // The model's offsets are in its own units; a pixel here is about a
    // twentieth of the car's length.
    m->set_offset(Vector2(float(rng.randf_range(-shake, shake)), float(rng.randf_range(-shake, shake))) * 20.0f);
  } else {
    // Puts the picture back in place after the last jolt.
    m->set_offset(Vector2());
  }
}

Vector2 Car::exit_point() const {
  // Uses the steered heading itself, not the eased direction that the car moves along.
  Vector2 ahead(float(std::sin(rotacao)), float(-std::cos(rotacao)));
  return get_global_position() + ahead.normalized() * 50.0f;
}

void Car::enter_car() {
  dentro_do_carro = true;
  Player* p = player();
  if (p) {
    p->set_visible(false);
    // The hidden player stops processing, but its joystick signals are still listened to below.
    p->set_process(false);
    p->set_physics_process(false);
    if (p->player_camera) p->player_camera->set_enabled(false);
  }
  if (Camera2D* cam = car_camera()) {
    cam->set_enabled(true);
    cam->make_current();
  }
  CarModel* m = model();
  // Read again from the model, so steering starts from the angle the picture shows.
  rotacao = (m ? m->get_yaw() : 0.0) + ajuste_isometrico;
  print("Entrou no carro");
  if (p) {
    // Both connections are kept so that exit_car can remove exactly these; otherwise the stick
    // would keep feeding the car while the player walks.
    joystick_moved_ = p->joystick_input_updated.connect(this, [this](Vector2 v) { joystick_input = v; });
    joystick_let_go_ = p->joystick_released.connect(this, [this] { joystick_input = Vector2(); });
  }
}

void Car::exit_car() {
  dentro_do_carro = false;
  Player* p = player();
  if (p) {
    p->set_visible(true);
    p->set_process(true);
    p->set_physics_process(true);
    // The survivor is its body: that is what steps out beside the car.
    if (p->player_body) p->player_body->set_global_position(exit_point());
    if (p->player_camera) {
      // Enabled before it is made current, the same order enter_car uses for the car's camera.
      p->player_camera->set_enabled(true);
      p->player_camera->make_current();
    }
  }
  if (Camera2D* cam = car_camera()) cam->set_enabled(false);
  print("Saiu do carro");
  if (p) {
    p->joystick_input_updated.disconnect(joystick_moved_);
    p->joystick_released.disconnect(joystick_let_go_);
  }
  // Forgets the last stick position, or the next drive would begin with the old push.
  joystick_input = Vector2();
}

}  // namespace game
