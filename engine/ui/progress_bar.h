#pragma once

#include <memory>

#include "engine/ui/range.h"

namespace engine {

class Texture;

// A plain bar: "background" and "fill" style boxes, optional percentage.
class ProgressBar : public Range {
  HT_OBJECT(ProgressBar, Range)
 public:
  void _draw_ui(UiPainter& p) const override;
  explicit ProgressBar(std::string name = "ProgressBar");
  void set_show_percentage(bool on) { show_percentage_ = on; }
  bool is_percentage_shown() const { return show_percentage_; }
  std::string get_percentage_text() const;
  // The filled part in local space.
  Rect2 get_fill_rect() const;
  Vector2 get_minimum_size() const override;

 private:
  bool show_percentage_ = true;
};

// A bar drawn with textures: under, progress (cut to the ratio) and over.
class TextureProgressBar : public Range {
  HT_OBJECT(TextureProgressBar, Range)
 public:
  void _draw_ui(UiPainter& p) const override;
  enum class FillMode : uint8_t { LEFT_TO_RIGHT, RIGHT_TO_LEFT, TOP_TO_BOTTOM, BOTTOM_TO_TOP };
  explicit TextureProgressBar(std::string name = "TextureProgressBar");
  std::shared_ptr<const Texture> texture_under, texture_progress, texture_over;
  Color tint_under{1, 1, 1, 1}, tint_progress{1, 1, 1, 1}, tint_over{1, 1, 1, 1};
  void set_fill_mode(FillMode m) { fill_mode_ = m; }
  FillMode get_fill_mode() const { return fill_mode_; }
  // Stretch the textures over the rect instead of their own size.
  bool nine_patch_stretch = false;
  // The shown part of the progress texture: destination (local) and source (pixels).
  void get_progress_rects(Rect2& dest, Rect2& source) const;
  Vector2 get_minimum_size() const override;

 private:
  FillMode fill_mode_ = FillMode::LEFT_TO_RIGHT;
};

}  // namespace engine
