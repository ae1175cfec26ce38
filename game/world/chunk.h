#pragma once

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/canvas/node_2d.h"
#include "engine/core/routine.h"
#include "game/world/chunk_blood.h"

namespace engine {
class SceneTree;
class TileMapLayer;
}

namespace game {

class ScreenNotifier;

// One piece of the isometric map: 13 tile layers under "tilemaps". Off the
// local camera's screen its eleven ordinary layers are collapsed (scale 0,
// no processing, collision off once hidden); on screen they come back one a
// step, so no frame pays for a whole chunk. While shown, marked grass cells
// become vegetation scenes. Showing is local: nothing here is sent to peers.
class Chunk : public engine::Node2D, public ChunkBlood {
  HT_OBJECT(Chunk, engine::Node2D)
 public:
  enum Layer {
    WALL,
    GRAFFITI,
    GRASS,
    FRAMES,
    ROOF,
    DOOR,
    PROPS,
    FLOOR,
    OBJECTS,
    POWER_LIGHT,
    WINDOWS,
    BLOOD,
    BLOOD_FLOOR,
    LAYER_COUNT
  };
  static constexpr int ORDINARY_LAYER_COUNT = 11;
  // Node names under "tilemaps", in the order the chunk declares them.
  static constexpr const char* LAYER_NAMES[LAYER_COUNT] = {
      "wall_layer",    "graffiti_layer", "grass_layer",      "frames_layer",  "roof_layer",
      "door_layer",    "props_layer",    "floor_layer",      "objects_layer", "power_light",
      "windows_layer", "blood_layer",    "blood_floor_layer"};
  static constexpr Layer SHOW_ORDER[ORDINARY_LAYER_COUNT] = {
      FLOOR, WALL, DOOR, WINDOWS, ROOF, PROPS, FRAMES, GRASS, GRAFFITI, OBJECTS, POWER_LIGHT};
  static constexpr Layer HIDE_ORDER[ORDINARY_LAYER_COUNT] = {
      POWER_LIGHT, OBJECTS, GRAFFITI, GRASS, FRAMES, PROPS, ROOF, WINDOWS, DOOR, WALL, FLOOR};
  static constexpr Layer COLLISION_LAYERS[6] = {WALL, FLOOR, DOOR, WINDOWS, PROPS, OBJECTS};
  static constexpr engine::Vector2 SCALE_VISIBLE{1, 1};
  static constexpr engine::Vector2 SCALE_HIDDEN{0, 0};
  // Pauses after a layer without collision, on a timer that stops while paused.
  static constexpr double SHOW_STEP_SECONDS = 0.05;
  static constexpr double HIDE_STEP_SECONDS = 0.02;
  // High-quality vegetation scenes by the grass tiles' "grass_high_quality_id".
  static constexpr int GRASS_SCENE_COUNT = 11;
  static constexpr const char* GRASS_SCENES[GRASS_SCENE_COUNT] = {
      "map/vegetation/grass/grass_scene/high_green_grass",
      "map/vegetation/grass/grass_scene/medium_green_grass",
      "map/vegetation/trees/trees_scene/tree",
      "map/vegetation/trees/trees_scene/tree_2",
      "map/vegetation/trees/trees_scene/tree_3",
      "map/vegetation/grass/sun_flower/sun_flower_1",
      "map/vegetation/grass/sun_flower/sun_flower_2",
      "map/vegetation/grass/sun_flower/sun_flower_3",
      "map/vegetation/grass/grass_scene/medium_yellow_grass",
      "map/vegetation/grass/grass_scene/high_yellow_grass",
      "map/vegetation/trees/trees_scene/tree_4"};
  // Vegetation pieces put out in one frame by all chunks together; more wait
  // for the next frames.
  static constexpr size_t GRASS_PIECES_PER_FRAME = 64;
  static constexpr const char* RAIN_SHADER_PATH = "environment/rain";
  static constexpr const char* RAIN_MOBILE_SHADER_PATH = "environment/rain_mobile";

  // How a chunk shows, hides and registers: the match world's form by
  // default; the main menu's background chunk has its own (menu_form).
  struct Form {
    // The pause after a layer of the hide sequence.
    double hide_step_seconds = HIDE_STEP_SECONDS;
    // Both sequences pause after every layer, collision or not.
    bool pause_after_every_layer = false;
    // The layers stay out while the hide sequence walks and collapse at its
    // end; collapsed, they keep their shown flag (as parked ones do), so a
    // test of the flag holds for a chunk off screen.
    bool collapse_keeps_shown_flag = false;
    // On screen, the grass, props, floor and power-light layers get a
    // collision body per cell as the wall does (the objects layer keeps 32).
    bool cell_bodies_on_screen = false;
    // Whether the match root's start_initial_loading acts on it.
    bool initial_loading = true;
    // Grass ids with a scene: the first this many of GRASS_SCENES.
    int grass_scene_count = GRASS_SCENE_COUNT;
  };
  static Form menu_form();
  void set_form(const Form& form) { form_ = form; }
  const Form& get_form() const { return form_; }

  Chunk() : Chunk(std::string()) {}
  explicit Chunk(std::string name);
  ~Chunk() override;
  static void _bind_members(engine::ClassInfo& info);

  // --- state (read by tests and the debug overlay; the sequences own them) ---
  // The show sequence runs; clearing it stops that sequence at its next step.
  bool is_loading = false;
  // The hide sequence runs; clearing it stops that sequence at its next step.
  bool is_unloading = false;
  // Shown or being shown.
  bool is_visible = false;
  std::vector<engine::NodeRef<engine::Node>> high_quality_grass_instances;

  // --- operations ---
  // Once, from the match root: starts showing when the chunk is on screen now.
  void start_initial_loading();
  // The notifier's two reports.
  engine::Routine<> on_screen_entered();
  engine::Routine<> on_screen_exited();
  void register_in_global_system();
  engine::Routine<> spawn_high_quality_grass();
  void clear_high_quality_grass();
  void apply_rain_shader();
  void remove_rain_shader();
  bool is_rain_shader_active() const { return _rain_shader_active; }

  engine::TileMapLayer* get_layer(Layer layer) const;
  ScreenNotifier* get_notifier() const;
  static bool is_collision_layer(Layer layer);
  // Whether the last show ran through every layer (and no hide followed).
  bool is_fully_shown() const { return shown_complete_ && is_visible && !is_loading; }
  size_t get_replaced_grass_count() const { return replaced_grass_.size(); }

  void _ready() override;
  // A chunk put back into the tree registers again.
  void _enter_tree() override;
  void _exit_tree() override;

 protected:
  engine::TileMapLayer* blood_wall_decal_layer() const override { return get_layer(BLOOD); }
  engine::TileMapLayer* blood_floor_decal_layer() const override { return get_layer(BLOOD_FLOOR); }
  engine::TileMapLayer* blood_wall_source_layer() const override { return get_layer(WALL); }
  engine::TileMapLayer* blood_floor_source_layer() const override { return get_layer(FLOOR); }
  engine::TileMapLayer* blood_graffiti_layer() const override { return get_layer(GRAFFITI); }
  engine::Node* blood_owner() const override { return const_cast<Chunk*>(this); }
  bool blood_chunk_shown() const override { return is_visible; }
  void show_blood_layers() override;

 private:
  struct ReplacedTile {
    int source_id;
    engine::Vector2i atlas;
    int alternative;
  };
  void find_layers();
  void show_layer(engine::TileMapLayer* layer);
  void hide_layer(engine::TileMapLayer* layer);
  // Hidden as this chunk's form hides a layer.
  void collapse_layer(engine::TileMapLayer* layer);
  engine::Routine<> pause_step(double seconds);
  void park_layer(engine::TileMapLayer* layer);
  engine::Routine<> load_layers_gradually();
  engine::Routine<> unload_layers_gradually();
  engine::Routine<> collision_on(engine::TileMapLayer* layer);
  engine::Routine<> collision_off(engine::TileMapLayer* layer);
  void set_physics_quadrants(bool on_screen);
  bool load_high_quality_grass_setting() const;
  // The vegetation pieces every chunk of the tree has put out this frame.
  static size_t& grass_pieces_this_frame(engine::SceneTree* tree);
  engine::Routine<> free_retired_grass();

  std::array<engine::NodeRef<engine::TileMapLayer>, LAYER_COUNT> layers_;
  bool _rain_shader_active = false;
  std::unordered_map<engine::Vector2i, ReplacedTile> replaced_grass_;
  // Cleared plants, hidden, waiting for their frame to be freed.
  std::vector<engine::NodeRef<engine::Node>> retired_grass_;
  bool freeing_grass_ = false;
  // Each sequence runs under a number; starting or cancelling one moves it
  // on, so a stale sequence never acts for a newer one.
  uint64_t sequence_ = 0;
  // The latest report of the notifier, so a late handler gives way to it.
  bool wants_shown_ = false;
  bool shown_complete_ = false;
  bool hidden_complete_ = true;  // parked counts as hidden
  bool started_ = false;
  Form form_;
};

}  // namespace game
