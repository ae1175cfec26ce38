#pragma once

#include <memory>

#include "engine/ui/control.h"

namespace engine {

class Texture;

// A texture placed in the rect by a stretch mode, tinted by self-modulate.
class TextureRect : public Control {
  HT_OBJECT(TextureRect, Control)
 public:
  void _draw_ui(UiPainter& p) const override;
  enum class StretchMode : uint8_t {
    SCALE,
    TILE,
    KEEP,
    KEEP_CENTERED,
    KEEP_ASPECT,
    KEEP_ASPECT_CENTERED,
    KEEP_ASPECT_COVERED
  };
  explicit TextureRect(std::string name = "TextureRect");
  void set_texture(std::shared_ptr<const Texture> t);
  const std::shared_ptr<const Texture>& get_texture() const { return texture_; }
  void set_stretch_mode(StretchMode m) { stretch_ = m; }
  StretchMode get_stretch_mode() const { return stretch_; }
  // The texture's own size counts as the minimum unless this is set.
  void set_ignore_texture_size(bool on);
  void set_flip_h(bool f) { flip_h_ = f; }
  void set_flip_v(bool f) { flip_v_ = f; }
  bool is_flipped_h() const { return flip_h_; }
  bool is_flipped_v() const { return flip_v_; }
  // Where the texture lands in local space (may overflow for "covered").
  Rect2 get_draw_rect() const;
  Vector2 get_minimum_size() const override;

 private:
  std::shared_ptr<const Texture> texture_;
  StretchMode stretch_ = StretchMode::SCALE;
  bool ignore_size_ = false;
  bool flip_h_ = false, flip_v_ = false;
};

}  // namespace engine
