#pragma once

#include <memory>

#include "engine/ui/control.h"

namespace engine {

class Texture;

// A hue ring around a saturation-value square. Dragging on either changes
// the colour continuously (color_changed on every move); letting go says
// so once (color_committed).
class ColorWheel : public Control {
  HT_OBJECT(ColorWheel, Control)
 public:
  void _draw_ui(UiPainter& p) const override;
  explicit ColorWheel(std::string name = "ColorWheel");
  static void _bind_members(ClassInfo& info);
  // Sets without a signal.
  void set_color(Color c);
  Color get_color() const;
  float get_hue() const { return h_; }
  float get_saturation() const { return s_; }
  float get_value() const { return v_; }
  void set_ring_width(float w) { ring_width_ = w; }
  float get_ring_width() const { return ring_width_; }
  // Geometry in local space.
  Vector2 get_center() const { return get_size() / 2; }
  float get_outer_radius() const;
  Rect2 get_square_rect() const;
  Signal<Color> color_changed;
  // The release that ends a drag, with the colour it settled on.
  Signal<Color> color_committed;
  void _gui_input(const GuiEvent& e) override;

 private:
  enum class Drag : uint8_t { NONE, RING, SQUARE };
  void drag_to(Vector2 local);
  float h_ = 0, s_ = 0, v_ = 1, a_ = 1;
  float ring_width_ = 40;
  // The hue ring, made once for the size it is drawn at.
  mutable std::shared_ptr<Texture> ring_texture_;
  mutable Vector2i ring_key_;
  Drag drag_ = Drag::NONE;
};

}  // namespace engine
