// The world's chunk maps hold the layers, groups and node names the game looks
// up, the town has what a match needs, and every tile is one its layer's set has.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "tests/content/content_helpers.h"

namespace {

using nlohmann::json;
namespace fs = std::filesystem;

// Compared for equality with a chunk's tile layers, so an extra layer fails just as a missing one
// does. The windows holder is not a tile layer and is checked apart.
const std::set<std::string> LAYERS = {"wall_layer",       "graffiti_layer", "grass_layer",   "frames_layer",
                                      "roof_layer",       "door_layer",     "props_layer",   "floor_layer",
                                      "objects_layer",    "power_light",    "windows_layer", "blood_layer",
                                      "blood_floor_layer"};

// Tiled keeps properties as a list of name and value pairs, so this searches by name. A value that
// is not a string comes back as its JSON text, true as "true", and a property that is not there as
// "", which callers cannot tell from an empty string.
std::string prop(const json& o, const std::string& name) {
  if (!o.contains("properties")) return "";
  for (auto& p : o["properties"])
    if (p["name"] == name) return p["value"].is_string() ? p["value"].get<std::string>() : p["value"].dump();
  return "";
}

json chunk(const std::string& file) {
  return content_test::read_json(content_test::content_dir() / "map/modular_chunks/chunks" / file);
}

// Running totals: count only adds to them, so one World can gather all chunks, and a test that
// wants a single map starts with a new one.
struct World {
  // Containers are keyed by their kind property, fixtures by object type.
  std::map<std::string, int> containers, fixtures;
  int houses = 0, spawn = 0, stoves_lit = 0, windows = 0, lamps_floor = 0;
};

// Declared ahead because count calls it first. The map m is passed down through the recursion only
// so that failure messages can name the chunk.
void count_layers(const json& layers, World& w, const json& m);
void count(const json& m, World& w) { count_layers(m["layers"], w, m); }
void count_layers(const json& layers, World& w, const json& m) {
  for (auto& l : layers) {
    // Groups nest, so their layers are counted by the same function into the same World.
    if (l["type"] == "group") count_layers(l["layers"], w, m);
    std::string name = l["name"];
    // rfind from position 0 matches only at the start, a prefix test. Each layer named this way
    // counts as one house and must have an objects list.
    if (name.rfind("house_", 0) == 0) {
      ++w.houses;
      std::set<std::string> names;
      // Each object becomes a node under the house: a repeated name would
      // be renamed at every load.
      for (auto& o : l["objects"])
        EXPECT_TRUE(names.insert(o["name"].get<std::string>()).second)
            << name << " repeats " << o["name"] << " in " << m["properties"].dump();
      for (const char* n : {"wall_area", "roof_area", "light_area", "door", "bed", "clock"})
        EXPECT_TRUE(names.count(n)) << m["properties"].dump() << " " << name << " lacks " << n;
    }
    // Not an else: a house's object layer is counted as a house above and has its containers and
    // fixtures counted here.
    if (l["type"] == "objectgroup")
      for (auto& o : l["objects"]) {
        std::string t = o["type"];
        if (t == "container") {
          // A container without a kind lands under the empty key, where it still adds to the total
          // but to none of the named kinds.
          ++w.containers[prop(o, "kind")];
        } else {
          ++w.fixtures[t];
        }
        // Works whether the map stores the flag as a boolean or as the text "true", because prop
        // turns both into the same string.
        if (t == "stove" && prop(o, "fogo_habilitado") == "true") ++w.stoves_lit;
        // A search within the text, since the property may name several groups.
        if (prop(o, "groups").find("light_floor") != std::string::npos) ++w.lamps_floor;
      }
  }
}

TEST(Maps, EveryChunkHasTheThirteenLayersAndTheWindowsHolder) {
  World w;
  auto world = content_test::read_json(content_test::content_dir() / "map/modular_chunks/world/world.json");
  ASSERT_TRUE(world.is_object());
  ASSERT_EQ(world["chunks"].size(), 105u);
  for (auto& c : world["chunks"]) {
    std::string key = c["key"];
    // The key is column, underscore, row: "0_-4" splits into 0 and -4, with stoi reading the sign.
    int cx = std::stoi(key.substr(0, key.find('_'))), cy = std::stoi(key.substr(key.find('_') + 1));
    // Isometric placement: 64 tiles times half a tile's 32 by 16 pixels make 1024 and 512. Chunk
    // "0_-4" therefore sits at (4 * 1024, -4 * 512) = (4096, -2048).
    EXPECT_EQ(c["position"], json::array({(cx - cy) * 1024, (cx + cy) * 512})) << key;
    EXPECT_EQ(c["name"], "chunk_" + key);
    json m = content_test::read_json(content_test::content_dir() / c["map"].get<std::string>());
    ASSERT_TRUE(m.is_object()) << key;
    EXPECT_EQ(m["orientation"], "isometric");
    EXPECT_EQ(m["width"], 64);
    EXPECT_EQ(m["tilewidth"], 32);
    EXPECT_EQ(m["tileheight"], 16);
    // The loop below reads the layers inside this first group, so the test stops if another layer
    // has taken its place.
    ASSERT_EQ(m["layers"][0]["name"], "tilemaps");
    std::set<std::string> names;
    bool windows = false;
    for (auto& l : m["layers"][0]["layers"]) {
      if (l["type"] == "tilelayer") {
        names.insert(l["name"].get<std::string>());
        // layer_gids can unpack zlib data only.
        EXPECT_EQ(l["compression"], "zlib");
      }
      if (l["name"] == "windows") windows = true;
      if (l["name"] == "wall_layer") {
        EXPECT_EQ(prop(l, "node_groups"), "wall");
        EXPECT_EQ(prop(l, "script"), "map/chunk/tile_register");
      }
      if (l["name"] == "floor_layer") {
        EXPECT_EQ(prop(l, "node_groups"), "tilemap_floor");
      }
    }
    // The town's two-floor house carries its upper storey in three more.
    const std::set<std::string> upper{"walls2", "floor2", "roof2"};
    bool two_floors = key == "0_-4";
    for (const std::string& u : upper) {
      EXPECT_EQ(names.count(u), two_floors ? 1u : 0u) << key << " " << u;
      // Taken out once checked, so that the comparison with LAYERS holds for the two-floor chunk
      // as well.
      names.erase(u);
    }
    EXPECT_EQ(names, LAYERS) << key;
    EXPECT_TRUE(windows) << key;
    count(m, w);
  }
  EXPECT_EQ(world["spawn_points"].size(), 8u);
  EXPECT_GE(w.houses, 50);
  for (const char* k : {"fridge", "cupboard", "wardrobe", "med_cabinet", "toolbox", "gun_locker", "crate"})
    EXPECT_GT(w.containers[k], 0) << k;
  // The lookups above may have added kinds with a count of zero, which leave this sum unchanged.
  int all = 0;
  for (auto& [k, n] : w.containers) all += n;
  EXPECT_GE(all, 150);
  EXPECT_GE(w.fixtures["stove"], 40);
  EXPECT_EQ(w.stoves_lit, 1) << "only the farm grill burns";
  EXPECT_GT(w.fixtures["alarm"], 0);
  EXPECT_GT(w.fixtures["fly"], 0);
  EXPECT_GT(w.fixtures["break_window"], 100);
  EXPECT_GE(w.lamps_floor, 6 * 21);
}

// GID ranges per tileset, read back from the Tiled tilesets the map names.
struct Gid {
  // A set covers first up to first + count - 1: with first 101 and count 64, GIDs 101 to 164.
  int first;
  int count;
  // Carries the map/tilesets/ prefix so that it can be compared directly with a layer's tile_set
  // property.
  std::string set;
};
// firstgid comes from the map, the tile count from the tileset file, whose source path is taken
// relative to the map's folder.
std::vector<Gid> gids(const json& m, const fs::path& map_dir) {
  std::vector<Gid> g;
  for (auto& t : m["tilesets"]) {
    json ts = content_test::read_json(map_dir / t["source"].get<std::string>());
    EXPECT_TRUE(ts.is_object()) << t["source"];
    g.push_back(
        {t["firstgid"].get<int>(), ts["tilecount"].get<int>(), "map/tilesets/" + prop(ts, "ht_tileset")});
  }
  return g;
}

TEST(Maps, TilesBelongToTheirLayersTileSet) {
  fs::path dir = content_test::content_dir() / "map/modular_chunks/chunks";
  for (const char* file : {"chunk_0_0.tmj", "chunk_0_-2.tmj", "chunk_-10_-2.tmj", "menu_chunk.tmj"}) {
    json m = chunk(file);
    ASSERT_TRUE(m.is_object()) << file;
    auto table = gids(m, dir);
    size_t cells = size_t(m["width"].get<int>() * m["height"].get<int>());
    int placed = 0;
    for (auto& l : m["layers"][0]["layers"]) {
      if (l["type"] != "tilelayer") continue;
      auto data = content_test::layer_gids(l["data"].get<std::string>(), cells);
      // layer_gids returns nothing when the data cannot be unpacked, and the size shows it.
      ASSERT_EQ(data.size(), cells) << file << " " << l["name"];
      for (uint32_t g : data) {
        // Clears the top three bits, where Tiled keeps its flip flags: 0x80000005 is tile 5,
        // flipped.
        g &= 0x1FFFFFFFu;
        // GID 0 is an empty cell.
        if (!g) continue;
        ++placed;
        // Stays false for a GID outside all ranges, so an unknown tile fails like one from the
        // wrong set.
        bool ok = false;
        for (auto& r : table)
          if (int(g) >= r.first && int(g) < r.first + r.count) ok = r.set == prop(l, "tile_set");
        ASSERT_TRUE(ok) << file << " " << l["name"] << " gid " << g;
      }
    }
    // More tiles than one full layer holds, so nearly empty maps do not pass.
    EXPECT_GT(placed, int(cells)) << file;
  }
}

TEST(Maps, FarmGrillMenuChunkAndSpawnPoints) {
  json farm = chunk("chunk_0_-2.tmj");
  World w;
  count(farm, w);
  EXPECT_EQ(w.stoves_lit, 1);
  json menu = chunk("menu_chunk.tmj");
  ASSERT_TRUE(menu.is_object());
  std::map<std::string, int> scenes;
  for (auto& l : menu["layers"])
    if (l["type"] == "objectgroup")
      for (auto& o : l["objects"]) ++scenes[prop(o, "scene")];
  EXPECT_EQ(scenes["menu/wallpaper/menu_door/menu_door"], 1);
  EXPECT_EQ(scenes["menu/wallpaper/menu_chicken/main_menu_chicken"], 1);
  EXPECT_EQ(scenes["menu/wallpaper/menu_zombie/menu_zombie"], 4);
  auto world = content_test::read_json(content_test::content_dir() / "map/modular_chunks/world/world.json");
  // Far from the playable chunks, whose positions reach y 512 at most, at chunk 1_0.
  EXPECT_EQ(world["menu_chunk"]["position"], json::array({0, 40000}));
  for (auto& s : world["spawn_points"]) {
    double x = s["position"][0], y = s["position"][1];
    // Undoes the chunk placement formula: (1024, 512) gives gx = (1024 + 1024) / 2 = 1024 and gy =
    // 0, which is chunk 1_0.
    double gx = (x + 2 * y) / 2, gy = (2 * y - x) / 2;
    // floor, not a plain cast: gx of -10 belongs to column -1, while a cast would give 0.
    int cx = int(std::floor(gx / 1024)), cy = int(std::floor(gy / 1024));
    EXPECT_TRUE(cy == 0 && (cx == 0 || cx == 1)) << s.dump();
  }
}

TEST(Maps, MenuGrassUsesIdsZeroToFourOnly) {
  json menu = chunk("menu_chunk.tmj");
  fs::path dir = content_test::content_dir() / "map/modular_chunks/chunks";
  json grass = content_test::read_json(content_test::content_dir() / "map/tilesets/grass.tileset.json");
  // A local id counts tiles row by row: atlas [3, 2] in a sheet of 8 columns is 2 * 8 + 3 = 19.
  std::map<std::pair<int, int>, int> id_of;  // (source, local id) -> vegetation id
  for (auto& s : grass["sources"])
    for (auto& t : s["tiles"])
      if (t["custom_data"]["grass_high_quality"].get<bool>())
        id_of[{s["id"].get<int>(), t["atlas"][1].get<int>() * s["columns"].get<int>() +
                                       t["atlas"][0].get<int>()}] = t["custom_data"]["grass_high_quality_id"];
  // The file name ties a Tiled tileset to its source number, which the GIDs alone do not tell.
  std::map<int, int> first_by_source;
  for (auto& t : menu["tilesets"]) {
    std::string src = t["source"];
    if (src.find("/grass_0.tsj") != std::string::npos) first_by_source[0] = t["firstgid"];
    if (src.find("/grass_1.tsj") != std::string::npos) first_by_source[1] = t["firstgid"];
  }
  int markers = 0;
  for (auto& l : menu["layers"][0]["layers"])
    if (l["name"] == "grass_layer")
      for (uint32_t g : content_test::layer_gids(l["data"].get<std::string>(), 48 * 48))
        for (auto& [src, first] : first_by_source) {
          // Each GID is tried against both sources. For the wrong one the difference is negative
          // or beyond its tiles, and the lookup finds nothing.
          auto it = id_of.find({src, int(g) - first});
          if (it == id_of.end()) continue;
          ++markers;
          EXPECT_LE(it->second, 4);
        }
  // Without a marker the limit above is never tested, as when the grass layer is missing or does
  // not unpack.
  EXPECT_GT(markers, 0);
}

}  // namespace
