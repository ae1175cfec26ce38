#pragma once

#include <memory>
#include <string>

#include "engine/ui/base_button.h"
#include "engine/ui/text_label.h"

namespace engine {

class Texture;

// A button with a caption and an optional icon on its style boxes
// ("normal", "hover", "pressed", "disabled", "focus").
class Button : public BaseButton {
  HT_OBJECT(Button, BaseButton)
 public:
  void _draw_ui(UiPainter& p) const override;
  explicit Button(std::string text = "", std::string name = "Button");
  static void _bind_members(ClassInfo& info);
  void set_text(std::string t);
  const std::string& get_text() const { return text_; }
  void set_icon(std::shared_ptr<const Texture> t);
  const std::shared_ptr<const Texture>& get_icon() const { return icon_; }
  void set_flat(bool f) { flat_ = f; }
  bool is_flat() const { return flat_; }
  void set_alignment(HAlign a) { align_ = a; }
  HAlign get_alignment() const { return align_; }
  void set_font_size(int s) { add_theme_font_size_override("font_size", s); }
  // The style box for the current state.
  std::shared_ptr<StyleBox> get_current_style() const;
  Color get_current_font_color() const;
  Vector2 get_minimum_size() const override;

 protected:
  // The state's box and the focus ring over the whole rect.
  void draw_background(UiPainter& p) const;
  // Icon and caption in `content`, placed by the alignment.
  void draw_caption(UiPainter& p, Rect2 content) const;

 private:
  std::string text_;
  std::shared_ptr<const Texture> icon_;
  bool flat_ = false;
  HAlign align_ = HAlign::CENTER;
};

// A toggle button drawn as a box with a tick beside its caption.
class CheckBox : public Button {
  HT_OBJECT(CheckBox, Button)
 public:
  void _draw_ui(UiPainter& p) const override;
  explicit CheckBox(std::string text = "", std::string name = "CheckBox");
  static constexpr float BOX_SIZE = 20;
  Vector2 get_minimum_size() const override;
};

// A button drawn only with textures: normal, pressed, hover, disabled,
// focused; a click mask may cut its shape.
class TextureButton : public BaseButton {
  HT_OBJECT(TextureButton, BaseButton)
 public:
  void _draw_ui(UiPainter& p) const override;
  explicit TextureButton(std::string name = "TextureButton") : BaseButton(std::move(name)) {}
  std::shared_ptr<const Texture> texture_normal, texture_pressed, texture_hover, texture_disabled,
      texture_focused;
  // Stretch the texture over the whole rect instead of its own size.
  bool ignore_texture_size = false;
  void set_textures(std::shared_ptr<const Texture> normal, std::shared_ptr<const Texture> pressed = nullptr,
                    std::shared_ptr<const Texture> hover = nullptr);
  // The texture for the current state (falling back to normal).
  std::shared_ptr<const Texture> get_current_texture() const;
  // Pixels with alpha below half do not take the pointer when set.
  void set_click_mask_from_alpha(bool on) { alpha_mask_ = on; }
  bool has_point(Vector2 local) const override;
  Vector2 get_minimum_size() const override;

 private:
  bool alpha_mask_ = false;
};

}  // namespace engine
