/*
 * Shows the tree's frame rate in a small text panel. The registered scene makes its nodes through
 * build(); once in the tree, _ready finds the label by name and takes the starting visibility from
 * the settings node under the root. Both decide whether _process writes anything in a frame.
 */
#include "game/tools/fps_counter.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/ui/box_container.h"
#include "engine/ui/gui_manager.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/style_box.h"
#include "engine/ui/text_label.h"
#include "game/core/settings_data.h"

namespace game {
using namespace engine;

// The mouse passes through the counter; build() sets the same filter on the nodes inside, since
// each control has its own.
FpsCounter::FpsCounter(std::string name) : Control(std::move(name)) { set_mouse_filter(MouseFilter::IGNORE); }

void FpsCounter::_bind_members(ClassInfo& info) { info.bind_field("mostrar_fps", &FpsCounter::mostrar_fps); }

std::unique_ptr<FpsCounter> FpsCounter::build() {
  auto counter = std::make_unique<FpsCounter>();
  auto* box = counter->create_child<VBoxContainer>("VBoxContainer");
  box->set_mouse_filter(MouseFilter::IGNORE);
  auto* panel = box->create_child<PanelContainer>("fps_panel");
  auto style = std::make_shared<StyleBoxFlat>(Color(0, 0, 0, 0.55f));
  style->corner_radius = 6;
  style->set_content_margin_all(6);
  panel->add_theme_stylebox_override("panel", style);
  panel->set_mouse_filter(MouseFilter::IGNORE);
  auto* label = panel->create_child<TextLabel>("fps_label");
  label->set_font_size(20);
  label->set_font_color(Color(0.6f, 1.0f, 0.45f, 1));
  label->set_text("FPS: 0");
  label->set_mouse_filter(MouseFilter::IGNORE);
  return counter;
}

void FpsCounter::register_scene() {
  content().register_scene(SCENE, [] { return std::unique_ptr<Node>(build()); });
}

void FpsCounter::_ready() {
  add_to_group(GROUP);
  // Searched at depth, because build() nests the label under two containers. If it is missing, the
  // error is printed once and _process returns early from then on.
  fps_label_ = dynamic_cast<TextLabel*>(find_child("fps_label", true));
  if (!fps_label_) print_error("FPS COUNTER: não foi possível encontrar 'fps_label'.");
  // The field answers when there is no settings node, and is the default for a missing or
  // unreadable value.
  bool show = mostrar_fps;
  if (auto* settings = get_tree()->get_root()->get_node<SettingsData>("SettingsData"))
    show = settings->load_setting("video", "show_fps", mostrar_fps).as_bool(mostrar_fps);
  set_visible(show);
}

void FpsCounter::_process(double) {
  TextLabel* label = fps_label_.get();
  if (!label || !is_visible()) return;
  // Rounded to the nearest whole number: 59.6 shows as "FPS: 60".
  label->set_text("FPS: " + std::to_string(std::lround(get_tree()->get_fps())));
}


}  // namespace game
