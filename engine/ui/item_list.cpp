/*
 * Keeps a scrollable grid of text and icon items, drawn row by row, and turns wheel, pointer and
 * key events into scrolling, selection and signals. Items are addressed by index, and scroll_
 * counts whole rows, so get_item_rect can derive an item's place from the index, the column count
 * and scroll_ alone. Hit testing and drawing both go through that rectangle, which keeps what is
 * clicked in step with what is shown. The selected flags live on the items, while current_ marks
 * where key movement starts, with -1 for none.
 */
#include "engine/ui/item_list.h"

#include <cmath>

#include "engine/io/texture.h"
#include "engine/ui/gui_manager.h"
#include "engine/ui/ui_painter.h"

namespace engine {

ItemList::ItemList(std::string name) : Control(std::move(name)) {
  set_focus_mode(FocusMode::ALL);
  set_clip_contents(true);
}

void ItemList::_bind_members(ClassInfo& info) {
  info.bind_method("get_item_count", &ItemList::get_item_count);
  info.bind_signal("item_selected", &ItemList::item_selected);
  info.bind_signal("item_activated", &ItemList::item_activated);
}

int ItemList::add_item(std::string text, std::shared_ptr<const Texture> icon) {
  items_.push_back({std::move(text), std::move(icon), Variant(), false, false});
  update_minimum_size();
  return int(items_.size()) - 1;
}

void ItemList::remove_item(int i) {
  if (i < 0 || i >= int(items_.size())) return;
  items_.erase(items_.begin() + i);
  // Removing the only item gives 0 - 1 = -1, which is the "no current item" value.
  if (current_ >= int(items_.size())) current_ = int(items_.size()) - 1;
  update_minimum_size();
}

void ItemList::clear() {
  items_.clear();
  current_ = -1;
  scroll_ = 0;
  update_minimum_size();
}

// An index out of range reads as an empty value here and in the other getters; the setters ignore
// it.
std::string ItemList::get_item_text(int i) const {
  return i >= 0 && i < int(items_.size()) ? items_[size_t(i)].text : std::string();
}
void ItemList::set_item_text(int i, std::string t) {
  if (i >= 0 && i < int(items_.size())) items_[size_t(i)].text = std::move(t);
}
void ItemList::set_item_metadata(int i, Variant v) {
  if (i >= 0 && i < int(items_.size())) items_[size_t(i)].metadata = std::move(v);
}
Variant ItemList::get_item_metadata(int i) const {
  return i >= 0 && i < int(items_.size()) ? items_[size_t(i)].metadata : Variant();
}
void ItemList::set_item_disabled(int i, bool d) {
  if (i >= 0 && i < int(items_.size())) items_[size_t(i)].disabled = d;
}
bool ItemList::is_item_disabled(int i) const {
  return i >= 0 && i < int(items_.size()) && items_[size_t(i)].disabled;
}

// Emits nothing, so callers in _gui_input raise the signal themselves. Other selections survive
// only in MULTI mode with `single` false.
void ItemList::select(int i, bool single) {
  if (i < 0 || i >= int(items_.size())) return;
  if (single || mode_ == SelectMode::SINGLE)
    for (auto& it : items_) it.selected = false;
  items_[size_t(i)].selected = true;
  current_ = i;
}
void ItemList::deselect(int i) {
  if (i >= 0 && i < int(items_.size())) items_[size_t(i)].selected = false;
}
void ItemList::deselect_all() {
  for (auto& it : items_) it.selected = false;
}
bool ItemList::is_selected(int i) const {
  return i >= 0 && i < int(items_.size()) && items_[size_t(i)].selected;
}
std::vector<int> ItemList::get_selected_items() const {
  std::vector<int> out;
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].selected) out.push_back(int(i));
  return out;
}

// One height serves every row: the font's line or the tallest icon, whichever is greater, plus the
// separation.
float ItemList::row_height() const {
  float h = measure_text("M", get_theme_font_size()).y;
  for (const auto& it : items_)
    if (it.icon) h = std::max(h, float(it.icon->get_height()));
  return h + float(get_theme_constant("line_separation"));
}

// Counts whole rows only: 100 units of inner height with rows of 30 give 3. The floor of 1 keeps
// paging and thumb arithmetic meaningful in a tiny control.
int ItemList::visible_rows() const {
  float inner = get_size().y - get_theme_stylebox("panel")->get_minimum_size().y;
  return std::max(1, int(std::floor(inner / row_height())));
}

Rect2 ItemList::get_item_rect(int i) const {
  Rect2 inner = get_theme_stylebox("panel")->content_rect(Rect2(Vector2(), get_size()));
  float w = inner.size.x / float(columns_);
  // Items fill left to right, then down. With 3 columns and scroll_ 1, item 7 lands in row 7 / 3 -
  // 1 = 1, column 1. Rows scrolled past come out negative. columns_ must be at least 1.
  int row = i / columns_ - scroll_, col = i % columns_;
  return Rect2(inner.position.x + w * float(col), inner.position.y + row_height() * float(row), w,
               row_height());
}

int ItemList::get_item_at_position(Vector2 local) const {
  for (int i = 0; i < int(items_.size()); ++i)
    if (get_item_rect(i).has_point(local)) return i;
  return -1;
}

// Depends on the panel alone, so more items lead to scrolling and not to a larger control.
Vector2 ItemList::get_minimum_size() const { return get_theme_stylebox("panel")->get_minimum_size(); }

void ItemList::_gui_input(const GuiEvent& e) {
  if (e.is_wheel() && e.pressed) {
    // Rounds up, so 7 items in 3 columns make 3 rows.
    int rows = (int(items_.size()) + columns_ - 1) / columns_;
    int before = scroll_;
    scroll_ =
        clamp(scroll_ + (e.button == MOUSE_BUTTON_WHEEL_UP ? -1 : 1), 0, std::max(0, rows - visible_rows()));
    // At either end of the range the wheel event stays unaccepted.
    if (before != scroll_) accept_event();
    return;
  }
  // A signal handler may destroy the list, so the pointer branch tests this reference before
  // touching members after an emit.
  Ref<ItemList> self(this);
  if (e.kind == GuiEvent::Kind::MOUSE_BUTTON && e.pressed &&
      (e.button == MOUSE_BUTTON_LEFT || e.button == MOUSE_BUTTON_RIGHT)) {
    int i = get_item_at_position(e.position);
    accept_event();
    if (i < 0 || items_[size_t(i)].disabled) return;
    // Ctrl toggles one item and leaves the rest alone. A plain left press on an item already
    // selected changes nothing, and a right press never alters the selection; both still emit
    // item_clicked.
    if (mode_ == SelectMode::MULTI && e.ctrl && e.button == MOUSE_BUTTON_LEFT) {
      bool on = !items_[size_t(i)].selected;
      items_[size_t(i)].selected = on;
      current_ = i;
      multi_selected.emit(i, on);
    } else if (e.button == MOUSE_BUTTON_LEFT && !items_[size_t(i)].selected) {
      select(i, true);
      item_selected.emit(i);
    }
    if (!self) return;
    item_clicked.emit(i, e.button);
    if (self && e.double_click && e.button == MOUSE_BUTTON_LEFT) item_activated.emit(i);
    return;
  }
  if (e.kind != GuiEvent::Kind::KEY || !e.pressed || items_.empty()) return;
  // Steps move a whole row and clamp to the first or last item: from item 5 of 7 in 3 columns,
  // down gives min(6, 8) = 6.
  int to = current_;
  if (e.key == GuiKey::UP || e.is_action_pressed("ui_up", true))
    to = std::max(0, current_ - columns_);
  else if (e.key == GuiKey::DOWN || e.is_action_pressed("ui_down", true))
    to = std::min(int(items_.size()) - 1, current_ + columns_);
  else if (e.key == GuiKey::ENTER || e.is_action_pressed("ui_accept")) {
    if (current_ >= 0) item_activated.emit(current_);
    accept_event();
    return;
  } else {
    return;
  }
  // A disabled target leaves the selection where it is, though the key is still accepted.
  if (to != current_ && to >= 0 && !items_[size_t(to)].disabled) {
    select(to, true);
    if (to < scroll_ * columns_) scroll_ = to / columns_;
    // Scrolls just far enough to make the target the bottom row: row 7 with 3 visible gives
    // scroll_ 5, showing rows 5 to 7.
    if (to / columns_ >= scroll_ + visible_rows()) scroll_ = to / columns_ - visible_rows() + 1;
    item_selected.emit(to);
  }
  accept_event();
}

}  // namespace engine

namespace engine {

void ItemList::_draw_ui(UiPainter& p) const {
  Rect2 r(Vector2(), get_size());
  auto panel = get_theme_stylebox("panel");
  p.style_box(*panel, r);
  Rect2 inner = panel->content_rect(r);
  UiPainter rows = p.clipped_to(inner);
  int hovered = -1;
  if (is_hovered())
    if (GuiManager* g = GuiManager::find(this)) {
      Vector2 local;
      if (to_local(g->get_mouse_position(), local)) hovered = get_item_at_position(local);
    }
  int fs = get_theme_font_size();
  float pad = float(get_theme_constant("h_padding"));
  auto selected_box = get_theme_stylebox("selected");
  auto hovered_box = get_theme_stylebox("hovered");
  int first = scroll_ * columns_;
  // One row beyond the whole ones is included, so a partly visible row at the bottom is drawn, cut
  // off by the clipped painter.
  int last = std::min(int(items_.size()), first + (visible_rows() + 1) * columns_);
  for (int i = first; i < last; ++i) {
    const Item& it = items_[size_t(i)];
    Rect2 row = get_item_rect(i);
    if (!rows.visible(row)) continue;
    Rect2 back(row.position + Vector2(0, 1), row.size - Vector2(0, 2));
    if (it.selected)
      rows.style_box(*selected_box, back);
    else if (i == hovered && !it.disabled)
      rows.style_box(*hovered_box, back);
    float x = row.position.x + pad;
    if (it.icon) {
      Vector2 is = it.icon->get_size().to_vector2();
      rows.texture(it.icon, Rect2(Vector2(x, std::floor(row.position.y + (row.size.y - is.y) * 0.5f)), is),
                   {}, Color(1, 1, 1, it.disabled ? 0.5f : 1.0f));
      x += is.x + float(get_theme_constant("h_separation"));
    }
    Color c = get_theme_color(it.disabled   ? "font_disabled_color"
                              : it.selected ? "font_selected_color"
                                            : "font_color");
    if (!it.text.empty())
      rows.text_in_rect(Rect2(x, row.position.y, row.end().x - x - pad, row.size.y), it.text, fs, c,
                        HAlign::LEFT, VAlign::CENTER);
  }
  int total_rows = (int(items_.size()) + columns_ - 1) / columns_;
  int max = total_rows - visible_rows();
  // Drawn only when rows overflow, which also keeps `max` from dividing by zero. With a track of
  // 100, 3 of 12 rows visible and scroll_ 9, the thumb is 25 high and starts at 4 + 75 = 79,
  // ending exactly at the track's end.
  if (max > 0) {
    float track = r.size.y - 8;
    float thumb = std::max(16.0f, track * float(visible_rows()) / float(total_rows));
    float y = 4 + (track - thumb) * float(scroll_) / float(max);
    p.rounded_rect(Rect2(r.size.x - 7, y, 4, thumb), 2, Color(1, 1, 1, 0.25f));
  }
  draw_focus_ring(p, r, 2);
}

}  // namespace engine
