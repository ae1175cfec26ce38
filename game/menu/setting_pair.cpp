/*
 * Fills a pair of boxes from the settings file and, on a tick, stores the value before acting on
 * it. What is read, stored and triggered comes from the Spec copied at construction, so a new
 * option is mostly a new table entry. Effects reach other nodes through tree groups and method
 * names, not through direct references, so a renamed group or method silently ends the effect.
 */
#include "game/menu/setting_pair.h"

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/ui/button.h"
#include "engine/ui/text_label.h"
#include "game/core/settings_data.h"

namespace game {
using namespace engine;

SettingPair::SettingPair(const Spec& spec) : TickPair(spec.name), spec_(spec) {}

void SettingPair::_bind_members(ClassInfo& info) {
  info.bind_method("apply_fps_visibility", &SettingPair::apply_fps_visibility);
}

void SettingPair::_ready() {
  if (!yes() || !no()) return;
  bool value = spec_.fallback;
  SettingsData* s = settings();
  if (s) value = s->load_setting(spec_.section, spec_.key, spec_.fallback).as_bool(spec_.fallback);
  // The lock needs both the spec's flag and a settings node that reports a phone; without that
  // node the option stays open.
  locked_ = spec_.phone_lock && s && s->is_mobile();
  if (locked_)
    show_lock();
  else
    show(value);
  connect_boxes();
  // Only the frame counter is brought in line on opening; the other effects wait for a tick.
  if (spec_.effect == Effect::SHOW_FPS) apply(value);
}

void SettingPair::show_lock() {
  show(false);
  yes()->set_disabled(true);
  for (const char* name : {"caption", "yes", "no"}) {
    auto* c = get_node<Control>(name);
    if (!c) continue;
    for (const char* look : {"font_color", "font_pressed_color", "font_hover_color", "font_disabled_color"})
      c->add_theme_color_override(look, LOCKED_GREY);
  }
}

void SettingPair::on_ticked(bool yes_box) {
  // A tick on a locked "yes" is undone here, before anything is stored or applied.
  if (locked_ && yes_box) {
    show_lock();
    return;
  }
  // With no settings node the choice still takes effect, unstored. A refused save restores the
  // former box and skips the effect.
  if (SettingsData* s = settings(); s && !s->save_setting(spec_.section, spec_.key, yes_box)) {
    show(!yes_box);
    return;
  }
  show(yes_box);
  apply(yes_box);
}

void SettingPair::apply(bool value) {
  SceneTree* tree = get_tree();
  if (!tree) return;
  switch (spec_.effect) {
    case Effect::NONE:
      return;
    case Effect::WINDOW_LIGHTS:
      for (Node* n : tree->get_nodes_in_group("day_night"))
        if (n->has_method("set_window_lights_allowed")) n->call("set_window_lights_allowed", {Variant(value)});
      return;
    case Effect::PARTICLES: {
      // The clock passes it on to the trees; without one, the trees hear it here.
      Node* clock = tree->get_first_node_in_group("day_night");
      if (clock && clock->has_method("set_particles_enabled")) {
        clock->call("set_particles_enabled", {Variant(value)});
        return;
      }
      for (Node* n : tree->get_nodes_in_group("grass"))
        if (n->has_method("set_particles_enabled")) n->call("set_particles_enabled", {Variant(value)});
      return;
    }
    case Effect::SHOW_FPS:
      apply_fps_visibility(value);
      return;
  }
}

void SettingPair::apply_fps_visibility(bool visible) {
  // The cast of a null node gives null too, so no tree, an empty group and a node that cannot be
  // shown or hidden all end in the message below.
  auto* counter = get_tree() ? dynamic_cast<CanvasItem*>(get_tree()->get_first_node_in_group("fps_counter")) : nullptr;
  if (!counter) {
    print("Aviso: Nó FpsCounter não encontrado no grupo 'fps_counter'");
    return;
  }
  counter->set_visible(visible);
}

}  // namespace game
