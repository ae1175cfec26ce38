#pragma once

#include <string>
#include <vector>

#include "engine/ui/control.h"

namespace engine {

// Several lines of text with a caret, wheel scrolling by lines and an
// optional "follow the end" for logs.
class TextEdit : public Control {
  HT_OBJECT(TextEdit, Control)
 public:
  void _draw_ui(UiPainter& p) const override;
  explicit TextEdit(std::string name = "TextEdit");
  static void _bind_members(ClassInfo& info);

  void set_text(const std::string& t);
  std::string get_text() const;
  // Adds text at the end (a log line), scrolling to it when following.
  void append_text(const std::string& t);
  void clear();
  int get_line_count() const { return int(lines_.size()); }
  std::string get_line(int i) const;
  void set_editable(bool on) { editable_ = on; }
  bool is_editable() const { return editable_; }
  void set_scroll_following(bool on) { follow_ = on; }

  void set_caret(int line, int column);
  int get_caret_line() const { return caret_line_; }
  int get_caret_column() const { return caret_col_; }

  // The first visible line; kept within 0 and (lines − visible lines).
  void set_v_scroll(int line);
  int get_v_scroll() const { return scroll_; }
  int get_visible_line_count() const;
  int get_max_v_scroll() const;
  float get_line_height() const;

  Signal<> text_changed;
  Vector2 get_minimum_size() const override;
  CursorShape get_cursor_shape(Vector2) const override { return CursorShape::IBEAM; }
  void _gui_input(const GuiEvent& e) override;
  bool _takes_text_keys() const override { return is_editable(); }

 private:
  void insert(const std::u32string& s);
  void changed();
  void keep_caret_visible();
  std::vector<std::u32string> lines_{std::u32string()};
  int caret_line_ = 0, caret_col_ = 0;
  int scroll_ = 0;
  bool editable_ = true;
  bool follow_ = false;
};

}  // namespace engine
