/*
 * Switches a tree's falling leaves on and off on top of the base sway. Loading finds the leaf
 * particles, gives them a direction and sets the first state from the particles flag, night and
 * rain. Later changes of any of the three go through update_leaves(), which works out the state
 * again from the values last seen.
 */
#include "game/vegetation/tree_area.h"

#include "engine/canvas/cpu_particles_2d.h"
#include "engine/core/class_info.h"
#include "engine/core/scene_tree.h"
#include "game/core/settings_data.h"

namespace game {
using namespace engine;

TreeArea::TreeArea(std::string name) : SwayArea(std::move(name)) { add_to_group("grass"); }

void TreeArea::_bind_members(ClassInfo& info) {
  info.bind_method("set_particles_enabled", &TreeArea::set_particles_enabled);
}

CPUParticles2D* TreeArea::get_leaf_effect() const { return leaf_effect_.get(); }

void TreeArea::on_siblings_found() {
  Node* parent = get_parent();
  leaf_effect_ = Ref<CPUParticles2D>(parent ? dynamic_cast<CPUParticles2D*>(parent->get_node_or_null(LEAF_EFFECT)) : nullptr);
  has_leaf_effect_ = bool(leaf_effect_);
}

void TreeArea::on_material_copied() {
  // The particles node holds its own settings: nothing shared to copy.
  if (leaf_effect_) set_random_leaf_direction();
}

bool TreeArea::read_particles_setting() {
  SceneTree* tree = get_tree();
  Node* settings = tree->get_first_node_in_group("settings_data");
  // A node in the group comes first, then the one under the root; with neither, particles are
  // allowed.
  if (!settings || !settings->has_method("load_setting"))
    settings = tree->get_root()->get_node_or_null("SettingsData");
  if (!settings) return true;
  // The trees a chunk puts out load in one frame: the file is read once for
  // them all (the settings node's id is never reused, so no other tree's
  // answer is taken).
  static struct {
    ObjectID settings;
    uint64_t frame = 0;
    bool value = true;
  } last;
  // A setting changed after the first read of a frame is seen by reads in later frames.
  if (last.settings == settings->get_instance_id() && last.frame == tree->get_frames()) return last.value;
  bool value = true;
  if (auto* s = dynamic_cast<SettingsData*>(settings))
    value = s->load_setting("gameplay", "particle_effects", true).as_bool(true);
  else if (settings->has_method("load_setting"))
    value = settings->call("load_setting", {Variant("gameplay"), Variant("particle_effects"), Variant(true)})
                .as_bool(true);
  last.settings = settings->get_instance_id();
  last.frame = tree->get_frames();
  last.value = value;
  return value;
}

void TreeArea::on_loaded() {
  SceneTree* tree = get_tree();
  last_night_ = VegetationEnvironment::ask_night(tree);
  std::optional<bool> clock_flag = VegetationEnvironment::clock_particles_enabled(tree);
  // The clock's flag wins, and the stored setting is read only when the clock gives none.
  particles_flag_ = clock_flag ? *clock_flag : read_particles_setting();
  // No new direction is drawn here, since on_material_copied() has just set one.
  if (leaf_effect_) leaf_effect_->set_emitting(particles_flag_ && !last_night_ && !last_rain());
}

void TreeArea::update_leaves() {
  CPUParticles2D* leaves = leaf_effect_.get();
  if (!leaves) return;
  bool emit = particles_flag_ && !last_night_ && !last_rain();
  leaves->set_emitting(emit);
  // Drawn again on each call that leaves the leaves emitting, even if they already were.
  if (emit) set_random_leaf_direction();
}

void TreeArea::on_rain_changed() { update_leaves(); }

void TreeArea::on_frame() {
  bool night = VegetationEnvironment::now(get_tree()).night;
  // Acts only when night begins or ends; on_loaded() set the state to compare with.
  if (night == last_night_) return;
  last_night_ = night;
  update_leaves();
}

void TreeArea::set_random_leaf_direction() {
  CPUParticles2D* leaves = leaf_effect_.get();
  if (!leaves) return;
  // With y fixed at 1, an x of 1 normalizes to about (0.71, 0.71), so leaves head at most 45
  // degrees from straight down.
  double x = get_tree() ? get_tree()->rng().randf_range(-1.0, 1.0) : 0.0;
  // Down, drifting sideways.
  leaves->set_direction(Vector2(float(x), 1.0f).normalized());
}

void TreeArea::set_particles_enabled(bool enabled) {
  // A value set before loading ends is replaced by the one on_loaded() reads.
  particles_flag_ = enabled;
  update_leaves();
}

}  // namespace game
