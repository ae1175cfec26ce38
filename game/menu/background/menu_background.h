#pragma once

#include <memory>

#include "engine/canvas/node_2d.h"

namespace engine {
class ContentLibrary;
}

namespace game {

class Chunk;

// "menu/wallpaper/background": the living town behind the main menu's
// carousel: the generated menu chunk far from the match map, its door,
// chicken and zombies, seen through its own camera. While a match root
// exists (the match runs under the main menu, which stays in the tree) the
// town steps out of the tree altogether, so nothing of the match reaches it
// (chunk and chicken groups, blood routing, physics, its camera); it comes
// back when the match root is gone. It steps out too while the multiplayer
// overlay (the lobby screens) is open. A dedicated server builds none of it.
class MenuBackground : public engine::Node2D {
  HT_OBJECT(MenuBackground, engine::Node2D)
 public:
  static constexpr const char* SCENE = "menu/wallpaper/background";
  static constexpr const char* CHUNK_MAP = "map/modular_chunks/chunks/menu_chunk";
  static constexpr engine::Vector2 CHUNK_POSITION{0, 40000};
  static constexpr float CAMERA_ZOOM = 2.0f;

  MenuBackground();
  void _ready() override;
  void _process(double delta) override;

  // The town's root (chunk and camera), in the tree or stepped out.
  engine::Node2D* get_town() const { return town_; }
  Chunk* get_chunk() const { return chunk_; }
  bool is_stepped_out() const { return parked_ != nullptr; }

  static void register_scenes(engine::ContentLibrary& lib);

 private:
  void step_out();
  void step_in();
  engine::Node2D* town_ = nullptr;
  Chunk* chunk_ = nullptr;
  std::unique_ptr<engine::Node> parked_;
};

}  // namespace game
