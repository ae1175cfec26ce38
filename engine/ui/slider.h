#pragma once

#include "engine/ui/range.h"

namespace engine {

// A range picked by dragging a grabber along a track, by the wheel and by
// the arrow actions; drag_ended tells whether the value moved during the drag.
class Slider : public Range {
  HT_OBJECT(Slider, Range)
 public:
  void _draw_ui(UiPainter& p) const override;
  explicit Slider(bool vertical = false, std::string name = "Slider");
  static void _bind_members(ClassInfo& info);
  bool is_vertical() const { return vertical_; }
  void set_editable(bool on) { editable_ = on; }
  bool is_editable() const { return editable_; }
  void set_scrollable(bool on) { scrollable_ = on; }
  bool is_dragging() const { return dragging_; }
  Signal<> drag_started;
  Signal<bool> drag_ended;
  Vector2 get_minimum_size() const override;
  // The grabber's centre along the track, in local units.
  float get_grabber_offset() const;
  void _gui_input(const GuiEvent& e) override;

 private:
  double value_at(Vector2 local) const;
  float track_length() const;
  bool vertical_;
  bool editable_ = true;
  bool scrollable_ = true;
  bool dragging_ = false;
  double drag_start_value_ = 0;
};

class HSlider : public Slider {
  HT_OBJECT(HSlider, Slider)
 public:
  explicit HSlider(std::string name = "HSlider") : Slider(false, std::move(name)) {}
};

class VSlider : public Slider {
  HT_OBJECT(VSlider, Slider)
 public:
  explicit VSlider(std::string name = "VSlider") : Slider(true, std::move(name)) {}
};

}  // namespace engine
