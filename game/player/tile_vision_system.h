#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/node.h"

namespace engine {
class Camera2D;
class PointLight2D;
class RayCast2D;
class TileMapLayer;
class Timer;
}  // namespace engine

namespace game {

class Player;
class PlayerBody;
class VisionSystem;

// The local survivor's cone of sight over the walls: a fan of rays in the
// direction it walks, and every wall tile a ray hits whose tile data names a
// darkness variant is switched to it, once. Runs on the owner's peer only;
// the tiles change on that peer alone.
class TileVisionSystem : public engine::Node {
  HT_OBJECT(TileVisionSystem, engine::Node)
 public:
  static constexpr float MIN_ANGLE_CHANGE = 4.0f;
  static constexpr float MIN_MOVEMENT_THRESHOLD = 0.05f;
  static constexpr float DISTANCE_CHANGE_THRESHOLD = 10.0f;
  static constexpr int max_retry_attempts = 5;
  static constexpr double RETRY_PERIOD = 0.5;
  static constexpr float base_draw_distance = 1000.0f;
  static constexpr float min_view_distance = 60.0f;
  // The rays are aimed from this far below the light and cast from the second.
  static constexpr float AIM_OFFSET_Y = 23.0f;
  static constexpr float CAST_OFFSET_Y = 28.0f;

  TileVisionSystem();
  ~TileVisionSystem() override;
  static void _bind_members(engine::ClassInfo& info);
  void _physics_process(double delta) override;
  void _exit_tree() override;

  // --- exported settings ---
  std::string target_group = "wall";
  int default_alternative = 0;
  int active_alternative = 1;
  bool use_darkness_alternative = true;
  float cone_angle = 65.0f;
  int ray_count = 0;
  double time_after_stop = 3.0;
  double cone_update_cooldown = 0.12;

  void setup(Player* player, VisionSystem* vision = nullptr);
  void toggle_player_state(bool state);
  void set_zombie_vision_system_reference(VisionSystem* vision);
  void clear_affected_tiles() { affected_tiles_.clear(); }
  void debug_darkness_tiles();

  // A processed cell's key: low 20 bits of the layer's id, then x and y,
  // each offset by 2^21 - 1 into 22 bits.
  static uint64_t tile_key(uint64_t layer_id, engine::Vector2i cell);

  // --- state, for the Player and tests ---
  bool is_tile_ready() const { return tile_is_ready_; }
  engine::TileMapLayer* get_tilemap_layer() const;
  float get_current_draw_distance() const { return current_draw_distance_; }
  size_t affected_count() const { return affected_tiles_.size(); }
  bool is_affected(engine::TileMapLayer* layer, engine::Vector2i cell) const;
  std::vector<engine::RayCast2D*> get_rays() const;
  const std::vector<float>& get_ray_angles() const { return ray_base_angles_; }
  engine::Vector2 get_forward_dir() const { return current_forward_dir_; }
  bool is_retrying() const;
  bool player_in_area = false;

  // --- the steps ---
  void _find_tilemap_layer();
  void _calculate_ray_angles();
  void setup_tile_cone_vision();
  void _update_draw_distance_by_zoom();
  void _update_ray_directions();
  void _process_tile_cone_once();
  void _process_tile(engine::TileMapLayer* layer, engine::Vector2i cell);

 private:
  engine::Vector2 player_motion() const;
  std::optional<engine::Vector2i> hit_cell(engine::TileMapLayer* layer, engine::RayCast2D* ray) const;
  void start_retry_timer();
  void on_retry_timeout();
  void stop_retry_timer();
  void free_rays();
  void warn_bad_data(engine::Vector2i cell);

  engine::Ref<Player> player_ref_;
  engine::Ref<engine::PointLight2D> fov_;
  engine::Ref<PlayerBody> player_body_;
  engine::Ref<VisionSystem> zombie_vision_system_ref_;
  engine::Ref<engine::TileMapLayer> tilemap_layer_;
  bool tile_is_ready_ = false;
  std::unordered_set<uint64_t> affected_tiles_;
  engine::Vector2 current_forward_dir_{0, 1};
  engine::Vector2 last_forward_dir_{0, 1};
  bool updated_once_ = false;
  double time_since_last_cone_update_ = 0;
  double time_since_last_movement_ = 0;
  float current_draw_distance_ = 600.0f;
  engine::Ref<engine::Camera2D> camera_;
  float last_zoom_ = -1;
  std::vector<float> ray_base_angles_;
  std::vector<engine::Ref<engine::RayCast2D>> rays_;
  engine::Ref<engine::Timer> retry_timer_;
  int retry_attempts_ = 0;
  bool bad_data_logged_ = false;
};

}  // namespace game
