#pragma once

#include <string>

#include "engine/canvas/canvas_layer.h"
#include "engine/core/math.h"

namespace game {

// The local survivor's HUD layer "ui": it keeps its panels, the loot
// containers' slot grids and its particle emitter fitted to the window,
// scaling them against the size the HUD was drawn for each time the
// viewport's visible size changes. A viewport at least that large in both
// directions counts as full and gets the panels' largest scales.
class AdaptiveHud : public engine::CanvasLayer {
  HT_OBJECT(AdaptiveHud, engine::CanvasLayer)
 public:
  // The scale of a loot container's grid at the base size.
  static constexpr float LOOT_CONTAINER_BASE_SCALE = 0.3f;
  // Panels that take the general scale.
  static constexpr const char* GENERAL_PANELS[] = {"moodle_container",      "button_container", "chat_container",
                                                   "joystick_container",    "death_screen_continer",
                                                   "lobby_feed",            "inventory_container"};

  explicit AdaptiveHud(std::string name = "ui");
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;

  engine::Vector2 base_resolution{1920, 1080};
  float min_scale = 0.5f;
  float max_scale = 1.0f;
  float fps_min_scale = 0.8f;
  float hand_min_scale = 0.8f;
  float hand_max_scale = 1.2f;

  // What one viewport size gives each kind of item.
  struct Scales {
    float general = 1, loot = LOOT_CONTAINER_BASE_SCALE, hand = 1, fps = 1;
    int particles = 0;
  };
  Scales scales_for(engine::Vector2 viewport) const;

  void _apply_resolution_scale();
  void _apply_loot_containers_scale(float loot_scale);

  // Sets an equal scale on a control or a 2D node; false for other nodes.
  static bool set_item_scale(engine::Node* item, float scale);

 private:
  void apply_particles(engine::Vector2 viewport, int amount);
};

}  // namespace game
