/*
 * Measures and paints the text, check box and texture buttons, whose press state comes from
 * BaseButton. get_draw_mode selects the style box, font colour or texture, so input handling never
 * touches the drawing. Each get_minimum_size has to reserve the room that the matching _draw_ui
 * uses, and the setters for text, icon and textures ask for a new measurement.
 */
#include "engine/ui/button.h"

#include <algorithm>
#include <cmath>

#include "engine/io/texture.h"
#include "engine/ui/ui_painter.h"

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
    // One empty box serves all flat buttons. Callers dereference the result, so a null pointer
    // would not do here.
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
    // The gap counts only between an icon and a text: a 60 by 18 text, a 16 by 16 icon and a
    // separation of 4 give 80 by 18 before the margins.
    content.x += is.x + (text_.empty() ? 0 : float(get_theme_constant("h_separation")));
    content.y = std::max(content.y, is.y);
  }
  // The "normal" box is used whatever the state, so hovering or pressing does not resize the
  // button.
  return content + get_theme_stylebox("normal")->get_minimum_size();
}

CheckBox::CheckBox(std::string text, std::string name) : Button(std::move(text), std::move(name)) {
  // Without toggle mode a click would fire pressed but leave the tick unchanged.
  set_toggle_mode(true);
  set_alignment(HAlign::LEFT);
}

Vector2 CheckBox::get_minimum_size() const {
  Vector2 m = Button::get_minimum_size();
  // Room for the box and its gap, 24 for a separation of 4, is added even without a caption, as
  // _draw_ui sets both aside in any case.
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
  // Without the mask, or without an image to read, the whole rect takes the pointer. BaseButton
  // tests releases through has_point too, so with the mask on, letting go over a transparent pixel
  // counts as outside.
  if (!alpha_mask_ || !texture_normal || !texture_normal->get_image()) return true;
  Vector2 ts = texture_normal->get_size().to_vector2();
  Vector2 size = get_size();
  // Empty sizes are ruled out before the divisions below.
  if (ts.x <= 0 || ts.y <= 0 || size.x <= 0 || size.y <= 0) return true;
  // Maps the point to texture pixels: with a 32 by 32 texture stretched over 64 by 64, (40, 10)
  // reads pixel (20, 5). Unstretched, the two already match.
  Vector2 px = ignore_texture_size ? local * Vector2(ts.x / size.x, ts.y / size.y) : local;
  // An unstretched texture may be smaller than the rect; the area beyond it takes no clicks, and
  // get_pixel is not asked for a pixel past the far edges.
  if (px.x >= ts.x || px.y >= ts.y) return false;
  return texture_normal->get_image()->get_pixel(int(px.x), int(px.y)).a >= 0.5f;
}

Vector2 TextureButton::get_minimum_size() const {
  // A stretched texture adapts to the rect, so it asks for no room of its own.
  if (ignore_texture_size || !texture_normal) return {};
  return texture_normal->get_size().to_vector2();
}

}  // namespace engine

// --- drawing ---

namespace engine {

void Button::draw_background(UiPainter& p) const {
  Rect2 r(Vector2(), get_size());
  p.style_box(*get_current_style(), r);
  if (!flat_) draw_focus_ring(p, r);
}

void Button::draw_caption(UiPainter& p, Rect2 content) const {
  int fs = get_theme_font_size();
  Color fc = get_current_font_color();
  float text_w = text_.empty() ? 0 : measure_text(text_, fs).x;
  Vector2 is = icon_ ? icon_->get_size().to_vector2() : Vector2();
  float gap = icon_ && !text_.empty() ? float(get_theme_constant("h_separation")) : 0;
  // Icon, gap and text are placed as one block. In a content rect at x 10 with width 100, a block
  // of 60 starts at 10 for LEFT, 30 for CENTER and 50 otherwise.
  float total = is.x + gap + text_w;
  float x = align_ == HAlign::LEFT     ? content.position.x
            : align_ == HAlign::CENTER ? content.position.x + (content.size.x - total) * 0.5f
                                       : content.end().x - total;
  x = std::floor(x);
  if (icon_) {
    // The icon has no texture per state, so a disabled button shows it at half opacity, while the
    // text gets its colour from the theme.
    Color ic = is_disabled() ? Color(1, 1, 1, 0.5f) : Color(1, 1, 1, 1);
    float y = std::floor(content.position.y + (content.size.y - is.y) * 0.5f);
    p.texture(icon_, Rect2(Vector2(x, y), is), {}, ic);
    x += is.x + gap;
  }
  // x already includes the alignment, so the text rect is exactly as wide as the text and is
  // aligned left.
  if (!text_.empty())
    p.text_in_rect(Rect2(x, content.position.y, text_w, content.size.y), text_, fs, fc, HAlign::LEFT,
                   VAlign::CENTER, get_theme_constant("outline_size"), get_theme_color("font_outline_color"));
}

void Button::_draw_ui(UiPainter& p) const {
  draw_background(p);
  // Taking the content rect from "normal" instead of the current style keeps the caption still
  // when the state changes.
  draw_caption(p, get_theme_stylebox("normal")->content_rect(Rect2(Vector2(), get_size())));
}

void CheckBox::_draw_ui(UiPainter& p) const {
  Rect2 r(Vector2(), get_size());
  p.style_box(*get_current_style(), r);
  Rect2 content = get_theme_stylebox("normal")->content_rect(r);
  Rect2 box(std::floor(content.position.x),
            std::floor(content.position.y + (content.size.y - BOX_SIZE) * 0.5f), BOX_SIZE, BOX_SIZE);
  DrawMode mode = get_draw_mode();
  bool on = is_pressed();
  bool hover = mode == DrawMode::HOVER || mode == DrawMode::HOVER_PRESSED;
  float alpha = is_disabled() ? 0.45f : 1.0f;
  Color accent = get_theme_color("accent_color");
  StyleBoxFlat look(on ? accent : get_theme_color("check_box_color"));
  look.corner_radius = 4;
  // Ticked, the box is filled with the accent colour and needs no border; unticked, a border of 1
  // marks it and takes the accent colour on hover.
  look.set_border_width_all(on ? 0 : 1);
  look.border_color = hover ? accent : get_theme_color("check_border_color");
  p.style_box(look, box, Color(1, 1, 1, alpha));
  if (on) {
    // Turns fractions of the box into positions, so the tick scales with BOX_SIZE: at 20 its
    // points lie at (4.4, 10.4), (8.4, 14.4) and (16, 6).
    auto at = [&](float fx, float fy) { return box.position + Vector2(fx, fy) * BOX_SIZE; };
    Color tick = get_theme_color("check_color");
    // The box is faded by the colour passed to style_box; the tick has to carry the same fade in
    // its own alpha.
    tick.a *= alpha;
    p.polyline({at(0.22f, 0.52f), at(0.42f, 0.72f), at(0.8f, 0.3f)}, tick, 3);
  }
  draw_focus_ring(p, box, 2);
  float gap = float(get_theme_constant("h_separation"));
  // The caption gets only what remains right of the box and gap, so its alignment works within
  // that part.
  draw_caption(
      p, Rect2(box.end().x + gap, content.position.y, content.end().x - box.end().x - gap, content.size.y));
}

void TextureButton::_draw_ui(UiPainter& p) const {
  auto t = get_current_texture();
  Rect2 r(Vector2(), get_size());
  auto dest = [&](const std::shared_ptr<const Texture>& tex) {
    return ignore_texture_size ? r : Rect2(Vector2(), tex->get_size().to_vector2());
  };
  // No texture is found when both the state's own and the normal one are unset, and then nothing
  // is drawn here.
  if (t) p.texture(t, dest(t));
  // Drawn last, so the focus texture lies over the state's texture instead of replacing it.
  if (texture_focused && has_focus()) p.texture(texture_focused, dest(texture_focused));
}

}  // namespace engine
