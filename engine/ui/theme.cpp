#include "engine/ui/theme.h"

namespace engine {

std::string Theme::key(std::string_view type, std::string_view name) {
  std::string k(type);
  k += '/';
  k += name;
  return k;
}

void Theme::set_stylebox(std::string_view type, std::string_view name, std::shared_ptr<StyleBox> box) {
  styles_[key(type, name)] = std::move(box);
}
std::shared_ptr<StyleBox> Theme::get_stylebox(std::string_view type, std::string_view name) const {
  auto it = styles_.find(key(type, name));
  return it == styles_.end() ? nullptr : it->second;
}
bool Theme::has_stylebox(std::string_view type, std::string_view name) const {
  return styles_.count(key(type, name)) != 0;
}
void Theme::set_color(std::string_view type, std::string_view name, Color c) { colors_[key(type, name)] = c; }
bool Theme::get_color(std::string_view type, std::string_view name, Color& out) const {
  auto it = colors_.find(key(type, name));
  if (it == colors_.end()) return false;
  out = it->second;
  return true;
}
void Theme::set_constant(std::string_view type, std::string_view name, int v) {
  constants_[key(type, name)] = v;
}
bool Theme::get_constant(std::string_view type, std::string_view name, int& out) const {
  auto it = constants_.find(key(type, name));
  if (it == constants_.end()) return false;
  out = it->second;
  return true;
}
void Theme::set_font_size(std::string_view type, std::string_view name, int v) {
  font_sizes_[key(type, name)] = v;
}
bool Theme::get_font_size(std::string_view type, std::string_view name, int& out) const {
  auto it = font_sizes_.find(key(type, name));
  if (it == font_sizes_.end()) return false;
  out = it->second;
  return true;
}

namespace {

std::shared_ptr<StyleBoxFlat> flat(Color bg, float margin, float radius = 3, Color border = Color(0, 0, 0, 0),
                                   float border_width = 0) {
  auto s = std::make_shared<StyleBoxFlat>(bg);
  s->corner_radius = radius;
  s->border_color = border;
  s->set_border_width_all(border_width);
  s->set_content_margin_all(margin);
  return s;
}

Theme make_default() {
  Theme t;
  const Color text(0.88f, 0.88f, 0.88f, 1);
  const Color text_hover(0.98f, 0.98f, 0.98f, 1);
  const Color text_disabled(0.55f, 0.55f, 0.55f, 0.6f);
  t.set_font_size("Control", "font_size", 16);
  t.set_color("Control", "font_color", text);
  t.set_color("Control", "font_hover_color", text_hover);
  t.set_color("Control", "font_pressed_color", text_hover);
  t.set_color("Control", "font_disabled_color", text_disabled);
  t.set_color("Control", "font_outline_color", Color(0, 0, 0, 1));
  t.set_color("Control", "caret_color", Color(0.95f, 0.95f, 0.95f, 1));
  t.set_color("Control", "selection_color", Color(0.3f, 0.45f, 0.8f, 0.6f));
  t.set_constant("Control", "separation", 4);
  t.set_constant("Control", "h_separation", 4);
  t.set_constant("Control", "v_separation", 4);
  t.set_constant("Control", "outline_size", 0);

  const Color base(0.18f, 0.19f, 0.22f, 1);
  t.set_stylebox("Button", "normal", flat(base, 8));
  t.set_stylebox("Button", "hover", flat(Color(0.24f, 0.26f, 0.3f, 1), 8));
  t.set_stylebox("Button", "pressed", flat(Color(0.12f, 0.13f, 0.15f, 1), 8));
  t.set_stylebox("Button", "disabled", flat(Color(0.15f, 0.15f, 0.16f, 0.6f), 8));
  t.set_stylebox("Button", "focus", flat(Color(0, 0, 0, 0), 8, 3, Color(0.7f, 0.7f, 0.9f, 0.8f), 2));
  t.set_stylebox("CheckBox", "normal", std::make_shared<StyleBoxEmpty>());
  t.set_stylebox("CheckBox", "hover", std::make_shared<StyleBoxEmpty>());
  t.set_stylebox("CheckBox", "pressed", std::make_shared<StyleBoxEmpty>());
  t.set_stylebox("CheckBox", "disabled", std::make_shared<StyleBoxEmpty>());
  t.set_stylebox("LineEdit", "normal",
                 flat(Color(0.1f, 0.1f, 0.12f, 1), 6, 3, Color(0.3f, 0.3f, 0.35f, 1), 1));
  t.set_stylebox("LineEdit", "focus", flat(Color(0, 0, 0, 0), 6, 3, Color(0.7f, 0.7f, 0.9f, 0.8f), 2));
  t.set_stylebox("TextEdit", "normal",
                 flat(Color(0.1f, 0.1f, 0.12f, 1), 6, 3, Color(0.3f, 0.3f, 0.35f, 1), 1));
  t.set_stylebox("Panel", "panel", flat(Color(0.13f, 0.14f, 0.16f, 0.95f), 0, 4));
  t.set_stylebox("PanelContainer", "panel", flat(Color(0.13f, 0.14f, 0.16f, 0.95f), 8, 4));
  t.set_stylebox("PopupPanel", "panel",
                 flat(Color(0.1f, 0.1f, 0.1f, 0.97f), 8, 6, Color(0.35f, 0.35f, 0.35f, 1), 3));
  t.set_stylebox("TooltipPanel", "panel", flat(Color(0.08f, 0.08f, 0.09f, 0.95f), 6, 3));
  t.set_stylebox("ItemList", "panel", flat(Color(0.1f, 0.1f, 0.12f, 1), 4));
  t.set_stylebox("ItemList", "selected", flat(Color(0.3f, 0.45f, 0.8f, 0.6f), 2));
  t.set_stylebox("ProgressBar", "background", flat(Color(0.1f, 0.1f, 0.12f, 1), 0));
  t.set_stylebox("ProgressBar", "fill", flat(Color(0.3f, 0.6f, 0.35f, 1), 0));
  t.set_stylebox("Slider", "slider", flat(Color(0.1f, 0.1f, 0.12f, 1), 0, 2));
  t.set_stylebox("Slider", "grabber_area", flat(Color(0.4f, 0.55f, 0.85f, 1), 0, 2));
  t.set_constant("Slider", "grabber_size", 16);
  t.set_constant("ItemList", "line_separation", 2);
  return t;
}

}  // namespace

const Theme& Theme::get_default() {
  static const Theme theme = make_default();
  return theme;
}

}  // namespace engine
