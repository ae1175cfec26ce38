#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/variant.h"
#include "engine/ui/control.h"

namespace engine {

class Texture;

// A list of items (text, optional icon, metadata) in one or more columns;
// a click selects, a double click or Enter activates.
class ItemList : public Control {
  HT_OBJECT(ItemList, Control)
 public:
  void _draw_ui(UiPainter& p) const override;
  enum class SelectMode : uint8_t { SINGLE, MULTI };
  explicit ItemList(std::string name = "ItemList");
  static void _bind_members(ClassInfo& info);

  int add_item(std::string text, std::shared_ptr<const Texture> icon = nullptr);
  void remove_item(int i);
  void clear();
  int get_item_count() const { return int(items_.size()); }
  std::string get_item_text(int i) const;
  void set_item_text(int i, std::string t);
  void set_item_metadata(int i, Variant v);
  Variant get_item_metadata(int i) const;
  void set_item_disabled(int i, bool d);
  bool is_item_disabled(int i) const;
  void set_select_mode(SelectMode m) { mode_ = m; }
  void set_max_columns(int c) { columns_ = std::max(1, c); }
  // Selects without signals.
  void select(int i, bool single = true);
  void deselect(int i);
  void deselect_all();
  bool is_selected(int i) const;
  std::vector<int> get_selected_items() const;
  // The item under a local point, or -1.
  int get_item_at_position(Vector2 local) const;
  Rect2 get_item_rect(int i) const;
  // Scroll in rows; the wheel moves it.
  int get_v_scroll() const { return scroll_; }

  Signal<int> item_selected;
  Signal<int> item_activated;
  Signal<int, int> item_clicked;  // index, mouse button
  Signal<int, bool> multi_selected;

  Vector2 get_minimum_size() const override;
  void _gui_input(const GuiEvent& e) override;

 private:
  struct Item {
    std::string text;
    std::shared_ptr<const Texture> icon;
    Variant metadata;
    bool selected = false;
    bool disabled = false;
  };
  float row_height() const;

 public:
  // A row's height: the font's line (or the tallest icon) plus the separation.
  float get_row_height() const { return row_height(); }

 private:
  int visible_rows() const;
  std::vector<Item> items_;
  SelectMode mode_ = SelectMode::SINGLE;
  int columns_ = 1;
  int current_ = -1;
  int scroll_ = 0;
};

}  // namespace engine
