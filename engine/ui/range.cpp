/*
 * Keeps a number inside its limits and on its step, and announces changes. Values pass through
 * snapped() before they are stored, and the limit and step setters store the same value again so
 * that it obeys the new rule.
 */
#include "engine/ui/range.h"

#include <algorithm>
#include <cmath>

namespace engine {

void Range::_bind_members(ClassInfo& info) {
  info.bind_property("value", &Range::get_value, &Range::set_value);
  info.bind_property("min_value", &Range::get_min, &Range::set_min);
  info.bind_property("max_value", &Range::get_max, &Range::set_max);
  info.bind_property("step", &Range::get_step, &Range::set_step);
  info.bind_signal("value_changed", &Range::value_changed);
}

double Range::snapped(double v) const {
  if (!std::isfinite(v)) v = min_;
  // Steps count from min_: with min 3 and step 5, 9 becomes 8. The limits come last, so a maximum
  // off the grid can still be reached.
  if (step_ > 0) v = min_ + std::round((v - min_) / step_) * step_;
  if (rounded_) v = std::round(v);
  if (!allow_greater_) v = std::min(v, max_);
  if (!allow_lesser_) v = std::max(v, min_);
  return v;
}

void Range::set_value_no_signal(double v) { value_ = snapped(v); }

void Range::set_value(double v) {
  double nv = snapped(v);
  // Compared after snapping, so a nudge that rounds back emits nothing.
  if (nv == value_) return;
  value_ = nv;
  value_changed.emit(value_);
}

void Range::set_min(double v) {
  min_ = v;
  max_ = std::max(max_, min_);
  set_value(value_);
  changed.emit();
}

void Range::set_max(double v) {
  max_ = std::max(v, min_);
  set_value(value_);
  changed.emit();
}

void Range::set_step(double v) {
  step_ = std::max(0.0, v);
  set_value(value_);
  changed.emit();
}

void Range::set_as_ratio(double r) { set_value(min_ + clamp(r, 0.0, 1.0) * (max_ - min_)); }

double Range::get_as_ratio() const {
  // An empty range would divide by zero.
  if (max_ <= min_) return 0;
  return clamp((value_ - min_) / (max_ - min_), 0.0, 1.0);
}

}  // namespace engine
