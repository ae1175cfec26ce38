#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/node.h"

namespace game {

// "scripts/responsive_ui_system": scales five HUD panels by a fixed table,
// keyed by the saved resolution name and the panel's kind, at start and
// whenever the settings apply a resolution. Its paths assume the HUD layer
// "ui" is a child of this node's grandparent (the survivor).
class ResponsiveUiSystem : public engine::Node {
  HT_OBJECT(ResponsiveUiSystem, engine::Node)
 public:
  enum class ContainerType { DEFAULT, HAND, INVENTORY };
  static const char* kind_key(ContainerType type);

  // Scales by resolution name and kind of panel.
  class ResolutionScaling {
   public:
    std::map<std::string, std::map<std::string, float>> scales = {
        {"1280x720", {{"default", 0.6f}, {"hand", 1.6f}, {"inventory", 1.0f}}},
        {"1920x1080", {{"default", 1.0f}, {"hand", 2.0f}, {"inventory", 1.0f}}},
    };
    // A listed resolution's value for the kind, or its "default" value for
    // a kind it does not list; 1.0 for any other resolution.
    float get_scale_for(const std::string& resolution, const std::string& kind = "default") const;
  };

  struct PanelEntry {
    engine::Ref<engine::Node> node;
    std::string path;
    ContainerType type = ContainerType::DEFAULT;
  };

  explicit ResponsiveUiSystem(std::string name = "responsive_ui_system");
  ~ResponsiveUiSystem() override;
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;

  std::vector<PanelEntry> panel_config = {
      {{}, "../../ui/joystick_container", ContainerType::DEFAULT},
      {{}, "../../ui/button_container", ContainerType::DEFAULT},
      {{}, "../../ui/hand_container", ContainerType::HAND},
      {{}, "../../ui/moodle_container", ContainerType::DEFAULT},
      {{}, "../../ui/inventory_container", ContainerType::INVENTORY},
  };
  std::unique_ptr<ResolutionScaling> resolution_scaling;

  bool add_container(const std::string& path, ContainerType type = ContainerType::DEFAULT);
  bool remove_container(const std::string& path);
  void _on_resolution_changed(engine::Vector2i new_size);
  void _apply_panel_scale();
};

}  // namespace game
