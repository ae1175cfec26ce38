/*
 * Builds one toggle button per colour and puts them all in one ButtonGroup, which then serves as
 * the record of the choice. A swatch is known by its place in that group's button list, so the
 * list order has to match colors_. Clicks travel from a button's toggled signal to color_chosen,
 * while the drawing code asks the group afresh which swatch is pressed.
 */
#include "engine/ui/color_grid.h"

#include "engine/ui/button.h"
#include "engine/ui/ui_painter.h"

namespace engine {

ColorGrid::ColorGrid(std::string name) : GridContainer(std::move(name)) { set_columns(4); }

void ColorGrid::_bind_members(ClassInfo& info) { info.bind_method("get_selected", &ColorGrid::get_selected); }

void ColorGrid::set_colors(const std::vector<Color>& colors, Vector2 swatch_size, float corner_radius) {
  for (Node* c : get_children()) {
    // The queued free comes later, so hiding takes the old swatches out of the layout at once.
    if (auto* ctl = dynamic_cast<Control*>(c)) ctl->hide();
    c->queue_free();
  }
  colors_ = colors;
  // A fresh group makes indices start at 0 again; the old swatches stay with the old group.
  group_ = std::make_shared<ButtonGroup>();
  for (size_t i = 0; i < colors.size(); ++i) {
    auto b = std::make_unique<Button>("", "Swatch" + std::to_string(i));
    Color full = colors[i];
    Color half(full.r, full.g, full.b, full.a * 0.5f);
    auto look = [corner_radius](Color c) {
      auto s = std::make_shared<StyleBoxFlat>(c);
      s->corner_radius = corner_radius;
      return s;
    };
    b->add_theme_stylebox_override("normal", look(half));
    b->add_theme_stylebox_override("hover", look(full));
    b->add_theme_stylebox_override("pressed", look(full));
    b->set_custom_minimum_size(swatch_size);
    b->set_default_cursor_shape(CursorShape::POINTING_HAND);
    b->set_button_group(group_);
    int index = int(i);
    b->toggled.connect(this, [this, index](bool on) {
      // Letting go of the previous swatch arrives with on false and is skipped, so a change of
      // choice emits once.
      if (on && index < int(colors_.size())) color_chosen.emit(index, colors_[size_t(index)]);
    });
    add_child(std::move(b));
  }
  update_minimum_size();
}

BaseButton* ColorGrid::get_swatch(int i) const {
  if (!group_) return nullptr;
  auto buttons = group_->get_buttons();
  return i >= 0 && i < int(buttons.size()) ? buttons[size_t(i)] : nullptr;
}

int ColorGrid::get_selected() const {
  if (!group_) return -1;
  auto buttons = group_->get_buttons();
  for (size_t i = 0; i < buttons.size(); ++i)
    if (buttons[i]->is_pressed()) return int(i);
  return -1;
}

void ColorGrid::select_no_signal(int i) {
  if (BaseButton* b = get_swatch(i)) b->set_pressed_no_signal(true);
}

}  // namespace engine

namespace engine {

void ColorGrid::_draw_ui(UiPainter& p) const {
  // A ring around the chosen swatch, drawn under the swatches so it frames them.
  int sel = get_selected();
  if (sel < 0) return;
  BaseButton* b = get_swatch(sel);
  if (!b || !b->is_visible()) return;
  // The frame stands 4 units outside the swatch: one at (10, 10) sized 85 by 85 gets a ring at (6,
  // 6) sized 93 by 93.
  Rect2 r = b->get_rect().grow(4);
  StyleBoxFlat ring(Color(0, 0, 0, 0));
  ring.corner_radius = 6;
  ring.set_border_width_all(2);
  ring.border_color = get_theme_color("selection_color");
  p.style_box(ring, r);
}

}  // namespace engine
