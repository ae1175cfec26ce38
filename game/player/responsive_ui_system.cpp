/*
 * Scales the HUD panels to the chosen resolution. _ready builds the scale table, listens for
 * resolution changes and resolves the panel paths; from then on each change of resolution or added
 * panel runs _apply_panel_scale over the whole list. That pass reads the resolution name from the
 * settings every time, so no copy of it is kept here.
 */
#include "game/player/responsive_ui_system.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "game/core/settings_data.h"
#include "game/player/adaptive_hud.h"

namespace game {
using namespace engine;

namespace {
SettingsData* settings_of(const Node* node) {
  return node->get_tree() ? node->get_tree()->get_root()->get_node<SettingsData>("SettingsData") : nullptr;
}
}  // namespace

const char* ResponsiveUiSystem::kind_key(ContainerType type) {
  switch (type) {
    case ContainerType::HAND:
      return "hand";
    case ContainerType::INVENTORY:
      return "inventory";
    case ContainerType::DEFAULT:
      // DEFAULT leaves the switch and shares the return below, so any other value also gets a
      // valid table key.
      break;
  }
  return "default";
}

float ResponsiveUiSystem::ResolutionScaling::get_scale_for(const std::string& resolution,
                                                           const std::string& kind) const {
  auto row = scales.find(resolution);
  if (row == scales.end()) return 1.0f;
  auto cell = row->second.find(kind);
  if (cell != row->second.end()) return cell->second;
  auto fallback = row->second.find("default");
  return fallback != row->second.end() ? fallback->second : 1.0f;
}

ResponsiveUiSystem::ResponsiveUiSystem(std::string name) : Node(std::move(name)) {}
ResponsiveUiSystem::~ResponsiveUiSystem() = default;

void ResponsiveUiSystem::_bind_members(ClassInfo& info) {
  info.bind_method("_apply_panel_scale", &ResponsiveUiSystem::_apply_panel_scale);
  info.bind_method("remove_container", &ResponsiveUiSystem::remove_container);
}

void ResponsiveUiSystem::_ready() {
  resolution_scaling = std::make_unique<ResolutionScaling>();
  if (SettingsData* settings = settings_of(this))
    if (!settings->resolution_changed.is_connected(this, &ResponsiveUiSystem::_on_resolution_changed))
      settings->resolution_changed.connect(this, &ResponsiveUiSystem::_on_resolution_changed);
  for (PanelEntry& entry : panel_config) {
    // An entry whose path finds nothing stays in the list with an empty node, and the scaling pass
    // steps over it.
    entry.node = get_node_or_null(NodePath(entry.path));
    if (!entry.node) print_error("Não foi possível carregar o nó: {}", entry.path);
  }
  _apply_panel_scale();
}

bool ResponsiveUiSystem::add_container(const std::string& path, ContainerType type) {
  auto same = [&](const PanelEntry& e) { return e.path == path; };
  // Duplicates are judged by the path's text, so two spellings of one node's path count as two
  // panels.
  if (std::any_of(panel_config.begin(), panel_config.end(), same)) return false;
  Node* node = get_node_or_null(NodePath(path));
  if (!node) {
    print_warning("Contêiner não encontrado: {}", path);
    return false;
  }
  panel_config.push_back({node, path, type});
  // Before _ready there is no table and this does nothing; _ready then resolves and scales the new
  // entry with the rest.
  _apply_panel_scale();
  return true;
}

bool ResponsiveUiSystem::remove_container(const std::string& path) {
  auto it = std::find_if(panel_config.begin(), panel_config.end(),
                         [&](const PanelEntry& e) { return e.path == path; });
  if (it == panel_config.end()) return false;
  // Ends later scaling only; the panel keeps the scale it has now.
  panel_config.erase(it);
  return true;
}

// The size passed in is ignored in favour of the saved name, so the settings must hold the new
// name before they emit the signal.
void ResponsiveUiSystem::_on_resolution_changed(Vector2i) { _apply_panel_scale(); }

void ResponsiveUiSystem::_apply_panel_scale() {
  if (!resolution_scaling) return;
  // Used when there are no settings, and handed to load_resolution as its fallback.
  std::string resolution = "1920x1080";
  if (SettingsData* settings = settings_of(this)) resolution = settings->load_resolution(resolution);
  for (PanelEntry& entry : panel_config)
    if (Node* node = entry.node.get())
      AdaptiveHud::set_item_scale(node, resolution_scaling->get_scale_for(resolution, kind_key(entry.type)));
}

}  // namespace game
