#pragma once

#include "engine/ui/button.h"

namespace engine {

class ItemList;
class PopupPanel;

// A button showing one choice of a list; pressing it opens the list in a
// popup under it, and picking an item selects it (item_selected).
class OptionButton : public Button {
  HT_OBJECT(OptionButton, Button)
 public:
  void _draw_ui(UiPainter& p) const override;
  explicit OptionButton(std::string name = "OptionButton");
  // Longer lists scroll inside the popup.
  static constexpr size_t MAX_VISIBLE_ITEMS = 10;
  static void _bind_members(ClassInfo& info);
  // `id` -1 takes the index.
  void add_item(std::string text, int id = -1);
  void clear();
  int get_item_count() const { return int(items_.size()); }
  std::string get_item_text(int i) const;
  int get_item_id(int i) const;
  int get_item_index(int id) const;
  // Selects without a signal, as code does; -1 clears.
  void select(int i);
  int get_selected() const { return selected_; }
  int get_selected_id() const { return selected_ >= 0 ? get_item_id(selected_) : -1; }
  PopupPanel* get_popup() const;
  ItemList* get_popup_list() const;
  void show_popup();
  Signal<int> item_selected;
  Vector2 get_minimum_size() const override;

 protected:
  void _pressed() override;

 private:
  struct Item {
    std::string text;
    int id;
  };
  void pick(int i);
  std::vector<Item> items_;
  int selected_ = -1;
  Ref<PopupPanel> popup_;
  Ref<ItemList> list_;
};

}  // namespace engine
