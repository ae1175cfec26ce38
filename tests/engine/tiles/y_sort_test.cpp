#include <gtest/gtest.h>

#include "engine/canvas/canvas_frame.h"
#include "engine/canvas/sprite_2d.h"
#include "engine/core/scene_tree.h"
#include "engine/io/image.h"
#include "engine/io/texture.h"
#include "engine/tiles/tile_map_layer.h"
#include "engine/tiles/tile_set.h"
#include "engine/tiles/tile_set_atlas_source.h"

using namespace engine;

namespace {
std::shared_ptr<TileSet> one_tile_set(Vector2i region) {
  auto img = Image::create(region.x, region.y);
  img->fill(Color(1, 1, 1, 1));
  auto set = std::make_shared<TileSet>();
  auto atlas = std::make_unique<TileSetAtlasSource>();
  atlas->set_texture(Texture::from_image(img, "tile.png"));
  atlas->set_texture_region_size(region);
  atlas->create_tile({0, 0});
  set->add_source(std::move(atlas), 0);
  return set;
}
}  // namespace

// A y-sorted world: the floor stays under everything, while a wall layer's
// tall cells, its decal layer and a body nested two y-sorted parents down
// all sort by y together (the body between the wall behind and the wall in
// front of it; the decal over its own wall cell).
TEST(YSort, TallCellsAndNestedBodiesSortTogetherOverTheFloor) {
  SceneTree tree;
  auto* world = tree.get_root()->create_child<Node2D>("world");
  world->set_y_sort_enabled(true);
  auto* chunk = world->create_child<Node2D>("chunk");
  chunk->set_y_sort_enabled(true);
  chunk->set_position({0, 0});
  auto* floor = chunk->create_child<TileMapLayer>("floor");
  floor->set_tile_set(one_tile_set({32, 16}));
  floor->set_z_index(-1);
  auto* walls = chunk->create_child<TileMapLayer>("walls");
  walls->set_tile_set(one_tile_set({32, 64}));
  walls->set_y_sort_enabled(true);
  auto* decals = chunk->create_child<TileMapLayer>("decals");
  decals->set_tile_set(one_tile_set({32, 64}));
  decals->set_y_sort_enabled(true);
  decals->set_y_sort_bias(0.001);
  for (Vector2i c : {Vector2i(0, 0), Vector2i(4, 4)}) {
    floor->set_cell(c, 0, {0, 0});
    walls->set_cell(c, 0, {0, 0});
  }
  decals->set_cell({0, 0}, 0, {0, 0});
  // Cell (0, 0) sorts at y 8, cell (4, 4) at y 72; the body stands at 40.
  auto* players = world->create_child<Node2D>("players");
  players->set_y_sort_enabled(true);
  auto* player = players->create_child<Node2D>("player");
  player->set_y_sort_enabled(true);
  auto* body = player->create_child<Node2D>("body");
  body->set_position({0, 40});
  auto img = Image::create(8, 8);
  img->fill(Color(1, 0, 0, 1));
  body->create_child<Sprite2D>("look")->set_texture(Texture::from_image(img, "body.png"));

  CanvasFrame f = build_canvas_frame(tree);
  std::vector<std::string> order;
  for (const DrawItem& d : f.world) {
    std::string name = d.item->get_name();
    if (auto* l = dynamic_cast<const TileMapLayer*>(d.item); l && l->is_y_sort_enabled()) {
      const DrawCommand& c = f.commands.commands()[d.first];
      name += c.rect.position.y < 0 ? "@0" : "@4";
    }
    order.push_back(name);
  }
  EXPECT_EQ(order, (std::vector<std::string>{"floor", "walls@0", "decals@0", "look", "walls@4"}));
}
