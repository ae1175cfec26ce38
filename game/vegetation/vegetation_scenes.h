#pragma once

#include <memory>
#include <string_view>

namespace engine {
class ContentLibrary;
class Node;
class Texture;
}  // namespace engine

namespace game {

// The high-quality vegetation: eleven scenes of grass, flowers and trees
// that a shown chunk puts in place of its marked grass cells. Each piece is
// a node at the cell's centre with a "sprite" (the sway material, its base
// where the flat tile's was) and its trigger area; a tree also has its
// "leaf_effect".
struct VegetationScenes {
  enum class Kind { GRASS, TREE };
  struct Entry {
    const char* path;
    Kind kind;
  };
  static constexpr int COUNT = 11;
  // By grass id, as the chunk's table has them.
  static constexpr Entry SCENES[COUNT] = {
      {"map/vegetation/grass/grass_scene/high_green_grass", Kind::GRASS},
      {"map/vegetation/grass/grass_scene/medium_green_grass", Kind::GRASS},
      {"map/vegetation/trees/trees_scene/tree", Kind::TREE},
      {"map/vegetation/trees/trees_scene/tree_2", Kind::TREE},
      {"map/vegetation/trees/trees_scene/tree_3", Kind::TREE},
      {"map/vegetation/grass/sun_flower/sun_flower_1", Kind::GRASS},
      {"map/vegetation/grass/sun_flower/sun_flower_2", Kind::GRASS},
      {"map/vegetation/grass/sun_flower/sun_flower_3", Kind::GRASS},
      {"map/vegetation/grass/grass_scene/medium_yellow_grass", Kind::GRASS},
      {"map/vegetation/grass/grass_scene/high_yellow_grass", Kind::GRASS},
      {"map/vegetation/trees/trees_scene/tree_4", Kind::TREE}};
  // The sway material: the renderer leans the picture about its bottom edge
  // by "skew" degrees.
  static constexpr const char* SHADER = "sway";
  static constexpr const char* LEAF_TEXTURE = "ui/particles/leaf.png";
  // Lit as the flat grass is (light-mask bit 17).
  static constexpr unsigned LIGHT_MASK = 1u << 17;
  // The flat tile's base lies this far below the cell's centre.
  static constexpr float BASE_BELOW_CENTRE = 8.0f;

  // Registers every scene not registered yet.
  static void register_scenes(engine::ContentLibrary& lib);
  // One piece, with its pictures at hand (either may be null).
  static std::unique_ptr<engine::Node> build(std::string_view path, Kind kind,
                                             const std::shared_ptr<engine::Texture>& picture,
                                             const std::shared_ptr<engine::Texture>& leaf);
};

}  // namespace game
