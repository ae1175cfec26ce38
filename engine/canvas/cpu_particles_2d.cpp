/*
 * Simulates a fixed pool of particle slots and draws the live ones as small rectangles. While the
 * node is in the tree, a viewport callback runs `step` in the animate phase; it ages and moves the
 * live particles, then fills free slots as the emit clock allows. `_draw` only reads the pool.
 * Positions are in the node's own space, so live particles follow the node when it moves.
 */
#include "engine/canvas/cpu_particles_2d.h"

#include <cmath>

#include "engine/canvas/viewport.h"
#include "engine/io/texture.h"

namespace engine {

CPUParticles2D::~CPUParticles2D() = default;

void CPUParticles2D::_bind_members(ClassInfo& info) {
  info.bind_property("emitting", &CPUParticles2D::is_emitting, &CPUParticles2D::set_emitting);
  info.bind_property("amount", &CPUParticles2D::get_amount, &CPUParticles2D::set_amount);
  info.bind_property("amount_ratio", &CPUParticles2D::get_amount_ratio, &CPUParticles2D::set_amount_ratio);
  info.bind_property("lifetime", &CPUParticles2D::get_lifetime, &CPUParticles2D::set_lifetime);
  info.bind_property("emission_rect_extents", &CPUParticles2D::get_emission_box_extents,
                     &CPUParticles2D::set_emission_box_extents);
  info.bind_property("direction", &CPUParticles2D::get_direction, &CPUParticles2D::set_direction);
  info.bind_property("gravity", &CPUParticles2D::get_gravity, &CPUParticles2D::set_gravity);
  info.bind_property("color", &CPUParticles2D::get_color, &CPUParticles2D::set_color);
}

void CPUParticles2D::_enter_tree() {
  callback_ =
      Viewport::of(this)->add_frame_callback(this, Viewport::PHASE_ANIMATE, [this](double d) { step(d); });
}

void CPUParticles2D::_exit_tree() {
  if (Viewport* vp = Viewport::find(this)) vp->remove_frame_callback(callback_);
  callback_ = 0;
}

// At least one slot, because `step` divides the lifetime by this amount.
void CPUParticles2D::set_amount(int n) { amount_ = n < 1 ? 1 : n; }

void CPUParticles2D::set_amount_ratio(float r) { ratio_ = r < 0 ? 0 : (r > 1 ? 1 : r); }

int CPUParticles2D::get_active_count() const {
  int n = 0;
  for (const auto& p : particles_) n += p.alive ? 1 : 0;
  return n;
}

void CPUParticles2D::spawn(Particle& p) {
  p.alive = true;
  p.age = 0;
  p.pos = Vector2(float(rng_.randf_range(-box_.x, box_.x)), float(rng_.randf_range(-box_.y, box_.y)));
  // A zero direction has no angle of its own, so it counts as angle 0. The spread applies to both
  // sides: 45 degrees gives a fan 90 degrees wide.
  float base = direction_.length_squared() > 0 ? direction_.angle() : 0.0f;
  float a = base + float(deg_to_rad(rng_.randf_range(-spread_, spread_)));
  p.vel = Vector2::from_angle(a) * float(rng_.randf_range(vmin_, vmax_));
}

void CPUParticles2D::step(double delta) {
  // A changed amount takes effect here; shrinking drops the particles in the last slots.
  if (particles_.size() != size_t(amount_)) particles_.resize(size_t(amount_));
  // Rounded to the nearest slot: 8 slots at ratio 0.3 give 2. Lowering the ratio only stops births
  // in the upper slots; particles already there live out their time.
  int active_slots = int(std::lround(double(amount_) * ratio_));
  // New particles are spread evenly over one lifetime.
  double interval = lifetime_ / amount_;
  emit_clock_ += delta;
  for (int i = 0; i < amount_; ++i) {
    Particle& p = particles_[size_t(i)];
    if (p.alive) {
      p.age += delta;
      p.vel += gravity_ * float(delta);
      p.pos += p.vel * float(delta);
      if (p.age >= lifetime_) p.alive = false;
    }
  }
  if (!emitting_) return;
  // One birth is due per interval: with lifetime 1 and 8 slots that is 0.125 s, so a first step of
  // 0.3 s makes two births and keeps 0.05 s. Time is used up even when no slot is free, so missed
  // births are not made up later.
  while (emit_clock_ >= interval) {
    emit_clock_ -= interval;
    for (int i = 0; i < active_slots; ++i) {
      Particle& p = particles_[size_t(i)];
      if (!p.alive) {
        spawn(p);
        break;
      }
    }
  }
}

void CPUParticles2D::_draw(DrawList& list) const {
  for (const auto& p : particles_) {
    if (!p.alive) continue;
    Rect2 r(p.pos - size_ * 0.5f, size_);
    if (texture_)
      list.add_texture_rect(texture_, r, {}, color_);
    else
      list.add_rect(r, color_);
  }
}

}  // namespace engine
