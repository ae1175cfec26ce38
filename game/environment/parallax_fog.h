#pragma once

#include "engine/canvas/parallax_layer.h"
#include "engine/core/object.h"

namespace engine {
class ColorRect;
class Node2D;
}  // namespace engine

namespace game {

// A stand-alone fog ("environment/fog/paralax_mirror"): a parallax layer
// whose colour rectangle carries the fog material, scrolled against the
// survivor's body (the body child of the sibling "player") and repeated
// every `mirror_size`. Its density rises, holds, falls and stays clear in an
// endless cycle of its own; nothing else in the game reads it.
class ParallaxFog : public engine::ParallaxLayer {
  HT_OBJECT(ParallaxFog, engine::ParallaxLayer)
 public:
  static constexpr const char* SCENE = "environment/fog/paralax_mirror";
  ParallaxFog();
  static void _bind_members(engine::ClassInfo& info);

  engine::Vector2 mirror_size{2000, 1000};
  double tempo_aumento = 15.0;
  double tempo_desaparecer = 15.0;
  double tempo_invisivel_minimo = 30.0, tempo_invisivel_maximo = 120.0;
  double tempo_mantido_minimo = 30.0, tempo_mantido_maximo = 120.0;
  double densidade_inicial = 0.0;
  double densidade_maxima = 1.0;  // drawn at start
  double tempo_decorrido = 0.0;
  bool aumentando_nevoa = true, diminuindo_nevoa = false, invisivel = false;

  void _ready() override;
  void _physics_process(double delta) override;
  // The density the material holds now (0 when there is no material).
  double get_density() const;
  engine::ColorRect* fog_rect() const { return rect_.get(); }

 private:
  void set_density(double d);
  engine::Ref<engine::ColorRect> rect_;
  engine::Ref<engine::Node2D> body_;
};

}  // namespace game
