/*
 * Turns the JSON layout at DATA_PATH into registered scenes and, later, into the world's node
 * tree. read_layout parses and filters the file; register_content uses the result to register a
 * builder for each chunk map, and populate uses it to place those scenes under a root. The two
 * share no parsed state: each reads the file again, and the content library is what links them.
 * Registration has to come first, since populate instantiates chunks by scene name and passes over
 * those the library gives no node for.
 */
#include "game/world/world_scene.h"

#include <fstream>
#include <regex>
#include <sstream>

#include "engine/core/log.h"
#include "engine/io/content.h"
#include "engine/io/json.h"
#include "engine/tiles/tile_map_layer.h"
#include "engine/tiles/tile_set_loader.h"
#include "game/houses/house_scenes.h"
#include "game/world/chunk.h"
#include "game/world/chunk_map_loader.h"
#include "game/vegetation/vegetation_scenes.h"
#include "game/zombie/zombie_spawn_manager.h"

namespace game {
using namespace engine;

namespace {
bool read_vec2(const Json* j, Vector2& out) {
  if (!j || !j->is_array() || j->size() != 2 || !(*j)[0].is_number() || !(*j)[1].is_number()) return false;
  out = Vector2((*j)[0].get<float>(), (*j)[1].get<float>());
  return out.is_finite();
}
// Strips the ".tmj" ending, so "maps/a.tmj" gives "maps/a". Any other ending gives an empty
// string, which for the menu chunk selects MENU_CHUNK_SCENE in register_content.
std::string scene_of(const std::string& map) {
  return map.ends_with(".tmj") ? map.substr(0, map.size() - 4) : std::string();
}
}  // namespace

// Failure to open or parse returns a Layout without chunks, and both callers take an empty chunk
// list as failure. Bad entries are dropped one by one, so a single malformed chunk doesn't cost
// the rest.
WorldScene::Layout WorldScene::read_layout(ContentLibrary& lib) {
  Layout out;
  std::ifstream in(lib.resolve(DATA_PATH), std::ios::binary);
  if (!in) {
    print_error("[World] no \"{}\" under {}", DATA_PATH, lib.get_root().string());
    return out;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  std::string err;
  auto doc = parse_json(ss.str(), &err);
  if (!doc || !doc->is_object()) {
    print_error("[World] \"{}\": {}", DATA_PATH, err.empty() ? "not an object" : err);
    return out;
  }
  // Names become node names and paths: only the shapes the generator writes.
  static const std::regex key_re("^-?[0-9]+_-?[0-9]+$");
  if (const Json* chunks = json_field(*doc, "chunks"); chunks && chunks->is_array())
    for (const Json& c : *chunks) {
      if (!c.is_object()) continue;
      ChunkEntry e{json_string(c, "name"), json_string(c, "key"), scene_of(json_string(c, "map")), {}};
      // The name must repeat the key: key "-1_2" passes only with name "chunk_-1_2". This ties
      // each node name under "chunks" to its grid key.
      if (!std::regex_match(e.key, key_re) || e.name != "chunk_" + e.key ||
          ContentLibrary::normalize(e.scene).empty() || !read_vec2(json_field(c, "position"), e.position)) {
        print_warning("[World] skipped a malformed chunk entry in \"{}\"", DATA_PATH);
        continue;
      }
      out.chunks.push_back(std::move(e));
    }
  if (const Json* sp = json_field(*doc, "spawn_points"); sp && sp->is_array())
    for (const Json& s : *sp) {
      Vector2 p;
      std::string name = s.is_object() ? json_string(s, "name") : std::string();
      // A slash separates nodes in a path, so a name holding one could not be looked up as a
      // single child.
      if (!name.empty() && name.find('/') == std::string::npos && read_vec2(json_field(s, "position"), p))
        out.spawn_points.emplace_back(name, p);
    }
  if (const Json* f = json_field(*doc, "floor_object_layer"); f && f->is_object()) {
    out.floor_object_tile_set = json_string(*f, "tile_set");
    read_vec2(json_field(*f, "position"), out.floor_object_position);
  }
  if (const Json* m = json_field(*doc, "menu_chunk"); m && m->is_object()) {
    out.menu_chunk_scene = scene_of(json_string(*m, "map"));
    read_vec2(json_field(*m, "position"), out.menu_chunk_position);
  }
  return out;
}

// Returns false when the layout has no chunks; the tile set loader and the house scenes are
// already installed by then.
bool WorldScene::register_content(ContentLibrary& lib) {
  TileSetLoader::install(lib);
  register_house_scenes(lib);
  Layout layout = read_layout(lib);
  if (layout.chunks.empty()) return false;
  auto add = [&](const std::string& scene) {
    // Chunks that share a map register it once, and a scene the library already holds keeps its
    // builder.
    if (scene.empty() || lib.has_scene(scene)) return;
    // The name is captured by value because the builder runs after this call's layout is gone.
    lib.register_scene(scene, [scene]() -> std::unique_ptr<Node> { return ChunkMapLoader::build(scene); });
  };
  for (const ChunkEntry& c : layout.chunks) add(c.scene);
  add(layout.menu_chunk_scene.empty() ? std::string(MENU_CHUNK_SCENE) : layout.menu_chunk_scene);
  if (!lib.has_scene(SCENE_PATH)) lib.register_scene(SCENE_PATH, [&lib] { return build_default(lib); });
  // What the chunks' marked grass cells become while shown.
  VegetationScenes::register_scenes(lib);
  return true;
}

// Both checks come before the first change, so a false return leaves root as it was.
bool WorldScene::populate(Node* root, ContentLibrary& lib) {
  if (!root) return false;
  Layout layout = read_layout(lib);
  if (layout.chunks.empty()) return false;
  auto* chunks = root->create_child<Node2D>("chunks");
  chunks->set_y_sort_enabled(true);
  if (auto* r2 = dynamic_cast<Node2D*>(root)) r2->set_y_sort_enabled(true);
  for (const ChunkEntry& e : layout.chunks) {
    std::unique_ptr<Node> node = lib.instantiate(e.scene);
    if (!node) continue;
    node->set_name(e.name);
    if (auto* n2 = dynamic_cast<Node2D*>(node.get())) n2->set_position(e.position);
    chunks->add_child_node(std::move(node));
  }
  auto* spawns = root->create_child<Node2D>("SpawnPoints");
  for (const auto& [name, pos] : layout.spawn_points) {
    auto* marker = spawns->create_child<Node2D>(name);
    marker->set_position(pos);
    marker->add_to_group("spawn_point");
  }
  auto* objects = root->create_child<TileMapLayer>("floor_object_layer");
  objects->add_to_group("floor_object_layer");
  objects->set_position(layout.floor_object_position);
  // The layer exists and is in its group even when the layout names no tile set.
  if (!layout.floor_object_tile_set.empty())
    objects->set_tile_set(ChunkMapLoader::load_tile_set(lib, layout.floor_object_tile_set));
  // The zombies and chickens, at the origin and the same path on every peer;
  // they sort with the survivors by depth.
  auto* spawner = root->create_child<ZombieSpawnManager>();
  spawner->set_y_sort_enabled(true);
  return true;
}

std::unique_ptr<Node> WorldScene::build_default(ContentLibrary& lib) {
  auto root = std::make_unique<Node2D>("World");
  root->add_to_group("world");
  // The result is not used: without chunks the caller gets a bare "World" node, still in the
  // "world" group.
  populate(root.get(), lib);
  return root;
}

}  // namespace game
