#pragma once

#include <memory>

#include "engine/canvas/shader_material.h"
#include "engine/ui/control.h"

namespace game {

// A full-screen pair of eyelids over the HUD ("ui/faint", "ui/eyes"): black
// bands that close from the top and the bottom as "eye_closure" goes from
// 0 (open) to 1 (shut). The value lives in `params()`, a material that is
// only read here, so the lids draw the same whatever the renderer's shaders.
class EyeOverlay : public engine::Control {
  HT_OBJECT(EyeOverlay, engine::Control)
 public:
  explicit EyeOverlay(std::string name = "eyes");
  static void _bind_members(engine::ClassInfo&) {}
  const std::shared_ptr<engine::ShaderMaterial>& params() const { return params_; }
  float closure() const;
  void _draw_ui(engine::UiPainter& p) const override;

  // The overlay's "eye_closure" holder: an eye overlay's own, else the
  // item's material; null without either.
  static std::shared_ptr<engine::ShaderMaterial> params_of(engine::Node* overlay);

 private:
  std::shared_ptr<engine::ShaderMaterial> params_;
};

}  // namespace game
