#pragma once

#include <memory>

#include "engine/canvas/camera_2d.h"

namespace engine {
class Tween;
}

namespace game {

class PlayerBody;

// The survivor's camera. On the owner it follows the body with a short
// look-ahead, zooms in fixed steps, and holds a close zoom while the
// inventory panel is open; on remote copies it removes the HUD layer and
// switches itself off.
class PlayerCamera : public engine::Camera2D {
  HT_OBJECT(PlayerCamera, engine::Camera2D)
 public:
  explicit PlayerCamera(std::string name = "camera") : Camera2D(std::move(name)) {}
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;
  void _exit_tree() override;
  void _physics_process(double delta) override;
  void _unhandled_input(engine::InputEvent& event) override;

  float follow_speed = 8.0f;
  bool look_ahead_enabled = true;
  float look_ahead_distance = 25.0f, look_ahead_speed = 6.0f, look_ahead_delay = 2.0f;
  float look_ahead_return_speed = 3.0f;
  float min_zoom = 1.0f, max_zoom_painel = 6.0f, zoom_step = 1.0f, zoom_animation_speed = 0.3f;

  float target_zoom = 1.0f;
  bool zoom_travado = false;
  float zoom_anterior = 1.0f;
  std::shared_ptr<engine::Tween> zoom_tween;
  engine::Vector2 _look_ahead_offset, _target_look_ahead;
  float _movement_timer = 0;
  bool _look_ahead_active = false;

  engine::Signal<> zoom_completo_atingido;
  engine::Signal<> zoom_alterado_com_painel_aberto;
  engine::Signal<> painel_deve_fechar;

  void abrir_painel_zoom();
  void fechar_painel_zoom();
  void fechar_painel_e_restaurar_zoom();
  void adjust_zoom_smooth(float step);
  void set_zoom_imediato(float zoom);
  void reset_position();
  void update_look_ahead(double delta);
  bool zoom_tween_running() const;

 private:
  PlayerBody* body() const;
  float snap_zoom(float z) const;
  void start_zoom_tween(float z);
};

}  // namespace game
