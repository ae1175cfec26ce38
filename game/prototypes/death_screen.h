#pragma once

#include <string>

#include "engine/canvas/node_2d.h"
#include "engine/ui/control.h"

namespace engine {
class CanvasLayer;
}

namespace game {

class DayNightModulate;

// The survival-time text of the stand-alone death screen
// ("player/death_screen/scripts/death_screen"): its child "death_screen" is
// the label.
class DeathScreenLabel : public engine::Control {
  HT_OBJECT(DeathScreenLabel, engine::Control)
 public:
  explicit DeathScreenLabel(std::string name = "survival_time") : Control(std::move(name)) {}
  static void _bind_members(engine::ClassInfo& info);
  void show_survival_time(const std::string& text);
};

// The stand-alone death screen's backdrop ("player/death_screen", script
// "player/death_screen/scripts/death_screen_scene"): its own day-night tint
// runs over the scene, and the clock display "death_screen" on its layer
// follows that cycle. The game's own death flow does not use it.
class DeathScreenScene : public engine::Node2D {
  HT_OBJECT(DeathScreenScene, engine::Node2D)
 public:
  static constexpr const char* SCENE = "player/death_screen";
  explicit DeathScreenScene(std::string name = "death_screen_scene") : Node2D(std::move(name)) {}

  DayNightModulate* tint() const;
  engine::CanvasLayer* layer() const;
  engine::Node* clock() const;

  void _ready() override;
};

}  // namespace game
