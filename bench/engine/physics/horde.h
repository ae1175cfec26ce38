#pragma once

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "engine/physics/area_2d.h"
#include "town.h"

namespace engine::bench {

// A body that walks one way at 120 px/s and picks a new random way when it
// is blocked (it covered under half its stride) or every 2 s.
class Walker : public CharacterBody2D {
 public:
  static constexpr float SPEED = 120.0f;
  Walker(std::string name, std::mt19937* rng) : CharacterBody2D(std::move(name)), rng_(rng) {
    add_shape(std::make_shared<CircleShape2D>(8));
  }
  void set_heading(float angle) {
    heading_ = Vector2::from_angle(angle);
    walked_ = 0;
  }
  void _physics_process(double delta) override {
    set_velocity(heading_ * SPEED);
    ++moves;
    contacts += move_and_slide();
    walked_ += delta;
    if (get_real_velocity().length() < SPEED * 0.5f || walked_ >= 2.0)
      set_heading(std::uniform_real_distribution<float>(0, 6.2831853f)(*rng_));
  }
  int64_t moves = 0, contacts = 0;

 private:
  std::mt19937* rng_;
  Vector2 heading_;
  double walked_ = 0;
};

// N walkers in the town that collide with the walls and with each other,
// each with three areas when asked (as a zombie carries its hitbox, attack
// and panic areas) that see bodies only.
struct Horde : Town {
  std::vector<Walker*> walkers;
  std::vector<Area2D*> areas;

  Horde(int n, bool with_areas) {
    for (int k = 0; k < n; ++k) {
      auto* w = tree.get_root()->create_child<Walker>("walker_" + std::to_string(k), &rng);
      w->set_collision_layer(BODIES);
      w->set_collision_mask(WALLS | BODIES);
      w->set_position(free_spot());
      w->set_heading(random_angle());
      if (with_areas)
        for (auto [name, r] : {std::pair{"hitbox", 8.0f}, {"attack", 16.0f}, {"panic", 48.0f}}) {
          auto* a = w->create_child<Area2D>(name);
          a->set_collision_layer(0);
          a->set_collision_mask(BODIES);
          a->add_shape(std::make_shared<CircleShape2D>(r));
          areas.push_back(a);
        }
      walkers.push_back(w);
    }
  }
  void reset_counts() {
    for (Walker* w : walkers) w->moves = w->contacts = 0;
  }
  // How many moves ended in contact, as a share.
  void report(benchmark::State& state) {
    int64_t moves = 0, contacts = 0;
    for (Walker* w : walkers) {
      moves += w->moves;
      contacts += w->contacts;
    }
    state.counters["in_contact"] = moves ? double(contacts) / double(moves) : 0.0;
    state.SetLabel("per tick");
  }
};

}  // namespace engine::bench
