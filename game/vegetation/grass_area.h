#pragma once

#include "game/vegetation/sway_area.h"

namespace game {

// The trigger area of grass and flowers ("map/vegetation/grass/area_move_grass"):
// sways, and bends away from a survivor, zombie or animal that walks in,
// springing back after. The bend is its own part of the skew, tweened out
// over `bend_duration` and back over `return_duration`; a second body
// starts a second tween beside the first.
class GrassArea : public SwayArea {
  HT_OBJECT(GrassArea, SwayArea)
 public:
  static constexpr const char* SCRIPT = "map/vegetation/grass/area_move_grass";
  // Bodies that bend grass.
  static constexpr const char* BENDING_GROUPS[3] = {"player", "enemies", "animals"};

  explicit GrassArea(std::string name = "area_move_grass");
  static void _bind_members(engine::ClassInfo& info);

  // --- exported (a scene may change them) ---
  double impact_skew = 12.0;
  double bend_duration = 0.15;
  double return_duration = 2.5;

  double current_collision_skew = 0.0;

  void _on_body_entered(engine::Node* body);

 protected:
  void on_loading_started() override;
  double skew_value() const override { return current_idle_skew + current_collision_skew; }
};

}  // namespace game
