#pragma once

#include <string>

#include "engine/ui/control.h"

namespace engine {

// One line of editable text, kept as code points so the caret and the
// selection never split a UTF-8 sequence. Typing replaces the selection;
// the length limit counts code points; Enter submits and keeps the focus.
class LineEdit : public Control {
  HT_OBJECT(LineEdit, Control)
 public:
  void _draw_ui(UiPainter& p) const override;
  explicit LineEdit(std::string name = "LineEdit");
  static void _bind_members(ClassInfo& info);

  // Sets the text (cut to the limit) without text_changed, like code does.
  void set_text(const std::string& t);
  std::string get_text() const;
  void set_placeholder(std::string t) { placeholder_ = std::move(t); }
  const std::string& get_placeholder() const { return placeholder_; }
  // 0 means no limit.
  void set_max_length(int n);
  int get_max_length() const { return max_length_; }
  void set_editable(bool on) { editable_ = on; }
  bool is_editable() const { return editable_; }
  void set_secret(bool on) { secret_ = on; }
  void set_font_size(int s) { add_theme_font_size_override("font_size", s); }

  // Caret and selection, in code points.
  void set_caret_column(int c);
  int get_caret_column() const { return caret_; }
  void select(int from, int to);
  void select_all() { select(0, int(text_.size())); }
  void deselect() { sel_from_ = sel_to_ = caret_; }
  bool has_selection() const { return sel_from_ != sel_to_; }
  std::string get_selected_text() const;
  int get_selection_from() const { return std::min(sel_from_, sel_to_); }
  int get_selection_to() const { return std::max(sel_from_, sel_to_); }

  // Editing as the keys do it, each emitting text_changed when the text moves.
  void insert_text_at_caret(const std::string& utf8);
  void delete_char_before();
  void delete_char_after();
  void copy() const;
  void cut();
  void paste();
  void clear();

  // The text as shown (dots when secret, placeholder when empty).
  std::string get_display_text() const;
  // The caret's x in local space, from the same measure the layout uses.
  float get_caret_x() const;

  Signal<std::string> text_changed;
  Signal<std::string> text_submitted;
  Signal<> text_change_rejected;

  Vector2 get_minimum_size() const override;
  CursorShape get_cursor_shape(Vector2 local) const override { return CursorShape::IBEAM; }
  void _gui_input(const GuiEvent& e) override;
  bool _takes_text_keys() const override { return is_editable(); }

 private:
  void erase_selection();
  int column_at(float x) const;
  void changed();
  float prefix_width(int n) const;
  // Keeps the caret inside the box: the text slides left as it grows.
  void update_scroll() const;
  mutable float scroll_x_ = 0;
  std::u32string text_;
  std::string placeholder_;
  int max_length_ = 0;
  int caret_ = 0;
  int sel_from_ = 0, sel_to_ = 0;
  bool editable_ = true;
  bool secret_ = false;
  bool mouse_selecting_ = false;
};

}  // namespace engine
