#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/node.h"

namespace engine {
class AudioStream;
class AudioStreamPlayer2D;
class TileMapLayer;
}  // namespace engine

namespace game {

class Player;
class PlayerBody;

// "scripts/tile_detect": footsteps that match the floor. On the survivor's
// owner it counts the distance walked, and every `step_trigger` units it
// reads the floor kind (the tile data "SFX") under the feet and asks every
// peer to play a step of that kind at the survivor's body. Each peer picks
// the sound itself, never the one it played last, whatever its kind.
class FootstepDetector : public engine::Node {
  HT_OBJECT(FootstepDetector, engine::Node)
 public:
  static constexpr engine::Vector2 FOOT_OFFSET{0, 25};
  static constexpr int OBJECT_SOURCE_ID = 1;
  static constexpr int OBJECT_SCENE_ID = 1;
  // The kinds that make a sound, with their sounds in list order.
  struct Kind {
    const char* name;
    std::vector<const char*> sounds;
  };
  static const std::array<Kind, 3>& sfx_map();
  static const std::vector<const char*>* sounds_of(std::string_view kind);

  explicit FootstepDetector(std::string name = "tile_detect");
  ~FootstepDetector() override;
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;
  void _process(double delta) override;

  // Owner's request to every peer, this one included: a step of that kind.
  void rpc_play_footstep(std::string kind);
  std::string get_tile_sfx_type_under_player();
  void play_step(const std::vector<const char*>& sounds);
  engine::AudioStreamPlayer2D* get_available_player();
  engine::AudioStreamPlayer2D* create_new_player();
  void place_object_at_player_feet();

  // Raised on each peer when it plays a step (the kind, the sound's path).
  engine::Signal<std::string, std::string> footstep_played;

  std::vector<engine::Ref<engine::TileMapLayer>> floor_maps;
  std::vector<engine::Ref<engine::TileMapLayer>> floor_object_layers;
  double update_delay = 1.0;
  double update_timer = 0.0;
  bool debug_prints = false;
  engine::Ref<Player> player;
  engine::Ref<PlayerBody> player_body;
  double step_distance = 0.0;
  double step_trigger = 40.0;
  bool player_died = false;
  int last_step_index = -1;
  std::vector<engine::Ref<engine::AudioStreamPlayer2D>> audio_pool;
  int max_pool_size = 8;
  bool is_authority = false;
  engine::Ref<engine::TileMapLayer> last_stepped_tilemap;
  engine::Vector2i last_stepped_cell{-1, -1};
  engine::Vector2i last_stepped_atlas_coords{-1, -1};
  int last_stepped_alternative = -1;
  std::string last_stepped_sfx_type;

 private:
  void refresh_layers();
  void _on_player_died();
  void _on_player_respawned();
};

}  // namespace game
