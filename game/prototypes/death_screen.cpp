/*
 * At ready the scene shows its layer and connects the tint's time signal to the clock display,
 * which then follows the tint without polling. The parts are found by type or name among the
 * children, so they must be added before the scene is ready. The survival-time label works apart
 * from this and is filled by a call.
 */
#include "game/prototypes/death_screen.h"

#include "engine/canvas/canvas_layer.h"
#include "engine/core/class_info.h"
#include "engine/ui/text_label.h"
#include "game/environment/clock_display.h"
#include "game/environment/day_night_modulate.h"

namespace game {
using namespace engine;

void DeathScreenLabel::_bind_members(ClassInfo& info) {
  info.bind_method("show_survival_time", &DeathScreenLabel::show_survival_time);
}

void DeathScreenLabel::show_survival_time(const std::string& text) {
  // A missing child makes the call do nothing. The label may start hidden, so it is shown once it
  // has its text.
  auto* label = get_node<TextLabel>("death_screen");
  if (!label) return;
  label->set_text(text);
  label->set_visible(true);
}

// Looks at direct children and takes the first match; a tint nested deeper is not found.
DayNightModulate* DeathScreenScene::tint() const {
  for (Node* c : get_children())
    if (auto* t = dynamic_cast<DayNightModulate*>(c)) return t;
  return nullptr;
}

CanvasLayer* DeathScreenScene::layer() const {
  for (Node* c : get_children())
    if (auto* l = dynamic_cast<CanvasLayer*>(c)) return l;
  return nullptr;
}

Node* DeathScreenScene::clock() const {
  CanvasLayer* l = layer();
  return l ? l->get_node_or_null("death_screen") : nullptr;
}

void DeathScreenScene::_ready() {
  if (CanvasLayer* l = layer()) l->set_visible(true);
  auto* display = dynamic_cast<ClockDisplay*>(clock());
  // Without a tint or a clock display the scene still opens, but the clock gets no ticks from
  // here.
  if (DayNightModulate* t = tint(); t && display) t->time_tick.connect(display, &ClockDisplay::set_daytime);
}

}  // namespace game
