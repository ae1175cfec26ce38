#pragma once

#include <string>
#include <vector>

#include "engine/canvas/node_2d.h"

namespace game {

// A simpler way to stream a map ("map/map_orv", which the match does not
// use): its child chunks are shown whole, processing, while their origin
// lies within `active_distance` of one player node, and hidden with their
// processing off beyond it. The chunks are collected once, when it becomes
// ready; flags are written only when a chunk's state changes.
class DistanceMapRoot : public engine::Node2D {
  HT_OBJECT(DistanceMapRoot, engine::Node2D)
 public:
  static constexpr const char* SCENE_PATH = "map/map_orv";

  DistanceMapRoot();
  static void _bind_members(engine::ClassInfo& info);

  // --- exported ---
  // The player node, relative to this root; empty: none.
  std::string player_path;
  double active_distance = 800.0;

  engine::Node2D* get_player() const { return player_.get(); }
  size_t get_chunk_count() const { return chunks_.size(); }

  void _ready() override;
  void _process(double delta) override;

 private:
  engine::Ref<engine::Node2D> player_;
  std::vector<engine::Ref<engine::Node2D>> chunks_;
};

}  // namespace game
