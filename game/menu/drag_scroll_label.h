#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/control.h"

namespace game {

// Rich text (the engine's markup plus [url=address]text[/url] and
// [url]address[/url]) that the user scrolls by dragging it, by the wheel or
// by its always-shown scroll bar. A click on a link opens it with the
// desktop's handler, but only for the addresses written in the label's own
// text: the screen's fixed content, never anything that came from outside.
class DragScrollLabel : public engine::Control {
  HT_OBJECT(DragScrollLabel, engine::Control)
 public:
  static constexpr float SCROLL_BAR_WIDTH = 10.0f;
  // Pointer travel under which a press and release count as a click.
  static constexpr float CLICK_SLOP = 6.0f;

  explicit DragScrollLabel(std::string name = "DragScrollLabel");
  static void _bind_members(engine::ClassInfo& info);

  float drag_speed = 1.0f;
  bool is_dragging = false;
  engine::Vector2 drag_start_position;

  void set_text(std::string markup);
  const std::string& get_text() const { return markup_; }
  void set_default_font_size(int size);
  void set_default_color(engine::Color c);
  void set_link_color(engine::Color c) { link_color_ = c; }

  float get_v_scroll() const { return scroll_; }
  void set_v_scroll(float value);
  float get_v_scroll_max() const;
  float get_content_height() const;
  // Moves the text: a positive amount brings earlier text into view.
  void scroll_vertical(float amount);

  // Opens `link` when it is one of this label's own addresses.
  void _on_meta_clicked(const std::string& link);
  const std::vector<std::string>& get_links() const { return links_; }
  // Where a link is drawn now, in local space (none when scrolled away).
  std::optional<engine::Rect2> get_link_rect(std::string_view link) const;
  // The desktop opener; tests put a recorder here.
  std::function<bool(std::string_view)> opener;
  engine::Signal<std::string> meta_clicked;

  void _gui_input(const engine::GuiEvent& event) override;
  void _draw_ui(engine::UiPainter& painter) const override;
  void _enter_tree() override {
    Control::_enter_tree();
    dirty_ = true;
  }

 private:
  struct Run {
    std::string text;
    engine::Color color;
    int font_size = 16;
    bool bold = false;
    int link = -1;
    float x = 0, width = 0;
  };
  struct Line {
    std::vector<Run> runs;
    float y = 0, height = 0;
  };
  void reparse();
  void layout() const;
  const Run* run_at(engine::Vector2 local) const;
  engine::Rect2 thumb_rect() const;

  std::string markup_;
  std::vector<std::string> links_;
  std::vector<Run> parsed_;  // runs in order; "\n" runs break lines
  engine::Color base_color_{1, 1, 1, 1};
  engine::Color link_color_{0.55f, 0.78f, 1.0f, 1};
  int base_size_ = 16;
  float scroll_ = 0;
  mutable std::vector<Line> lines_;
  mutable float content_height_ = 0;
  mutable bool dirty_ = true;
  bool thumb_drag_ = false;
  float thumb_grab_ = 0;
  float moved_ = 0;
};

}  // namespace game
