#pragma once

#include "game/vegetation/sway_area.h"

namespace engine {
class CPUParticles2D;
}

namespace game {

// The trigger area of a tree ("map/vegetation/trees/trees_move", in the group
// "grass"): sways, and lets its sibling "leaf_effect" drop leaves by day
// while it is dry and particle effects are on.
class TreeArea : public SwayArea {
  HT_OBJECT(TreeArea, SwayArea)
 public:
  static constexpr const char* SCRIPT = "map/vegetation/trees/trees_move";
  static constexpr const char* LEAF_EFFECT = "leaf_effect";

  explicit TreeArea(std::string name = "trees_move");
  static void _bind_members(engine::ClassInfo& info);

  // The time manager's switch, or the particles setting's.
  void set_particles_enabled(bool enabled);
  bool get_particles_flag() const { return particles_flag_; }
  bool last_night() const { return last_night_; }
  bool has_leaf_effect() const { return has_leaf_effect_; }
  engine::CPUParticles2D* get_leaf_effect() const;

 protected:
  void on_siblings_found() override;
  void on_material_copied() override;
  void on_loaded() override;
  void on_rain_changed() override;
  void on_frame() override;

 private:
  // Emitting when the flag is on and it is neither night nor raining (the
  // states last seen); each new start drifts the other way at random.
  void update_leaves();
  void set_random_leaf_direction();
  bool read_particles_setting();

  engine::Ref<engine::CPUParticles2D> leaf_effect_;
  bool last_night_ = false;
  bool has_leaf_effect_ = false;
  bool particles_flag_ = true;
};

}  // namespace game
