/*
 * Stores style boxes, colours, constants and font sizes in four maps keyed by "type/name", and
 * builds the default theme. Setters make an owned key string and replace an earlier entry, while
 * getters search with a LookupKey that usually needs no allocation. A look-up matches the exact
 * pair only; nothing here falls back from one type to another. get_default builds its theme once
 * and hands out the same object after that.
 */
#include "engine/ui/theme.h"

namespace engine {

// LookupKey writes the same layout by hand, so the two must change together or stored entries will
// no longer be found.
std::string Theme::key(std::string_view type, std::string_view name) {
  std::string k(type);
  k += '/';
  k += name;
  return k;
}

namespace {
// "type/name" for a look-up, on the stack when it fits: every control asks
// several times a frame.
class LookupKey {
 public:
  LookupKey(std::string_view type, std::string_view name) {
    const size_t n = type.size() + 1 + name.size();
    char* out = buf_;
    // "Button" and "normal" need 6 + 1 + 6 = 13 characters and stay in buf_; a key of exactly 96
    // still fits, and a longer one goes to long_.
    if (n > sizeof(buf_)) {
      long_.resize(n);
      out = long_.data();
    }
    type.copy(out, type.size());
    out[type.size()] = '/';
    name.copy(out + type.size() + 1, name.size());
    // The length is passed explicitly because buf_ has no terminating zero.
    view_ = std::string_view(out, n);
  }
  // view_ points into this object's own buf_ or long_, so a copied view would still point at the
  // source's storage.
  LookupKey(const LookupKey&) = delete;
  LookupKey& operator=(const LookupKey&) = delete;
  std::string_view view() const { return view_; }

 private:
  char buf_[96];
  std::string long_;
  std::string_view view_;
};
}  // namespace

void Theme::set_stylebox(std::string_view type, std::string_view name, std::shared_ptr<StyleBox> box) {
  styles_[key(type, name)] = std::move(box);
}
std::shared_ptr<StyleBox> Theme::get_stylebox(std::string_view type, std::string_view name) const {
  // The temporary key lives until the end of the full expression, so its view is valid throughout
  // find. It must not be kept in a variable beyond this line.
  auto it = styles_.find(LookupKey(type, name).view());
  // Returns the stored box itself, not a copy, so a change made through the pointer reaches
  // everyone who uses it.
  return it == styles_.end() ? nullptr : it->second;
}
bool Theme::has_stylebox(std::string_view type, std::string_view name) const {
  return styles_.count(LookupKey(type, name).view()) != 0;
}
void Theme::set_color(std::string_view type, std::string_view name, Color c) { colors_[key(type, name)] = c; }
bool Theme::get_color(std::string_view type, std::string_view name, Color& out) const {
  auto it = colors_.find(LookupKey(type, name).view());
  // On a miss `out` is left untouched, so a caller may fill it with a fallback first. The constant
  // and font size getters work the same way.
  if (it == colors_.end()) return false;
  out = it->second;
  return true;
}
void Theme::set_constant(std::string_view type, std::string_view name, int v) {
  constants_[key(type, name)] = v;
}
bool Theme::get_constant(std::string_view type, std::string_view name, int& out) const {
  auto it = constants_.find(LookupKey(type, name).view());
  if (it == constants_.end()) return false;
  out = it->second;
  return true;
}
void Theme::set_font_size(std::string_view type, std::string_view name, int v) {
  font_sizes_[key(type, name)] = v;
}
bool Theme::get_font_size(std::string_view type, std::string_view name, int& out) const {
  auto it = font_sizes_.find(LookupKey(type, name).view());
  if (it == font_sizes_.end()) return false;
  out = it->second;
  return true;
}

namespace {

std::shared_ptr<StyleBoxFlat> flat(Color bg, float margin, float radius = 4, Color border = Color(0, 0, 0, 0),
                                   float border_width = 0) {
  auto s = std::make_shared<StyleBoxFlat>(bg);
  s->corner_radius = radius;
  s->border_color = border;
  s->set_border_width_all(border_width);
  // An explicit margin, even 0, replaces the style's default of the border width. A box with
  // margin 0 and a border of 2 therefore reserves no space for its border.
  s->set_content_margin_all(margin);
  return s;
}

std::shared_ptr<StyleBoxFlat> flat_hv(Color bg, float mh, float mv, float radius,
                                      Color border = Color(0, 0, 0, 0), float border_width = 0) {
  // The horizontal margin is first set on all four sides, then top and bottom are replaced.
  // Margins 16 and 8 give a minimum size of 32x16.
  auto s = flat(bg, mh, radius, border, border_width);
  s->set_content_margin(StyleBox::TOP, mv);
  s->set_content_margin(StyleBox::BOTTOM, mv);
  return s;
}

Theme make_default() {
  Theme t;
  // Dark, slightly blue translucent panels, light text and one warm accent.
  const Color text(0.92f, 0.93f, 0.95f, 1);
  const Color text_bright(1, 1, 1, 1);
  const Color text_muted(0.62f, 0.65f, 0.7f, 0.9f);
  const Color text_disabled(0.55f, 0.57f, 0.6f, 0.55f);
  const Color accent = Theme::ACCENT;
  const Color accent_dim(accent.r, accent.g, accent.b, 0.35f);
  const Color edge(1, 1, 1, 0.10f);
  const Color edge_strong(1, 1, 1, 0.18f);
  const Color field(0.04f, 0.05f, 0.07f, 0.88f);

  // These entries use the "Control" type for names many controls share; the ones further down
  // belong to a single type.
  t.set_font_size("Control", "font_size", 20);
  t.set_color("Control", "font_color", text);
  t.set_color("Control", "font_hover_color", text_bright);
  t.set_color("Control", "font_pressed_color", text_bright);
  t.set_color("Control", "font_disabled_color", text_disabled);
  t.set_color("Control", "font_placeholder_color", text_muted);
  t.set_color("Control", "font_selected_color", text_bright);
  t.set_color("Control", "font_outline_color", Color(0, 0, 0, 1));
  t.set_color("Control", "caret_color", Color(1, 0.92f, 0.8f, 1));
  t.set_color("Control", "selection_color", Color(accent.r, accent.g, accent.b, 0.4f));
  t.set_color("Control", "accent_color", accent);
  t.set_constant("Control", "separation", 8);
  t.set_constant("Control", "h_separation", 8);
  t.set_constant("Control", "v_separation", 8);
  t.set_constant("Control", "outline_size", 0);
  t.set_constant("Control", "caret_width", 2);

  // All four button states have the same margins, so a button's content and minimum size stay put
  // when its state changes.
  t.set_stylebox("Button", "normal", flat_hv(Color(0.15f, 0.17f, 0.21f, 0.92f), 16, 8, 5, edge, 1));
  t.set_stylebox(
      "Button", "hover",
      flat_hv(Color(0.21f, 0.24f, 0.29f, 0.95f), 16, 8, 5, Color(accent.r, accent.g, accent.b, 0.55f), 1));
  t.set_stylebox("Button", "pressed", flat_hv(Color(0.33f, 0.22f, 0.08f, 0.95f), 16, 8, 5, accent, 1));
  t.set_stylebox("Button", "disabled", flat_hv(Color(0.13f, 0.14f, 0.16f, 0.55f), 16, 8, 5, edge, 1));
  // Focus boxes have a fully transparent fill and show only the accent border. TextEdit draws its
  // focus box over the finished text, which an opaque fill would hide.
  t.set_stylebox("Control", "focus", flat(Color(0, 0, 0, 0), 0, 7, accent, 2));
  t.set_stylebox("Button", "focus", flat(Color(0, 0, 0, 0), 0, 7, accent, 2));
  // Each state gets its own box, so changing one later leaves the other three alone.
  for (const char* st : {"normal", "hover", "pressed", "disabled"})
    t.set_stylebox("CheckBox", st, flat_hv(Color(0, 0, 0, 0), 2, 4, 4));
  t.set_color("CheckBox", "check_box_color", field);
  t.set_color("CheckBox", "check_border_color", edge_strong);
  t.set_color("CheckBox", "check_color", Color(0.1f, 0.07f, 0.02f, 1));
  t.set_color("OptionButton", "arrow_color", text_muted);

  t.set_stylebox("LineEdit", "normal", flat_hv(field, 10, 6, 4, edge_strong, 1));
  t.set_stylebox("LineEdit", "focus", flat(Color(0, 0, 0, 0), 0, 4, accent, 2));
  // The side margin of 10 also leaves room for TextEdit's scroll bar, which spans 7 to 3 units
  // from the right edge. A margin below 7 would let the bar cover text.
  t.set_stylebox("TextEdit", "normal", flat_hv(field, 10, 6, 4, edge_strong, 1));
  t.set_stylebox("TextEdit", "focus", flat(Color(0, 0, 0, 0), 0, 4, accent, 2));
  t.set_color("TextEdit", "scroll_color", Color(1, 1, 1, 0.25f));
  // An empty box has no border or texture to take a default from, so its margins are 0.
  t.set_stylebox("RichTextBox", "normal", std::make_shared<StyleBoxEmpty>());
  t.set_color("RichTextBox", "scroll_color", Color(1, 1, 1, 0.25f));

  auto panel = flat(Color(0.06f, 0.07f, 0.09f, 0.84f), 0, 8, edge, 1);
  // A flat box starts with a transparent shadow of size 0, so both colour and size have to be set
  // for one to show.
  panel->shadow_color = Color(0, 0, 0, 0.45f);
  panel->shadow_size = 8;
  panel->shadow_offset = Vector2(0, 3);
  t.set_stylebox("Panel", "panel", panel);
  // Has the look of the panel above but a content margin of 16 instead of 0. It must be a separate
  // box, since a margin set on a shared one would change both entries.
  auto panel_c = flat(Color(0.06f, 0.07f, 0.09f, 0.84f), 16, 8, edge, 1);
  panel_c->shadow_color = panel->shadow_color;
  panel_c->shadow_size = panel->shadow_size;
  panel_c->shadow_offset = panel->shadow_offset;
  t.set_stylebox("PanelContainer", "panel", panel_c);
  // Nearly opaque, unlike the panels at 0.84, so what lies beneath a popup hardly shows through.
  auto popup = flat(Color(0.08f, 0.09f, 0.11f, 0.98f), 4, 6, edge_strong, 1);
  popup->shadow_color = Color(0, 0, 0, 0.55f);
  popup->shadow_size = 10;
  popup->shadow_offset = Vector2(0, 4);
  t.set_stylebox("PopupPanel", "panel", popup);
  t.set_stylebox("TooltipLabel", "normal",
                 flat_hv(Color(0.03f, 0.035f, 0.045f, 0.95f), 10, 6, 4, edge_strong, 1));
  t.set_font_size("TooltipLabel", "font_size", 17);

  t.set_stylebox("ItemList", "panel", flat(Color(0.04f, 0.05f, 0.07f, 0.7f), 4, 4, edge, 1));
  t.set_stylebox("ItemList", "selected",
                 flat(accent_dim, 0, 3, Color(accent.r, accent.g, accent.b, 0.8f), 1));
  t.set_stylebox("ItemList", "hovered", flat(Color(1, 1, 1, 0.06f), 0, 3));
  t.set_constant("ItemList", "line_separation", 8);
  t.set_constant("ItemList", "h_padding", 10);

  t.set_stylebox("ProgressBar", "background", flat(field, 0, 4, edge, 1));
  t.set_stylebox("ProgressBar", "fill", flat(accent, 0, 4));
  t.set_font_size("ProgressBar", "font_size", 16);
  // Overrides nothing in the "Control" entry, which stays 0; the pair "ProgressBar/outline_size"
  // is a key of its own.
  t.set_constant("ProgressBar", "outline_size", 2);
  t.set_stylebox("Slider", "slider", flat(field, 0, 3, edge_strong, 1));
  t.set_stylebox("Slider", "grabber_area", flat(accent, 0, 3));
  t.set_constant("Slider", "grabber_size", 20);
  t.set_constant("Slider", "track_thickness", 6);
  t.set_color("Slider", "grabber_color", Color(0.93f, 0.94f, 0.96f, 1));
  t.set_color("Slider", "grabber_hover_color", text_bright);
  t.set_color("ColorGrid", "selection_color", text_bright);
  t.set_constant("Separator", "separation", 12);
  t.set_color("Separator", "separator_color", Color(1, 1, 1, 0.12f));
  t.set_color("ScrollContainer", "scroll_color", Color(1, 1, 1, 0.25f));
  t.set_color("TouchScreenButton", "touch_color", Color(1, 1, 1, 0.22f));
  return t;
}

}  // namespace

const Theme& Theme::get_default() {
  // Built on the first call, and the language makes concurrent first calls wait for it. The theme
  // is const but its boxes are shared and can be altered through get_stylebox, so code that wants
  // a variation should make its own box.
  static const Theme theme = make_default();
  return theme;
}

}  // namespace engine
