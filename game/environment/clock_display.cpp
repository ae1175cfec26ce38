/*
 * Shows the day and time as shadowed labels and fades them by the alpha of the whole display.
 * Signals of the clock areas fill and empty areas_inside_: an arrival fades in, the departure of
 * the last area fades out. A timed rescan in _process connects new areas and drops ones that have
 * gone. The text is set apart from this by set_daytime, whether or not the display can be seen.
 */
#include "game/environment/clock_display.h"

#include <algorithm>

#include "engine/core/class_info.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/physics/area_2d.h"
#include "engine/ui/hang.h"
#include "engine/ui/text_label.h"

namespace game {
using namespace engine;

namespace {
// Gives null unless the object has a signal of that name without arguments, so callers can connect
// plain callbacks.
Signal<>* named_signal(Object* o, std::string_view name) {
  const SignalInfo* s = o->get_class_info().find_signal(name);
  return s && s->arg_count == 0 ? dynamic_cast<Signal<>*>(s->get(o)) : nullptr;
}
}  // namespace

ClockDisplay::ClockDisplay(std::string name) : Control(std::move(name)) { set_mouse_filter(MouseFilter::IGNORE); }

ClockDisplay::~ClockDisplay() = default;

void ClockDisplay::_bind_members(ClassInfo& info) {
  info.bind_field("fade_time", &ClockDisplay::fade_time);
  info.bind_method("set_daytime", &ClockDisplay::set_daytime);
}

std::unique_ptr<ClockDisplay> ClockDisplay::build() {
  auto display = std::make_unique<ClockDisplay>();
  // 320 wide, centred at the top of the screen, 24 below its edge.
  hang(display.get(), 0.5f, 0.0f, Vector2(-160, 24), Vector2(320, 84));
  // Each text sits on a dark copy of itself two pixels lower: readable on
  // snow, grass and night alike.
  auto add = [&](const char* name, float y, int size, Color color) {
    auto* l = display->create_child<TextLabel>(name);
    l->set_mouse_filter(MouseFilter::IGNORE);
    l->set_horizontal_alignment(HAlign::CENTER);
    l->set_font_size(size);
    l->set_font_color(color);
    l->set_anchor(SIDE_RIGHT, 1);
    l->set_offset(SIDE_LEFT, 0);
    l->set_offset(SIDE_RIGHT, 0);
    l->set_offset(SIDE_TOP, y);
    // The box is 8 taller than the font size: the time label runs from 36 to 74 and its shadow
    // from 38 to 76, inside the display's height of 84.
    l->set_offset(SIDE_BOTTOM, y + float(size) + 8);
  };
  add("DayLabelBackground", 2, 26, Color(0, 0, 0, 0.7f));
  add("DayLabel", 0, 26, Color(1, 0.94f, 0.78f, 1));
  add("TimeLabelBackground", 38, 30, Color(0, 0, 0, 0.7f));
  add("TimeLabel", 36, 30, Color(1, 1, 1, 1));
  return display;
}

std::string ClockDisplay::day_text(int64_t day) { return "Day " + std::to_string(day + 1); }

std::string ClockDisplay::time_text(int64_t hour, int64_t minute) {
  // Hours 0 and 12 both leave remainder 0 and read 12; hour 13 with minute 5 gives "1:05 pm".
  int64_t h12 = hour % 12 == 0 ? 12 : hour % 12;
  std::string m = std::to_string(minute);
  if (minute >= 0 && minute < 10) m = "0" + m;
  return std::to_string(h12) + ":" + m + (hour < 12 ? " am" : " pm");
}

TextLabel* ClockDisplay::label(const char* name) const { return dynamic_cast<TextLabel*>(find_child(name, true)); }

void ClockDisplay::set_daytime(int64_t day, int64_t hour, int64_t minute) {
  const std::string d = day_text(day), t = time_text(hour, minute);
  for (const char* n : {"DayLabel", "DayLabelBackground"})
    if (TextLabel* l = label(n)) l->set_text(d);
  for (const char* n : {"TimeLabel", "TimeLabelBackground"})
    if (TextLabel* l = label(n)) l->set_text(t);
}

void ClockDisplay::_ready() {
  if (!follow_clock_areas) {
    set_process(false);
    return;
  }
  Color m = get_modulate();
  // Alpha drops to 0 before the areas are connected, because connecting one with a player already
  // at it starts the fade in at once.
  m.a = 0;
  set_modulate(m);
  set_visible(true);
  connect_clock_areas();
  rescan_in_ = RESCAN_SECONDS;
}

void ClockDisplay::_process(double delta) {
  rescan_in_ -= delta;
  if (rescan_in_ > 0) return;
  // The wait restarts in full, so one long frame causes a single rescan, not several.
  rescan_in_ = RESCAN_SECONDS;
  connect_clock_areas();
}

bool ClockDisplay::connect_clock_area(Area2D* area) {
  if (!area) return false;
  // Freed areas leave the list first, so it doesn't grow as clocks come and go.
  std::erase_if(connected_, [](const Ref<Area2D>& a) { return !a; });
  if (std::any_of(connected_.begin(), connected_.end(), [&](const Ref<Area2D>& a) { return a == area; }))
    return true;
  Signal<>* came = named_signal(area, "clock_area");
  Signal<>* left = named_signal(area, "clock_off_area");
  // An area without both signals isn't remembered, so the next rescan tries it again.
  if (!came || !left) return false;
  connected_.emplace_back(area);
  came->connect(this, [this, area] { on_clock_entered(area); });
  left->connect(this, [this, area] { on_clock_left(area); });
  // A clock that appeared with a survivor already at it (a chunk built
  // under a standing player) counts from now.
  for (Node* body : area->get_overlapping_bodies())
    if (body->is_in_group("player")) {
      on_clock_entered(area);
      break;
    }
  return true;
}

void ClockDisplay::connect_clock_areas() {
  if (!get_tree()) return;
  for (Node* n : get_tree()->get_nodes_in_group(GROUP_CLOCKS))
    if (auto* area = dynamic_cast<Area2D*>(n)) connect_clock_area(area);
  // A clock that burned or left with its chunk holds nobody any more.
  size_t before = areas_inside_.size();
  std::erase_if(areas_inside_, [](const Ref<Area2D>& a) { return !a || !a->is_inside_tree(); });
  // Fades only when this pass emptied the list; without the check on `before`, each rescan with
  // nobody at a clock would restart the fade out.
  if (before && areas_inside_.empty()) fade_to(0);
}

size_t ClockDisplay::clocks_inside() const { return areas_inside_.size(); }
size_t ClockDisplay::clocks_connected() const {
  return size_t(std::count_if(connected_.begin(), connected_.end(), [](const Ref<Area2D>& a) { return a.is_valid(); }));
}

void ClockDisplay::on_clock_entered(Area2D* area) {
  // An area is listed once however often it reports, so one leaving signal clears it.
  if (std::none_of(areas_inside_.begin(), areas_inside_.end(), [&](const Ref<Area2D>& a) { return a == area; }))
    areas_inside_.emplace_back(area);
  fade_to(1);
}

void ClockDisplay::on_clock_left(Area2D* area) {
  std::erase_if(areas_inside_, [&](const Ref<Area2D>& a) { return !a || a == area; });
  if (areas_inside_.empty()) fade_to(0);
}

void ClockDisplay::fade_to(double alpha) {
  // The running fade is stopped first, or two tweens would drive the same alpha towards different
  // ends.
  if (tween_) tween_->kill();
  tween_ = create_tween();
  tween_->tween_property(this, "modulate:a", Variant(alpha), fade_time)
      .set_trans(TransitionType::SINE)
      .set_ease(EaseType::OUT);
}

}  // namespace game
