// Tile custom data holds the values the game reads, and references between
// tiles point at tiles that exist.
#include <gtest/gtest.h>

#include <set>
#include <tuple>

#include "tests/content/content_helpers.h"

namespace {

using nlohmann::json;

json tileset(const std::string& name) {
  return content_test::read_json(content_test::content_dir() / ("map/tilesets/" + name + ".tileset.json"));
}

// The pointer refers into set, so the caller must keep that document alive while using it. ax is
// the column and ay the row; null means that the source or the tile is not there.
const json* find_tile(const json& set, int source, int ax, int ay) {
  for (auto& s : set["sources"])
    if (s["id"] == source)
      for (auto& t : s["tiles"])
        if (t["atlas"][0] == ax && t["atlas"][1] == ay) return &t;
  return nullptr;
}

// Compares ids, not positions, since ids such as 1000 are not list indexes.
bool has_alt(const json& tile, int alt) {
  for (auto& a : tile["alternatives"])
    if (a["id"] == alt) return true;
  return false;
}

// Checks only that the named layers are present; a set may declare more. The tile size must equal
// the 32 by 16 of the chunk maps.
TEST(TileSets, DeclareTheirCustomDataLayersByName) {
  struct Case {
    const char* set;
    std::vector<std::string> layers;
  };
  const Case cases[] = {
      {"grass", {"grass_high_quality", "grass_high_quality_id", "flammable", "burned_tile"}},
      {"walls",
       {"blood_R", "blood_L", "light", "invisible_tile", "darkness", "darkness_bool", "flammable",
        "burned_tile"}},
      {"doors", {"door_open", "door_closed"}},
      {"frames", {"broken_window"}},
      {"floor", {"SFX", "flammable", "burned_tile"}},
      {"props", {"flammable", "burned_tile"}},
  };
  for (auto& c : cases) {
    json s = tileset(c.set);
    ASSERT_TRUE(s.is_object()) << c.set;
    EXPECT_EQ(s["tile_size"], json::array({32, 16}));
    std::set<std::string> names;
    for (auto& l : s["custom_data_layers"]) names.insert(l["name"].get<std::string>());
    for (auto& l : c.layers) EXPECT_TRUE(names.count(l)) << c.set << " lacks " << l;
  }
}

TEST(TileSets, DoorsPointAtEachOtherWithTheirAlternative) {
  json s = tileset("doors");
  for (auto& t : s["sources"][0]["tiles"]) {
    for (const char* key : {"door_open", "door_closed"}) {
      auto v = t["custom_data"][key];
      // A door reference is column, row, alternative, always within source 0. Both the tile and
      // that alternative of it must exist.
      ASSERT_EQ(v.size(), 3u);
      const json* target = find_tile(s, 0, v[0], v[1]);
      ASSERT_NE(target, nullptr) << key;
      EXPECT_TRUE(has_alt(*target, v[2])) << key;
    }
    // The mirrored door keeps its own side when it swaps.
    for (auto& a : t["alternatives"]) {
      if (a["id"] == 1000) {
        // The third value is the alternative to switch to, so the mirrored form must lead to a
        // mirrored one.
        EXPECT_EQ(a["custom_data"]["door_open"][2], 1000);
      }
    }
    // A door is closed when its door_closed reference leads back to its own column; an open door
    // points to another.
    bool closed = t["custom_data"]["door_closed"][0] == t["atlas"][0];
    // Missing, null and empty collision all count as none: looking up an absent key here gives
    // null.
    EXPECT_EQ(!t["collision"].is_null() && !t["collision"].empty(), closed)
        << "closed doors collide on layer 8, open ones not";
  }
}

TEST(TileSets, SeeThroughWallsPointAtThemselvesAndHaveThePairs) {
  json s = tileset("walls");
  int house_walls = 0;
  for (auto& t : s["sources"][0]["tiles"]) {
    auto& cd = t["custom_data"];
    EXPECT_FALSE(cd["darkness_bool"].get<bool>());
    // Must come before the lookup, which would add the key to tiles that lack it. Walls without
    // the key are not house walls and are skipped.
    if (!cd.contains("invisible_tile")) continue;
    ++house_walls;
    // This reference is source, column, row, unlike the doors', which leave out the source and end
    // with the alternative.
    EXPECT_EQ(cd["invisible_tile"], json::array({0, t["atlas"][0], t["atlas"][1]}));
    EXPECT_TRUE(has_alt(t, 0));
    EXPECT_TRUE(has_alt(t, 1));
    for (auto& c : t["collision"]) EXPECT_EQ(c["layer"], 8);
  }
  // Guards the loop: if no tile had the key, its checks would be skipped and the test would pass.
  EXPECT_GE(house_walls, 12);
}

TEST(TileSets, WindowsBreakIntoSourceOne) {
  json s = tileset("frames");
  const json* whole = find_tile(s, 0, 0, 0);
  ASSERT_NE(whole, nullptr);
  auto v = (*whole)["custom_data"]["broken_window"];
  ASSERT_EQ(v.size(), 3u);
  // The first two values are a column and row in source 1, while the whole window is in source 0.
  EXPECT_NE(find_tile(s, 1, v[0], v[1]), nullptr);
}

TEST(TileSets, GrassMarkersCoverEveryVegetationId) {
  json s = tileset("grass");
  // Gathered over all sources, so the eleven ids from 0 to 10 may be spread among them.
  std::set<int> ids;
  for (auto& src : s["sources"])
    for (auto& t : src["tiles"])
      if (t["custom_data"]["grass_high_quality"].get<bool>())
        ids.insert(t["custom_data"]["grass_high_quality_id"].get<int>());
  for (int id = 0; id <= 10; ++id) EXPECT_TRUE(ids.count(id)) << id;
}

TEST(TileSets, FloorSoundsAndFireData) {
  json floor = tileset("floor");
  std::set<std::string> sfx;
  int flammable = 0;
  for (auto& t : floor["sources"][0]["tiles"]) {
    sfx.insert(t["custom_data"]["SFX"].get<std::string>());
    if (t["custom_data"]["flammable"].get<bool>()) {
      ++flammable;
      auto b = t["custom_data"]["burned_tile"];
      // burned_tile is source, column, row, and must name a tile of the same set.
      EXPECT_NE(find_tile(floor, b[0], b[1], b[2]), nullptr);
      ASSERT_FALSE(t["collision"].empty());
      EXPECT_EQ(t["collision"][0]["layer"], 9);  // fire touches burnable floors on layer 9
    }
  }
  // Equality works both ways: each floor tile has one of these three sounds, and each sound is
  // used by some tile.
  EXPECT_EQ(sfx, (std::set<std::string>{"grass", "road", "house"}));
  EXPECT_GE(flammable, 1);
  json props = tileset("props");
  for (auto& t : props["sources"][0]["tiles"]) {
    // Burnable props need a burned tile as floors do, but no collision is asked of them here.
    if (!t["custom_data"]["flammable"].get<bool>()) continue;
    {
      auto b = t["custom_data"]["burned_tile"];
      EXPECT_NE(find_tile(props, b[0], b[1], b[2]), nullptr);
    }
  }
}

TEST(TileSets, BloodAtlasesAndTheTrapScene) {
  json bw = tileset("blood_wall");
  // Wall blood is 48 pixels high, three times the tile height, while floor blood fits a single
  // tile.
  EXPECT_EQ(bw["sources"][0]["region_size"], json::array({32, 48}));
  EXPECT_EQ(bw["sources"][0]["columns"], 8);
  EXPECT_EQ(bw["sources"][0]["rows"], 8);
  json bf = tileset("blood_floor");
  EXPECT_EQ(bf["sources"][0]["region_size"], json::array({32, 16}));
  EXPECT_EQ(bf["sources"][0]["rows"], 2);
  json fo = tileset("floor_objects");
  // Stops the test before the second source is indexed. That one holds scenes instead of atlas
  // tiles, and its first scene has id 1, not 0.
  ASSERT_EQ(fo["sources"].size(), 2u);
  EXPECT_EQ(fo["sources"][1]["kind"], "scenes");
  EXPECT_EQ(fo["sources"][1]["scenes"][0]["id"], 1);
  EXPECT_EQ(fo["sources"][1]["scenes"][0]["scene"], "map/placemente/bear_trap/bear_trap");
}

}  // namespace
