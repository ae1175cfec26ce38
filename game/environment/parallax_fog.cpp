/*
 * Scrolls the fog and moves its density through a cycle, once per physics step. Three flags name
 * the phase and are tested in order: rising, falling, clear; with all three false the fog holds at
 * its peak. Each change of phase updates the flags and restarts tempo_decorrido, the one clock the
 * phases share.
 */
#include "game/environment/parallax_fog.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas/shader_material.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_object_2d.h"
#include "engine/ui/color_rect.h"

namespace game {
using namespace engine;

ParallaxFog::ParallaxFog() : ParallaxLayer("paralax_mirror") {}

void ParallaxFog::_bind_members(ClassInfo& info) {
  info.bind_field("mirror_size", &ParallaxFog::mirror_size);
  info.bind_field("densidade_maxima", &ParallaxFog::densidade_maxima);
  info.bind_field("tempo_decorrido", &ParallaxFog::tempo_decorrido);
  info.bind_field("aumentando_nevoa", &ParallaxFog::aumentando_nevoa);
  info.bind_field("diminuindo_nevoa", &ParallaxFog::diminuindo_nevoa);
  info.bind_field("invisivel", &ParallaxFog::invisivel);
}

void ParallaxFog::_ready() {
  for (Node* c : get_children())
    if (auto* r = dynamic_cast<ColorRect*>(c)) {
      rect_ = Ref<ColorRect>(r);
      break;
    }
  // Clicks pass through the fog to what lies beneath.
  if (ColorRect* r = rect_.get()) r->set_mouse_filter(Control::MouseFilter::IGNORE);
  set_repeat_size(mirror_size);
  set_density(densidade_inicial);
  RandomNumberGenerator& rng = get_tree()->rng();
  densidade_maxima = rng.randf_range(0.2, 1.0);
  // The lower bound is overwritten by a draw from its own range, so this fog's holds get a
  // narrower range: a draw of 70 leaves thresholds of 70 to 120 s.
  tempo_mantido_minimo = rng.randf_range(tempo_mantido_minimo, tempo_mantido_maximo);
  // The survivor's body: the physics body under the sibling "player".
  if (Node* player = get_parent() ? get_parent()->get_node_or_null("player") : nullptr)
    for (Node* c : player->get_children())
      if (auto* body = dynamic_cast<CollisionObject2D*>(c)) {
        body_ = Ref<Node2D>(body);
        break;
      }
}

double ParallaxFog::get_density() const {
  const ColorRect* r = rect_.get();
  auto m = r ? r->get_material() : nullptr;
  return m ? m->get_shader_parameter("density") : 0.0;
}

void ParallaxFog::set_density(double d) {
  ColorRect* r = rect_.get();
  if (auto m = r ? r->get_material() : nullptr) m->set_shader_parameter("density", d);
}

void ParallaxFog::_physics_process(double delta) {
  if (Node2D* body = body_.get()) {
    Vector2 o = -body->get_global_position() * get_scroll_scale();
    // A repeat of 0 along an axis does not wrap it.
    auto wrap = [](float v, float m) { return m != 0 ? std::fmod(v, m) : v; };
    // fmod keeps the sign: -2500 with a repeat of 2000 gives -500, the same picture at a smaller
    // offset.
    set_offset(Vector2(wrap(o.x, mirror_size.x), wrap(o.y, mirror_size.y)));
  }
  tempo_decorrido += delta;
  RandomNumberGenerator& rng = get_tree()->rng();
  if (aumentando_nevoa) {
    // A duration of 0 jumps to the end instead of dividing by zero. With a peak of 0.8, 3 s of 15
    // give p = 0.2 and a density of 0.16.
    double p = tempo_aumento > 0 ? std::min(tempo_decorrido / tempo_aumento, 1.0) : 1.0;
    set_density(densidade_inicial + (densidade_maxima - densidade_inicial) * p);
    if (p >= 1.0) {
      aumentando_nevoa = false;
      tempo_decorrido = 0;
    }
  } else if (diminuindo_nevoa) {
    double p = tempo_desaparecer > 0 ? std::min(tempo_decorrido / tempo_desaparecer, 1.0) : 1.0;
    set_density(densidade_maxima + (densidade_inicial - densidade_maxima) * p);
    if (p >= 1.0) {
      diminuindo_nevoa = false;
      invisivel = true;
      tempo_decorrido = 0;
    }
  } else if (invisivel) {
    // A fresh threshold every step: the phase ends at the first step whose
    // draw the elapsed time reaches.
    if (tempo_decorrido < rng.randf_range(tempo_invisivel_minimo, tempo_invisivel_maximo)) {
      set_density(densidade_inicial);
    } else {
      invisivel = false;
      aumentando_nevoa = true;
      tempo_decorrido = 0;
    }
  } else {
    if (tempo_decorrido < rng.randf_range(tempo_mantido_minimo, tempo_mantido_maximo)) {
      set_density(densidade_maxima);
    } else {
      diminuindo_nevoa = true;
      tempo_decorrido = 0;
    }
  }
}

}  // namespace game
