/*
 * Joins a day-night tint and a clock display that sit below one scene node. The tint's time_tick
 * feeds the display's text, while the clock areas' signals keep areas_inside, which decides the
 * fade. Areas are searched for at the start and on every frame. The second form instead starts
 * hidden and shows itself at full alpha on a signal, and the camera moves on a circle by summed
 * time.
 */
#include "game/environment/day_night_scene.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas/canvas_layer.h"
#include "engine/core/class_info.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/physics/area_2d.h"
#include "game/environment/day_night_modulate.h"

namespace game {
using namespace engine;

namespace {
// Null when the signal is missing or carries arguments, since the cast accepts only the form
// without any.
Signal<>* area_signal(Area2D* area, std::string_view name) {
  const SignalInfo* info = area->get_class_info().find_signal(name);
  return info ? dynamic_cast<Signal<>*>(info->get(area)) : nullptr;
}
}  // namespace

DayNightScene::DayNightScene() : Node2D("day_night") {}
DayNightScene::~DayNightScene() = default;

void DayNightScene::_bind_members(ClassInfo& info) { info.bind_field("fade_time", &DayNightScene::fade_time); }

// Looks at direct children only and takes the first match; null when there is none.
DayNightModulate* DayNightScene::tint() const {
  for (Node* c : get_children())
    if (auto* t = dynamic_cast<DayNightModulate*>(c)) return t;
  return nullptr;
}

CanvasLayer* DayNightScene::overlay() const {
  // A layer counts only if it holds the display's node, so other canvas layers among the children
  // are passed over.
  for (Node* c : get_children())
    if (auto* l = dynamic_cast<CanvasLayer*>(c); l && l->get_node_or_null("DayNightCycleUI")) return l;
  return nullptr;
}

ClockDisplay* DayNightScene::display() const {
  CanvasLayer* l = overlay();
  return l ? l->get_node<ClockDisplay>("DayNightCycleUI") : nullptr;
}

void DayNightScene::_ready() {
  if (CanvasLayer* l = overlay()) l->set_visible(true);
  ClockDisplay* d = display();
  if (d) {
    // This scene decides when the display shows (its factory switched the
    // display's own following off).
    Color m = d->get_modulate();
    // The display is made transparent before it is made visible, so it doesn't flash up at the
    // start.
    m.a = 0;
    d->set_modulate(m);
    d->set_visible(true);
  }
  // Without a tint or a display there is nothing to link, and the clock areas are still connected.
  if (DayNightModulate* t = tint(); t && d) t->time_tick.connect(d, &ClockDisplay::set_daytime);
  connect_new_clock_areas();
}

// Clock areas that join the group later (a house placed after the start)
// are connected on the frame they arrive.
void DayNightScene::_process(double) { connect_new_clock_areas(); }

void DayNightScene::connect_new_clock_areas() {
  for (Node* n : get_tree()->get_nodes_in_group("clock_area"))
    if (auto* area = dynamic_cast<Area2D*>(n)) connect_clock_area(area);
}

bool DayNightScene::connect_clock_area(Area2D* area) {
  if (!area) return false;
  std::erase_if(connected_, [](const Ref<Area2D>& a) { return !a; });
  // This runs on every frame, so the list is what keeps an area from getting a second pair of
  // callbacks. A known area answers true.
  if (std::any_of(connected_.begin(), connected_.end(), [&](const Ref<Area2D>& a) { return a == area; })) return true;
  Signal<>* came = area_signal(area, "clock_area");
  Signal<>* went = area_signal(area, "clock_off_area");
  // An area that lacks a signal stays out of the list and is tried again on the next frame.
  if (!came || !went) return false;
  connected_.emplace_back(area);
  came->connect(this, [this, area] { entered(area); });
  went->connect(this, [this, area] { left(area); });
  return true;
}

void DayNightScene::entered(Area2D* area) {
  if (std::none_of(areas_inside.begin(), areas_inside.end(), [&](const Ref<Area2D>& a) { return a == area; }))
    areas_inside.emplace_back(area);
  fade_to(1);
}

void DayNightScene::left(Area2D* area) {
  // Freed areas go along with the one that was left. With two areas listed, leaving one keeps the
  // display up; leaving the second fades it out.
  std::erase_if(areas_inside, [&](const Ref<Area2D>& a) { return !a || a == area; });
  if (areas_inside.empty()) fade_to(0);
}

void DayNightScene::fade_to(double alpha) {
  // The display is looked up for each fade, so none is started when it has gone.
  ClockDisplay* d = display();
  if (!d) return;
  if (tween_) tween_->kill();
  tween_ = create_tween();
  tween_->tween_property(d, "modulate:a", Variant(alpha), fade_time)
      .set_trans(TransitionType::SINE)
      .set_ease(EaseType::OUT);
}

// --- the second form ---

DayNightUi::DayNightUi(std::string name) : ClockDisplay(std::move(name)) { follow_clock_areas = false; }

void DayNightUi::_ready() {
  // With following switched off, the base version only stops the per-frame callback and returns;
  // visibility and alpha are set here.
  ClockDisplay::_ready();
  set_visible(false);
  Color m = get_modulate();
  m.a = 1;
  set_modulate(m);
  // Only the first area in the group at this moment is used; without one the display stays hidden.
  auto* area = dynamic_cast<Area2D*>(get_tree()->get_first_node_in_group("clock_area"));
  if (!area) return;
  if (Signal<>* came = area_signal(area, "clock_area")) came->connect(this, [this] { set_visible(true); });
}

// --- the demo camera ---

void CirclingCamera::_process(double delta) {
  time += delta * TIME_SCALE;
  // At time 0 the offset is (0, RADIUS), at half pi (RADIUS, 0); a full turn takes 2 pi /
  // TIME_SCALE seconds.
  set_position(Vector2(float(std::sin(time) * RADIUS), float(std::cos(time) * RADIUS)));
}

}  // namespace game
