#include "engine/ui/option_button.h"

#include <algorithm>

#include "engine/ui/item_list.h"
#include "engine/ui/popup_panel.h"

namespace engine {

OptionButton::OptionButton(std::string name) : Button("", std::move(name)) {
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
  if (id < 0) id = int(items_.size());
  items_.push_back({text, id});
  list_->add_item(std::move(text));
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
int OptionButton::get_item_index(int id) const {
  for (size_t i = 0; i < items_.size(); ++i)
    if (items_[i].id == id) return int(i);
  return -1;
}

void OptionButton::select(int i) {
  if (i < -1 || i >= int(items_.size())) return;
  selected_ = i;
  set_text(get_item_text(i));
  if (i >= 0)
    list_->select(i);
  else
    list_->deselect_all();
}

void OptionButton::pick(int i) {
  select(i);
  if (popup_) popup_->close();
  item_selected.emit(i);
}

PopupPanel* OptionButton::get_popup() const { return popup_.get(); }
ItemList* OptionButton::get_popup_list() const { return list_.get(); }

void OptionButton::show_popup() {
  if (!popup_) return;
  Rect2 r = get_global_rect();
  list_->set_custom_minimum_size(
      Vector2(r.size.x, float(items_.size()) * (measure_text("M", get_theme_font_size()).y + 2) + 8));
  popup_->popup(Rect2(Vector2(r.position.x, r.end().y), Vector2(r.size.x, 0)));
}

void OptionButton::_pressed() { show_popup(); }

Vector2 OptionButton::get_minimum_size() const {
  // Wide enough for the longest item plus the arrow.
  Vector2 m = Button::get_minimum_size();
  float widest = 0;
  for (const auto& it : items_) widest = std::max(widest, measure_text(it.text, get_theme_font_size()).x);
  float arrow = measure_text("M", get_theme_font_size()).x * 2;
  m.x = std::max(m.x, widest + get_theme_stylebox("normal")->get_minimum_size().x) + arrow;
  return m;
}

}  // namespace engine
