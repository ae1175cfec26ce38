#pragma once

#include <vector>

#include "engine/canvas/node_2d.h"
#include "engine/core/random.h"

namespace engine {

class Texture;

// Simple CPU particles: `amount` slots, of which `amount_ratio` emit, born in
// a box around the node and moving along `direction` with some spread and
// gravity. Simulated in the canvas pass so headless state matches the screen.
class CPUParticles2D : public Node2D {
  HT_OBJECT(CPUParticles2D, Node2D)
 public:
  using Node2D::Node2D;
  ~CPUParticles2D() override;
  static void _bind_members(ClassInfo& info);

  void set_emitting(bool on) { emitting_ = on; }
  bool is_emitting() const { return emitting_; }
  void set_amount(int n);
  int get_amount() const { return amount_; }
  void set_amount_ratio(float r);
  float get_amount_ratio() const { return ratio_; }
  void set_lifetime(double s) { lifetime_ = s > 0.01 ? s : 0.01; }
  double get_lifetime() const { return lifetime_; }
  void set_emission_box_extents(Vector2 e) { box_ = e; }
  Vector2 get_emission_box_extents() const { return box_; }
  void set_direction(Vector2 d) { direction_ = d; }
  Vector2 get_direction() const { return direction_; }
  void set_spread(float degrees) { spread_ = degrees; }
  float get_spread() const { return spread_; }
  void set_initial_velocity(float min_v, float max_v) { vmin_ = min_v, vmax_ = max_v; }
  void set_gravity(Vector2 g) { gravity_ = g; }
  Vector2 get_gravity() const { return gravity_; }
  void set_color(Color c) { color_ = c; }
  Color get_color() const { return color_; }
  void set_particle_size(Vector2 s) { size_ = s; }
  void set_texture(std::shared_ptr<Texture> t) { texture_ = std::move(t); }
  void set_seed(uint64_t seed) { rng_.set_seed(seed); }

  // Live particles right now (the visual state tests read).
  int get_active_count() const;
  void step(double delta);
  void _draw(DrawList& list) const override;
  void _enter_tree() override;
  void _exit_tree() override;

 private:
  struct Particle {
    Vector2 pos, vel;
    double age = 0;
    bool alive = false;
  };
  void spawn(Particle& p);
  std::vector<Particle> particles_;
  std::shared_ptr<Texture> texture_;
  RandomNumberGenerator rng_;
  Vector2 box_{1, 1};
  Vector2 direction_{1, 0};
  Vector2 gravity_{0, 98};
  Vector2 size_{2, 2};
  Color color_{1, 1, 1, 1};
  double lifetime_ = 1.0;
  double emit_clock_ = 0;
  float spread_ = 45;
  float vmin_ = 0, vmax_ = 0;
  float ratio_ = 1.0f;
  int amount_ = 8;
  bool emitting_ = true;
  int callback_ = 0;
};

}  // namespace engine
