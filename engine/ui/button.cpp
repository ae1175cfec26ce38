#include "engine/ui/button.h"

#include <algorithm>

#include "engine/io/texture.h"

namespace engine {

Button::Button(std::string text, std::string name) : BaseButton(std::move(name)), text_(std::move(text)) {}

void Button::_bind_members(ClassInfo& info) {
  info.bind_property("text", &Button::get_text, &Button::set_text);
}

void Button::set_text(std::string t) {
  if (t == text_) return;
  text_ = std::move(t);
  update_minimum_size();
}

void Button::set_icon(std::shared_ptr<const Texture> t) {
  icon_ = std::move(t);
  update_minimum_size();
}

std::shared_ptr<StyleBox> Button::get_current_style() const {
  if (flat_) {
    static const std::shared_ptr<StyleBox> empty = std::make_shared<StyleBoxEmpty>();
    return empty;
  }
  switch (get_draw_mode()) {
    case DrawMode::DISABLED:
      return get_theme_stylebox("disabled");
    case DrawMode::PRESSED:
    case DrawMode::HOVER_PRESSED:
      return get_theme_stylebox("pressed");
    case DrawMode::HOVER:
      return get_theme_stylebox("hover");
    case DrawMode::NORMAL:
      break;
  }
  return get_theme_stylebox("normal");
}

Color Button::get_current_font_color() const {
  switch (get_draw_mode()) {
    case DrawMode::DISABLED:
      return get_theme_color("font_disabled_color");
    case DrawMode::PRESSED:
    case DrawMode::HOVER_PRESSED:
      return get_theme_color("font_pressed_color");
    case DrawMode::HOVER:
      return get_theme_color("font_hover_color");
    case DrawMode::NORMAL:
      break;
  }
  return get_theme_color("font_color");
}

Vector2 Button::get_minimum_size() const {
  Vector2 content;
  if (!text_.empty()) content = measure_text(text_, get_theme_font_size());
  if (icon_) {
    Vector2 is = icon_->get_size().to_vector2();
    content.x += is.x + (text_.empty() ? 0 : float(get_theme_constant("h_separation")));
    content.y = std::max(content.y, is.y);
  }
  return content + get_theme_stylebox("normal")->get_minimum_size();
}

CheckBox::CheckBox(std::string text, std::string name) : Button(std::move(text), std::move(name)) {
  set_toggle_mode(true);
  set_alignment(HAlign::LEFT);
}

Vector2 CheckBox::get_minimum_size() const {
  Vector2 m = Button::get_minimum_size();
  m.x += BOX_SIZE + float(get_theme_constant("h_separation"));
  m.y = std::max(m.y, BOX_SIZE);
  return m;
}

void TextureButton::set_textures(std::shared_ptr<const Texture> normal,
                                 std::shared_ptr<const Texture> pressed,
                                 std::shared_ptr<const Texture> hover) {
  texture_normal = std::move(normal);
  texture_pressed = std::move(pressed);
  texture_hover = std::move(hover);
  update_minimum_size();
}

std::shared_ptr<const Texture> TextureButton::get_current_texture() const {
  std::shared_ptr<const Texture> t;
  switch (get_draw_mode()) {
    case DrawMode::DISABLED:
      t = texture_disabled;
      break;
    case DrawMode::PRESSED:
    case DrawMode::HOVER_PRESSED:
      t = texture_pressed;
      break;
    case DrawMode::HOVER:
      t = texture_hover;
      break;
    case DrawMode::NORMAL:
      break;
  }
  return t ? t : texture_normal;
}

bool TextureButton::has_point(Vector2 local) const {
  if (!Control::has_point(local)) return false;
  if (!alpha_mask_ || !texture_normal || !texture_normal->get_image()) return true;
  Vector2 ts = texture_normal->get_size().to_vector2();
  Vector2 size = get_size();
  if (ts.x <= 0 || ts.y <= 0 || size.x <= 0 || size.y <= 0) return true;
  Vector2 px = ignore_texture_size ? local * Vector2(ts.x / size.x, ts.y / size.y) : local;
  if (px.x >= ts.x || px.y >= ts.y) return false;
  return texture_normal->get_image()->get_pixel(int(px.x), int(px.y)).a >= 0.5f;
}

Vector2 TextureButton::get_minimum_size() const {
  if (ignore_texture_size || !texture_normal) return {};
  return texture_normal->get_size().to_vector2();
}

}  // namespace engine
