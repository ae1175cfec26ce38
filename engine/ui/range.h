#pragma once

#include "engine/ui/control.h"

namespace engine {

// A value between min and max, snapped to `step` from min (0: no snapping);
// value_changed fires only when the value moves.
class Range : public Control {
  HT_OBJECT(Range, Control)
 public:
  explicit Range(std::string name = "Range") : Control(std::move(name)) {}
  static void _bind_members(ClassInfo& info);
  void set_min(double v);
  double get_min() const { return min_; }
  void set_max(double v);
  double get_max() const { return max_; }
  void set_step(double v);
  double get_step() const { return step_; }
  void set_value(double v);
  void set_value_no_signal(double v);
  double get_value() const { return value_; }
  // 0 at min, 1 at max.
  void set_as_ratio(double r);
  double get_as_ratio() const;
  void set_rounded(bool on) { rounded_ = on; }
  void set_allow_greater(bool on) { allow_greater_ = on; }
  void set_allow_lesser(bool on) { allow_lesser_ = on; }
  Signal<double> value_changed;
  Signal<> changed;

 protected:
  double snapped(double v) const;

 private:
  double min_ = 0, max_ = 100, step_ = 1, value_ = 0;
  bool rounded_ = false, allow_greater_ = false, allow_lesser_ = false;
};

}  // namespace engine
