#pragma once

#include <memory>

#include "engine/canvas/node_2d.h"

namespace engine {
class Area2D;
class Sprite2D;
}  // namespace engine

namespace game {

// A spent shotgun casing on the ground (scene
// "itens/textures/guns/ammo/green_shell"): one of two pictures, mirrored or
// not, drawn unshaded inside a lit house, gone after a minute. Purely a
// picture: nothing picks it up and late joiners do not get it.
class GreenShell : public engine::Node2D {
  HT_OBJECT(GreenShell, engine::Node2D)
 public:
  static constexpr const char* SCENE = "itens/textures/guns/ammo/green_shell";
  static constexpr const char* PICTURE_1 = "itens/textures/guns/ammo/shell.png";
  static constexpr const char* PICTURE_2 = "itens/textures/guns/ammo/shell_2.png";
  static constexpr double LIFETIME = 60.0;
  static std::unique_ptr<GreenShell> build();

  explicit GreenShell(std::string name = "green_shell") : Node2D(std::move(name)) {}
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;

  void set_unshaded_on_all_sprites(bool enable);
  void _on_queue_timer_timeout() { queue_free(); }
  engine::Sprite2D* shown() const;

 private:
  void _on_area_entered(engine::Area2D* area);
  void _on_area_exited(engine::Area2D* area);
};

}  // namespace game
