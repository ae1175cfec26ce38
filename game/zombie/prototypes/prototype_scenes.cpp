// The zombie prototypes' playgrounds.
#include "game/zombie/prototypes/prototype_scenes.h"

#include <memory>

#include "engine/canvas/draw_list.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/tiles/tile_map_layer.h"
#include "engine/tiles/tile_set.h"
#include "engine/tiles/tile_set_atlas_source.h"
#include "game/zombie/prototypes/chunk_zombie_spawner.h"
#include "game/zombie/prototypes/global_navigation.h"
#include "game/zombie/prototypes/pallet_zombie.h"
#include "game/zombie/prototypes/prototype_walker.h"
#include "game/zombie/prototypes/proximity_spawner.h"
#include "game/zombie/zombie.h"

namespace game {
using namespace engine;

// The spawners' playground: a ground grid to see the walk by, and the
// zombies shown at once (in a match the survivor's sight fades them in).
class ZombiePlayground : public Node2D {
  HT_OBJECT(ZombiePlayground, Node2D)
 public:
  static constexpr float GRID = 128, REACH = 4096;
  explicit ZombiePlayground(std::string name) : Node2D(std::move(name)) {}
  // Looks at two levels because the spawners place their zombies differently: the proximity
  // spawner adds them to its own parent, which is this node, while the chunk spawner is given the
  // "zombies" container. It runs every frame, so zombies that spawn later, or fade again, are
  // caught too.
  void _process(double) override {
    for (Node* c : get_children()) {
      reveal(c);
      if (c->get_name() == "zombies")
        for (Node* z : c->get_children()) reveal(z);
    }
  }
  void _draw(DrawList& list) const override {
    const Color line(0.16f, 0.18f, 0.16f, 1.0f);
    // Both ends lie on the grid: 8192 / 128 is 64 steps, so 65 lines run each way and the last
    // falls exactly on REACH.
    for (float v = -REACH; v <= REACH; v += GRID) {
      list.add_line(Vector2(v, -REACH), Vector2(v, REACH), line);
      list.add_line(Vector2(-REACH, v), Vector2(REACH, v), line);
    }
  }

 private:
  // Raises only the alpha and keeps the tint. Children that are no Zombie, such as the walker or
  // the spawner, are passed over.
  static void reveal(Node* n) {
    auto* z = dynamic_cast<Zombie*>(n);
    if (!z) return;
    const Color m = z->get_modulate();
    if (m.a < 1) z->set_modulate(Color(m.r, m.g, m.b, 1));
  }
};

// The navigation playground's view and steering: the blocked cells, the
// shared path, and the marker walking it.
class NavigationPlayground : public Node2D {
  HT_OBJECT(NavigationPlayground, Node2D)
 public:
  static constexpr double MARKER_SPEED = 70.0;
  NavigationPlayground() : Node2D("global_navigation") {}
  void _process(double delta) override {
    auto* nav = get_node<GlobalNavigation>("GlobalNavigation");
    auto* marker = get_node<PathMarker>("marker");
    if (!nav || !marker) return;
    const Vector2 at = marker->get_global_position();
    // Without a path this is the marker's own position, so the distance is 0 and the marker stays
    // put.
    const Vector2 to = nav->get_next_position(Ref<Node2D>(marker));
    const double d = at.distance_to(to);
    const double step = MARKER_SPEED * delta;
    // Snapping to the target within one step prevents overshoot and also keeps `step / d` from
    // dividing by zero. With a delta of 0.1 the step is 7, so a target 20 away is approached by 7
    // / 20 = 0.35 of the way.
    marker->set_global_position(d <= step ? to : at + (to - at) * float(step / d));
  }
  void _draw(DrawList& list) const override {
    auto* floor = get_node<TileMapLayer>("floor");
    if (floor) {
      const CellRect r = floor->get_used_rect();
      // The floor's outline, then the cells it lacks (the wall).
      const Vector2i last = r.position + r.size - Vector2i(1, 1);
      // Each corner of the outline is the outer tip of a corner cell's diamond, 16 wide and 8 high
      // from its centre. `last` is inclusive, hence the minus one: a used rect of 30 by 30 from
      // (0, 0) ends at (29, 29).
      list.add_polygon({floor->map_to_local(r.position) + Vector2(0, -8),
                        floor->map_to_local({last.x, r.position.y}) + Vector2(16, 0),
                        floor->map_to_local(last) + Vector2(0, 8),
                        floor->map_to_local({r.position.x, last.y}) + Vector2(-16, 0)},
                       Color(0.12f, 0.16f, 0.12f, 1.0f));
      for (int j = r.position.y; j < r.position.y + r.size.y; ++j)
        for (int i = r.position.x; i < r.position.x + r.size.x; ++i) {
          if (floor->has_cell({i, j})) continue;
          const Vector2 c = floor->map_to_local({i, j});
          list.add_polygon({c + Vector2(0, -8), c + Vector2(16, 0), c + Vector2(0, 8), c + Vector2(-16, 0)},
                           Color(0.35f, 0.3f, 0.25f, 1.0f));
        }
    }
    // A valid path has at least two points, so there is a segment to draw.
    if (auto* nav = get_node<GlobalNavigation>("GlobalNavigation"); nav && nav->is_path_valid())
      list.add_polyline(nav->global_path, Color(1.0f, 0.85f, 0.2f, 1.0f), 2.0f);
  }
};

namespace {

std::unique_ptr<Node> build_proximity_playground() {
  // The spawner adds its zombies to its parent, so they become direct children of this root, where
  // _process() reveals them. The walk is 1000 units round, 20 seconds a lap at a pace of 50.
  auto root = std::make_unique<ZombiePlayground>("spawn_zombie");
  // The survivor walks a square round the spawner's origin.
  root->add_child(std::make_unique<PrototypeWalker>(
      std::vector<Vector2>{{-150, -100}, {150, -100}, {150, 100}, {-150, 100}}, 50.0));
  auto* spawner = root->create_child<ProximitySpawner>();
  spawner->set_name("ProximitySpawner");
  spawner->show_debug = true;
  return root;
}

std::unique_ptr<Node> build_chunk_playground() {
  auto root = std::make_unique<ZombiePlayground>("chunk_spawner");
  // The name matters: ZombiePlayground::_process() looks for a child called "zombies" to reveal
  // what is in it.
  auto* zombies = root->create_child<Node2D>("zombies");
  auto* spawner = root->create_child<ChunkZombieSpawner>();
  spawner->set_name("ChunkSpawner");
  spawner->set_zombie_container(zombies);
  // From the middle of chunk (1, 1) across the next ones and back: the
  // window moves (a start in chunk (0, 0) would give none).
  root->add_child(std::make_unique<PrototypeWalker>(std::vector<Vector2>{{0, 1536}, {2048, 1536}}, 150.0));
  return root;
}

std::shared_ptr<TileSet> floor_tiles() {
  auto set = std::make_shared<TileSet>();
  set->add_navigation_layer();
  auto atlas = std::make_unique<TileSetAtlasSource>();
  atlas->create_tile({0, 0});
  // The polygon goes on layer 0, the one added above, and is the same 32 by 16 diamond that
  // _draw() paints for a cell. The atlas is then added as source 0, the id and tile that
  // set_cell() names below.
  atlas->get_tile_data({0, 0}, 0)->set_navigation_polygon(0, {{{0, -8}, {16, 0}, {0, 8}, {-16, 0}}});
  set->add_source(std::move(atlas), 0);
  return set;
}

std::unique_ptr<Node> build_navigation_playground() {
  auto root = std::make_unique<NavigationPlayground>();
  // NavigationPlayground finds this node and the marker by the names "floor" and "marker"; under
  // another name the floor would not be drawn or the marker not moved.
  auto* floor = root->create_child<TileMapLayer>("floor");
  floor->set_tile_set(floor_tiles());
  floor->add_to_group("navigation");
  // A 30 by 30 floor with a wall across it, open at one end.
  for (int j = 0; j < 30; ++j)
    for (int i = 0; i < 30; ++i)
      if (!(i == 15 && j < 24)) floor->set_cell({i, j}, 0, {0, 0});
  // West and east lie on either side of the wall, which fills column 15 in rows 0 to 23. The way
  // round is through rows 24 to 29.
  const Vector2 west = floor->map_to_local({5, 5}), east = floor->map_to_local({25, 5});
  root->add_child(std::make_unique<PrototypeWalker>(
      std::vector<Vector2>{west, floor->map_to_local({5, 27}), east, floor->map_to_local({25, 27})}, 45.0));
  auto* nav = root->create_child<GlobalNavigation>();
  nav->floor_tilemap_layer = floor;
  auto* marker = root->create_child<PathMarker>("marker");
  // Starts east of the wall while the walker starts west of it, so the first path already has to
  // go round.
  marker->set_position(floor->map_to_local({20, 10}));
  // The shared path starts from the centre of the registered group; with the marker alone in it,
  // that is the marker's own position.
  nav->register_zombie(marker);
  return root;
}

}  // namespace

void register_zombie_prototype_scenes() {
  ContentLibrary& lib = content();
  PalletZombie::register_scene();
  // The builders are passed as functions and not called here. Each returns a complete tree that
  // the caller owns.
  lib.register_scene(ProximitySpawner::SCENE, build_proximity_playground);
  lib.register_scene(ChunkZombieSpawner::SCENE, build_chunk_playground);
  lib.register_scene(GlobalNavigation::SCENE, build_navigation_playground);
}

}  // namespace game
