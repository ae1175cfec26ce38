/*
 * A button that owns a popup holding an ItemList and keeps its own items in step with the list's
 * rows. Pressing it sizes the list and opens the popup below; a chosen row comes back through the
 * list's signals to pick(), which updates the caption, closes the popup and emits item_selected.
 */
#include "engine/ui/option_button.h"

#include <algorithm>

#include "engine/ui/item_list.h"
#include "engine/ui/popup_panel.h"
#include "engine/ui/ui_painter.h"

namespace engine {

OptionButton::OptionButton(std::string name) : Button("", std::move(name)) {
  set_alignment(HAlign::LEFT);
  auto popup = std::make_unique<PopupPanel>("Popup");
  auto list = std::make_unique<ItemList>("List");
  list_ = popup->add_child(std::move(list));
  popup_ = add_child(std::move(popup));
  list_->item_selected.connect(this, [this](int i) { pick(i); });
  list_->item_clicked.connect(this, [this](int i, int) {
    // Picking the shown item again closes the list too.
    if (popup_) popup_->close();
    (void)i;
  });
}

void OptionButton::_bind_members(ClassInfo& info) {
  info.bind_method("select", &OptionButton::select);
  info.bind_method("get_selected", &OptionButton::get_selected);
  info.bind_signal("item_selected", &OptionButton::item_selected);
}

void OptionButton::add_item(std::string text, int id) {
  // A negative id becomes the index the item is about to get, so stored ids are never negative and
  // -1 can stand for "none" in the lookups.
  if (id < 0) id = int(items_.size());
  items_.push_back({text, id});
  // Rows are added in the same order as items_, so one index serves both.
  list_->add_item(std::move(text));
  // The first item added becomes the selection, without a signal.
  if (selected_ < 0) select(0);
  update_minimum_size();
}

void OptionButton::clear() {
  items_.clear();
  list_->clear();
  selected_ = -1;
  set_text("");
}

std::string OptionButton::get_item_text(int i) const {
  return i >= 0 && i < int(items_.size()) ? items_[size_t(i)].text : std::string();
}
int OptionButton::get_item_id(int i) const {
  return i >= 0 && i < int(items_.size()) ? items_[size_t(i)].id : -1;
}
// If ids repeat, the first match wins.
int OptionButton::get_item_index(int id) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].id == id) return int(i);
  return -1;
}

void OptionButton::select(int i) {
  // Other indices out of range are ignored and keep the selection; -1 passes, and
  // get_item_text(-1) then empties the caption.
  if (i < -1 || i >= int(items_.size())) return;
  selected_ = i;
  set_text(get_item_text(i));
  if (i >= 0)
    list_->select(i);
  else
    list_->deselect_all();
}

// The signal goes last, so a listener finds the new selection in place and the popup already told
// to close.
void OptionButton::pick(int i) {
  select(i);
  if (popup_) popup_->close();
  item_selected.emit(i);
}

PopupPanel* OptionButton::get_popup() const { return popup_.get(); }
ItemList* OptionButton::get_popup_list() const { return list_.get(); }

void OptionButton::show_popup() {
  if (!popup_) return;
  // The popup is top-level: it sits on the canvas where the button shows,
  // at the button's scale, however the screen above is scaled.
  Transform2D st = get_screen_transform();
  // The length of the x axis is the scale on screen; the lower bound keeps it off zero.
  float scale = std::max(0.01f, st.x.length());
  Rect2 r = get_screen_rect();
  // 3 items give 3 rows, 25 give 10. This must be set before popup(), which reads the minimum
  // size.
  float rows = float(std::min<size_t>(items_.size(), MAX_VISIBLE_ITEMS));
  list_->set_custom_minimum_size(
      Vector2(get_size().x,
              rows * list_->get_row_height() + list_->get_theme_stylebox("panel")->get_minimum_size().y));
  popup_->set_scale(Vector2(scale, scale));
  // Position and gap are in canvas units, while the width stays in the button's own units because
  // the popup's scale multiplies it. Height 0 lets the content decide.
  popup_->popup(Rect2(Vector2(r.position.x, r.end().y + 2 * scale), Vector2(get_size().x, 0)));
}

void OptionButton::_draw_ui(UiPainter& p) const {
  draw_background(p);
  Rect2 content = get_theme_stylebox("normal")->content_rect(Rect2(Vector2(), get_size()));
  float arrow = measure_text("M", get_theme_font_size()).x * 2;
  draw_caption(p, Rect2(content.position, Vector2(content.size.x - arrow, content.size.y)));
  // A small downward triangle at the right.
  float w = 12, h = 7;
  Vector2 c(content.end().x - arrow * 0.5f + 4, content.position.y + content.size.y * 0.5f);
  Color ac = get_draw_mode() == DrawMode::HOVER ? get_theme_color("font_hover_color")
                                                : get_theme_color("arrow_color");
  p.polygon({c + Vector2(-w / 2, -h / 2), c + Vector2(w / 2, -h / 2), c + Vector2(0, h / 2)}, ac);
}

void OptionButton::_pressed() { show_popup(); }

Vector2 OptionButton::get_minimum_size() const {
  // Wide enough for the longest item plus the arrow.
  Vector2 m = Button::get_minimum_size();
  // Measuring every item, not just the shown one, keeps the width steady as the selection changes.
  float widest = 0;
  for (const auto& it : items_) widest = std::max(widest, measure_text(it.text, get_theme_font_size()).x);
  float arrow = measure_text("M", get_theme_font_size()).x * 2;
  m.x = std::max(m.x, widest + get_theme_stylebox("normal")->get_minimum_size().x) + arrow;
  return m;
}

}  // namespace engine
