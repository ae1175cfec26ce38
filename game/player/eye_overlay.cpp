/*
 * Draws two black bands whose height follows a number kept in a shader material. Code that holds
 * the material changes the number, and _draw_ui reads it back through closure() whenever it draws.
 */
#include "game/player/eye_overlay.h"

#include <algorithm>

#include "engine/ui/ui_painter.h"

namespace game {
using namespace engine;

EyeOverlay::EyeOverlay(std::string name)
    : Control(std::move(name)), params_(std::make_shared<ShaderMaterial>("player/shaders/eye_closure")) {
  set_mouse_filter(MouseFilter::IGNORE);
  set_anchors_and_offsets_preset(PRESET_FULL_RECT);
  params_->set_shader_parameter("eye_closure", 0.0);
}

float EyeOverlay::closure() const {
  // Clamped on reading, since others may write any value; past 1 the bands would overlap.
  return std::clamp(float(params_->get_shader_parameter("eye_closure")), 0.0f, 1.0f);
}

void EyeOverlay::_draw_ui(UiPainter& p) const {
  const float c = closure();
  if (c <= 0) return;
  const Vector2 size = get_size();
  // At 1080 high and a closure of 0.5 each lid covers 270; at 1 both cover 540 and meet.
  const float lid = size.y * 0.5f * c;
  const Color black(0, 0, 0, 1);
  p.rect(Rect2(0, 0, size.x, lid), black);
  p.rect(Rect2(0, size.y - lid, size.x, lid), black);
}

std::shared_ptr<ShaderMaterial> EyeOverlay::params_of(Node* overlay) {
  if (auto* eyes = dynamic_cast<EyeOverlay*>(overlay)) return eyes->params();
  auto* item = dynamic_cast<CanvasItem*>(overlay);
  return item ? item->get_material() : nullptr;
}

}  // namespace game
