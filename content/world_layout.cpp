// The match's world: 105 chunks from x -19..1 and y -4..0 (town, farm, hunter
// woods, forest highway, ruins), the world file that places them, and the
// menu's background chunk.
#include <cstdlib>
#include <cstring>

#include "content/generators.h"
#include "content/house_builder.h"

namespace content {

namespace {

// Builds each chunk of the match's world and writes it as a tile map, then writes two index files
// that place the chunks and total their contents. A chunk's coordinates pick its zone, and the
// zone's function lays roads or tracks over the base ground, then houses, then plants and loose
// objects, with later steps reading the tiles of earlier ones to find open cells. Random choices
// come from hashes of coordinates or from a generator seeded with them. A World carries the house
// serial and the totals from chunk to chunk. The menu chunk and a shared test chunk are kept out
// of those totals.
enum class Zone { TOWN, FARM, WOODS, HIGHWAY, RUINS };

// The tests run from special to general, and their order matters: the farm is cut out of columns
// that would otherwise be town. Chunk (0, -2) is farm, while (0, -4) and (0, 0) fail the cy test
// and fall through to town.
Zone zone_of(int cx, int cy) {
  if (cx >= -1 && cy <= -1 && cy >= -3) return Zone::FARM;
  if (cx >= -4) return Zone::TOWN;
  if (cx == -5) return Zone::WOODS;
  if (cx >= -14) return Zone::HIGHWAY;
  return Zone::RUINS;
}
const char* zone_name(Zone z) {
  switch (z) {
    case Zone::TOWN:
      return "town";
    case Zone::FARM:
      return "farm";
    case Zone::WOODS:
      return "hunter_woods";
    case Zone::HIGHWAY:
      return "forest_highway";
    default:
      return "ruins";
  }
}

constexpr int MIN_X = -19, MAX_X = 1, MIN_Y = -4, MAX_Y = 0;

// Running state for one pass over the chunks. The serial and the stats only grow, so a separate
// pass needs its own World or it would change the match's totals.
struct World {
  HouseStats stats;
  int serial = 0;
  Json spawn_points = Json::array();
};

void ground(ChunkMap& m, int cx, int cy, Zone z) {
  for (int j = 0; j < m.height; ++j)
    for (int i = 0; i < m.width; ++i) {
      // The hash takes the cell's position in the whole world, so the pattern runs on across chunk
      // edges: the last column of chunk 0 is 63 and the first of chunk 1 is 64. The result doesn't
      // depend on which chunk is built first.
      double n = hash_real(cx * 64 + i, cy * 64 + j, 5);
      TileRef t = tiles::grass(int(n * 8));
      if (z == Zone::RUINS && n < 0.25) t = tiles::dirt(int(n * 16));
      m.set(FLOOR_L, i, j, t);
      // Uses the same n as the floor tile, so in the ruins a tuft, which needs n above 0.82, can't
      // land on a dirt cell, which needs n below 0.25.
      if (n > 0.82) m.set(GRASS_L, i, j, tiles::tuft(int(n * 40)));
    }
}

// A road along i (east-west on the map's x axis) over rows [j0, j0 + 8).
void road_i(ChunkMap& m, int j0, bool sidewalks) {
  for (int i = 0; i < m.width; ++i)
    for (int j = j0; j < j0 + 8; ++j) {
      TileRef t = tiles::asphalt(i * 7 + j);
      // The two outer rows are the edge. With j0 = 28 the road covers rows 28 to 35, with lane
      // dashes on row 31, two cells on and two off.
      if (j == j0 || j == j0 + 7)
        t = sidewalks ? tiles::sidewalk(i) : tiles::dirt(i);
      else if (j == j0 + 3 && i % 4 < 2)
        t = tiles::lane_i();
      m.set(FLOOR_L, i, j, t);
      // Clears the tufts that ground scattered here, which would otherwise show on the road.
      m.set(GRASS_L, i, j, TileRef{});
    }
}
// The crossing road, running along j. Call it after road_i, because it reads the floor to find
// where the two meet. The default j range fits a chunk of 64 rows; a smaller map must pass its own
// end.
void road_j(ChunkMap& m, int i0, bool sidewalks, int j_from = 0, int j_to = 64) {
  for (int j = j_from; j < j_to; ++j)
    for (int i = i0; i < i0 + 8; ++i) {
      TileRef cur = m.get(FLOOR_L, i, j);
      // Atlas row 0 of the floor set marks a cell as road already. There the edge columns become
      // asphalt instead of sidewalk and the dashes are left out, so the crossing stays open.
      bool on_road_i = cur.set == TileSetId::FLOOR && cur.ay == 0;
      TileRef t = tiles::asphalt(i * 5 + j);
      if (i == i0 || i == i0 + 7)
        t = on_road_i ? tiles::asphalt(i + j) : (sidewalks ? tiles::sidewalk(j) : tiles::dirt(j));
      else if (i == i0 + 3 && j % 4 < 2 && !on_road_i)
        t = tiles::lane_j();
      m.set(FLOOR_L, i, j, t);
      m.set(GRASS_L, i, j, TileRef{});
    }
}

// Open means nothing on the five blocking layers and a natural floor. The grass layer isn't
// checked, so a cell with a tuft or plant still counts as free; callers that mind test that layer
// themselves.
bool free_cell(const ChunkMap& m, int i, int j) {
  for (int l : {WALL_L, PROPS_L, OBJECTS_L, DOOR_L, POWER_L})
    if (!m.get(l, i, j).empty()) return false;
  TileRef f = m.get(FLOOR_L, i, j);
  return f.set == TileSetId::FLOOR && f.ay == 1 && f.ax >= 2 && f.ax <= 6;  // grass, dirt or field
}

// Vegetation markers: `ids` picked by weight where the ground is open.
void vegetation(ChunkMap& m, int cx, int cy, double density, const std::vector<int>& ids, int x0 = 0,
                int y0 = 0, int x1 = 64, int y1 = 64) {
  // The x and y limits are half-open. Run this after roads and houses are in place, since it
  // avoids them only by looking at the tiles already set.
  for (int j = y0; j < y1; ++j)
    for (int i = x0; i < x1; ++i) {
      double n = hash_real(cx * 64 + i, cy * 64 + j, 9);
      if (n >= density || !free_cell(m, i, j)) continue;
      // Keep trees apart so their canopies do not pile up.
      int id = ids[size_t(hash_ints(cx * 64 + i, cy * 64 + j, 10) % ids.size())];
      // These ids are the trees. They survive only where i and j are both even, a quarter of the
      // cells, and a rejected tree isn't replaced by another plant, so lists rich in trees grow
      // thinner than density suggests.
      bool tree = id == 2 || id == 3 || id == 4 || id == 10;
      if (tree && (i % 2 || j % 2)) continue;
      m.set(GRASS_L, i, j, tiles::vegetation_marker(id));
    }
}

// A lamp is two things that must share a cell: the tile that is seen and a light object carrying
// the light's settings. k goes into the object's name, so callers number the lamps within a chunk.
void street_lamp(ChunkMap& m, int i, int j, int k) {
  m.set(POWER_L, i, j, tiles::street_lamp());
  MapObject o = point_object("street_lamp" + std::to_string(k), "light", i, j);
  o.properties = Json{{"groups", "light_floor,light"},
                      {"light_mask_bits", "0,17,19"},
                      {"color", "#ffe2a0"},
                      {"energy", 1.1},
                      {"range", 220},
                      {"height", 61},
                      {"head_x", 15}};
  m.objects("objects").objects.push_back(o);
}

// The serial runs on across chunks through World, while n restarts in each chunk and is raised
// before use, so a chunk's first house is number 1.
void add_house(World& w, ChunkMap& m, HouseSpec s, int& n, Rng& r) {
  s.serial = w.serial++;
  build_house(m, s, ++n, r, w.stats);
}

void town_chunk(World& w, ChunkMap& m, int cx, int cy, Rng& r) {
  road_i(m, 28, true);
  road_j(m, 28, true);
  int k = 0;
  // Lamps stand on the road's two edge rows, 28 and 35, with the southern ones shifted four
  // columns: 8 and 12, 20 and 24, 46 and 50.
  for (int i : {8, 20, 46}) street_lamp(m, i, 28, ++k), street_lamp(m, i + 4, 35, ++k);
  // Two of the four blocks get a house; the others are yards and gardens.
  int skip = int(hash_ints(cx, cy, 1) % 4);
  int n = 0;
  const int bx[4] = {2, 38, 2, 38}, by[4] = {2, 2, 38, 38};
  for (int q = 0, built = 0; q < 4; ++q) {
    // Blocks 0 and 1 lie north of the road, 2 and 3 south. Leaving out skip and the block two
    // further on drops a whole west or east pair: skip = 1 leaves out 1 and 3, so houses go to 0
    // and 2, one on each side of the road.
    if (built == 2 || q == skip || (q == (skip + 2) % 4)) {
      vegetation(m, cx, cy, 0.12, {0, 1, 5, 6, 7, 8, 9, 2, 3, 10}, bx[q], by[q], bx[q] + 24, by[q] + 24);
      continue;
    }
    // The generator is shared by the whole chunk, so adding, removing or reordering a draw changes
    // the houses that follow in this chunk. Other chunks have their own seed.
    int hw = 10 + r.irange(0, 4), hh = 9 + r.irange(0, 3);
    bool north_road = q >= 2;  // the road runs north of the southern blocks
    // Centres the house across its 24-cell block and pushes it toward the road. A 10 by 9 house in
    // block 0 gets x0 = 2 + 7 = 9 and y0 = 2 + 24 - 9 - 3 = 14, three cells short of the block's
    // southern end.
    int x0 = bx[q] + (24 - hw) / 2, y0 = north_road ? by[q] + 3 : by[q] + 24 - hh - 3;
    HouseSpec s{x0, y0, hw, hh, HouseKind::HOUSE, r.irange(0, 1), r.irange(0, 1), north_road};
    add_house(w, m, s, n, r);
    // The town's one two-floor house.
    if (cx == 0 && cy == -4 && built == 0) add_upper_storey(m, s);
    // Front fence with a gate toward the road, a mailbox and a trash can.
    int fy0 = y0 - 2, fy1 = y0 + hh + 2;
    // Puts the gate toward the eastern end of the front. With x0 = 9 and hw = 10 it starts at 9 +
    // 7 - 1 = 15, and the mailbox goes one cell west of it.
    int gate = x0 + hw * 3 / 4 - 1;
    fence_rect(m, x0 - 2, fy0, x0 + hw + 2, fy1, gate, gate + 3, north_road);
    int my = north_road ? fy0 - 1 : fy1;
    m.set(OBJECTS_L, gate - 1, my, tiles::object(tiles::MAILBOX));
    m.set(OBJECTS_L, x0 + hw + 1, north_road ? fy0 + 1 : fy1 - 1, tiles::object(tiles::TRASH_CAN));
    if (hash_real(cx, cy, q) < 0.5)
      m.set(GRAFFITI_L, x0 + 1, y0, tiles::graffiti(int(hash_ints(cx, cy, q) % 6), false));
    // The garden is planted after the house and fence so that it grows around them. None of these
    // ids is a tree, which keeps trees out of the small yard.
    vegetation(m, cx, cy, 0.05, {0, 1, 5, 6, 7}, x0 - 1, fy0 + 1, x0 + hw + 2, fy1);
    ++built;
  }
  // Wrecked cars along the curbs.
  if (hash_real(cx, cy, 3) < 0.6)
    m.set(OBJECTS_L, 10 + int(hash_ints(cx, cy, 4) % 12), 29, tiles::object(tiles::CAR_RED));
  if (hash_real(cx, cy, 5) < 0.5)
    m.set(OBJECTS_L, 34, 44 + int(hash_ints(cx, cy, 6) % 12), tiles::object(tiles::CAR_BLUE));
  m.set(OBJECTS_L, 27, 26, tiles::object(tiles::DUMPSTER));
  m.set(OBJECTS_L, 37, 37, tiles::object(tiles::BARREL));
}

void farm_chunk(World& w, ChunkMap& m, int cx, int cy, Rng& r) {
  // Ploughed fields in two blocks, a dirt track between them.
  for (int j = 0; j < 64; ++j)
    for (int i = 0; i < 64; ++i) {
      bool track = j >= 30 && j < 34;
      // The gap between the two field blocks, columns 28 to 35, stays unploughed. Only chunks with
      // an even cx + cy have fields, like a chessboard; comparing with 0 also works for negative
      // sums, where % can give -1.
      bool fieldb =
          !track && ((i >= 4 && i < 28) || (i >= 36 && i < 60)) && (j >= 4 && j < 60) && (cx + cy) % 2 == 0;
      if (track)
        m.set(FLOOR_L, i, j, tiles::dirt(i + j));
      else if (fieldb)
        m.set(FLOOR_L, i, j, tiles::field());
      if (track || fieldb) m.set(GRASS_L, i, j, TileRef{});
    }
  int n = 0;
  // One chunk holds the whole farmyard. Its sum is even, so the buildings, hay and dirt are laid
  // over ploughed fields and must come after them.
  if (cx == 0 && cy == -2) {
    add_house(w, m, HouseSpec{6, 8, 12, 10, HouseKind::FARMHOUSE, 0, 0, false}, n, r);
    add_house(w, m, HouseSpec{38, 8, 14, 12, HouseKind::BARN, tiles::PLANKS, 1, false}, n, r);
    // The farm grill: the only fire in the match, beside twelve hay cells.
    for (int j = 46; j < 49; ++j)
      for (int i = 44; i < 48; ++i) m.set(FLOOR_L, i, j, tiles::hay()), m.set(GRASS_L, i, j, TileRef{});
    // A dirt patch five cells wide and seven high, with the grill's cell (40, 47) at its centre.
    for (int j = 44; j < 51; ++j)
      for (int i = 38; i < 43; ++i) m.set(FLOOR_L, i, j, tiles::dirt(i + j)), m.set(GRASS_L, i, j, TileRef{});
    MapObject grill = point_object("grill", "stove", 40, 47);
    grill.properties =
        Json{{"scene", "map/stove/stove"}, {"fogo_habilitado", true}, {"cell", Json::array({40, 47})}};
    m.objects("objects").objects.push_back(grill);
    // Counted by hand because the grill is placed directly and not by build_house. The crate below
    // is counted the same way.
    w.stats.stoves++;
  } else {
    vegetation(m, cx, cy, 0.03, {1, 8, 9, 5, 2});
    if (hash_real(cx, cy, 8) < 0.6) {
      // Cell (32, 40) lies between the two field blocks and south of the track.
      MapObject crate = point_object("crate", "container", 32, 40);
      crate.properties =
          Json{{"scene", "map/loot/containers/crate"}, {"kind", "crate"}, {"cell", Json::array({32, 40})}};
      m.objects("objects").objects.push_back(crate);
      w.stats.containers++;
    }
  }
  for (int i = 2; i < 62; i += 3) m.set(OBJECTS_L, i, 1, TileRef{});
  fence_rect(m, 2, 2, 62, 62, 28, 36, true);
  // Cuts openings in the west and east sides for the track, rows 30 to 33 plus a cell on either
  // side. The next loop opens the south. Both have to follow fence_rect, which would close them
  // again.
  for (int j = 29; j < 35; ++j) m.set(WALL_L, 2, j, TileRef{}), m.set(WALL_L, 62, j, TileRef{});
  for (int i = 28; i < 36; ++i) m.set(WALL_L, i, 62, TileRef{});
}

void woods_chunk(World& w, ChunkMap& m, int cx, int cy, Rng& r) {
  // The path is four cells wide and steps sideways by one every 16 rows: columns 30 to 33 for rows
  // 0 to 15, 31 to 34 for rows 16 to 31, then back.
  for (int j = 0; j < 64; ++j)
    for (int i = 30; i < 34; ++i)
      m.set(FLOOR_L, i + (j / 16) % 2, j, tiles::dirt(i + j)), m.set(GRASS_L, i + (j / 16) % 2, j, TileRef{});
  int n = 0;
  if (cy == -2 || cy == -3)
    add_house(w, m, HouseSpec{14, 20, 8, 7, HouseKind::CABIN, tiles::PLANKS, 1, false}, n, r);
  // Repeating an id raises its chance: 3 appears twice among eight entries, so it is picked about
  // a quarter of the time before the tree spacing rule applies.
  vegetation(m, cx, cy, 0.2, {2, 3, 3, 4, 10, 0, 1, 9});
  // Up to six stumps and logs. Each k has its own hash salts, and coordinates run from 2 to 61,
  // clear of the chunk's edge. A taken cell is skipped without another try.
  for (int k = 0; k < 6; ++k) {
    int i = int(hash_ints(cx, cy, 20 + k) % 60) + 2, j = int(hash_ints(cx, cy, 40 + k) % 60) + 2;
    // Testing the grass layer as well keeps these objects off plants, which works only because
    // vegetation has already run.
    if (free_cell(m, i, j) && m.get(GRASS_L, i, j).source == 0)
      m.set(OBJECTS_L, i, j, tiles::object(k % 2 ? tiles::LOG : tiles::STUMP));
  }
}

void highway_chunk(World& w, ChunkMap& m, int cx, int cy, Rng& r) {
  road_i(m, 28, false);
  int n = 0;
  if (cx == -10 && cy == -2) {
    add_house(w, m, HouseSpec{20, 10, 12, 9, HouseKind::GAS_STATION, tiles::BRICK, 1, false}, n, r);
    // The forecourt fills rows 21 to 27, right up to the road at row 28, and the pumps stand in
    // its middle row, 24.
    for (int j = 21; j < 28; ++j)
      for (int i = 16; i < 40; ++i) m.set(FLOOR_L, i, j, tiles::concrete()), m.set(GRASS_L, i, j, TileRef{});
    for (int i : {22, 28, 34}) m.set(OBJECTS_L, i, 24, tiles::object(tiles::GAS_PUMP));
    street_lamp(m, 18, 22, 1);
    street_lamp(m, 38, 22, 2);
  }
  vegetation(m, cx, cy, 0.1, {2, 3, 4, 10, 0, 1, 8, 9});
  if (hash_real(cx, cy, 11) < 0.5)
    m.set(OBJECTS_L, 20 + int(hash_ints(cx, cy, 12) % 24), 30, tiles::object(tiles::CAR_BLUE));
  for (int k = 0; k < 4; ++k) {
    int i = int(hash_ints(cx, cy, 60 + k) % 60) + 2, j = int(hash_ints(cx, cy, 70 + k) % 60) + 2;
    // Here too the plants come first, so rocks and bushes take only cells they left empty.
    if (free_cell(m, i, j) && m.get(GRASS_L, i, j).source == 0)
      m.set(OBJECTS_L, i, j, tiles::object(k % 2 ? tiles::ROCK : tiles::BUSH));
  }
}

void ruins_chunk(World& w, ChunkMap& m, int cx, int cy, Rng& r) {
  static const int ruins[8][2] = {{-19, 0},  {-18, -2}, {-17, -4}, {-16, -1},
                                  {-15, -3}, {-19, -3}, {-17, -1}, {-15, 0}};
  int n = 0;
  // A ruin is built only when this chunk is in the fixed list. No pair appears twice, so a chunk
  // gets at most one.
  for (auto& rc : ruins)
    if (rc[0] == cx && rc[1] == cy)
      add_house(w, m, HouseSpec{20, 20, 11, 9, HouseKind::RUIN, 0, 0, false}, n, r);
  for (int k = 0; k < 10; ++k) {
    int i = int(hash_ints(cx, cy, 80 + k) % 60) + 2, j = int(hash_ints(cx, cy, 90 + k) % 60) + 2;
    // Unlike in the woods, the objects come before the plants. The grass layer isn't tested, and
    // vegetation then goes round these cells because it sees their layers as taken. k = 0, 3, 6
    // and 9 give rocks, the others burned props.
    if (free_cell(m, i, j))
      m.set(k % 3 ? PROPS_L : OBJECTS_L, i, j,
            k % 3 ? tiles::prop(tiles::PROP_BURNED) : tiles::object(tiles::ROCK));
  }
  vegetation(m, cx, cy, 0.05, {0, 1, 8, 9, 4, 10});
}

// The fence around the whole map.
void border(ChunkMap& m, int cx, int cy) {
  // Each side is tested by itself, so a corner chunk gets two fences and an inner chunk none.
  if (cy == MIN_Y)
    for (int i = 0; i < 64; ++i) m.set(WALL_L, i, 0, tiles::fence(false));
  if (cy == MAX_Y)
    for (int i = 0; i < 64; ++i) m.set(WALL_L, i, 63, tiles::fence(false));
  if (cx == MIN_X)
    for (int j = 0; j < 64; ++j) m.set(WALL_L, 0, j, tiles::fence(true));
  if (cx == MAX_X)
    for (int j = 0; j < 64; ++j) m.set(WALL_L, 63, j, tiles::fence(true));
  // The west fence has just overwritten the north fence's tile in this cell, so the corner piece
  // must be set last.
  if (cy == MIN_Y && cx == MIN_X) m.set(WALL_L, 0, 0, tiles::fence_corner());
}

std::string chunk_path(int cx, int cy) {
  return "map/modular_chunks/chunks/chunk_" + std::to_string(cx) + "_" + std::to_string(cy) + ".tmj";
}

// Runs the stages in their required order: ground first, since roads, houses and plants all read
// or replace it, then the zone's content, then the border over whatever stands on the map's rim.
ChunkMap build_chunk(World& w, int cx, int cy) {
  std::string key = std::to_string(cx) + "_" + std::to_string(cy);
  ChunkMap m("chunk_" + key, 64, 64);
  Zone z = zone_of(cx, cy);
  // Seeding from the coordinates means a chunk gets the same draws wherever it comes in the build
  // order; only the house serials depend on that order.
  Rng r(hash_ints(cx, cy, 0x5eed));
  ground(m, cx, cy, z);
  m.objects("objects");
  switch (z) {
    case Zone::TOWN:
      town_chunk(w, m, cx, cy, r);
      break;
    case Zone::FARM:
      farm_chunk(w, m, cx, cy, r);
      break;
    case Zone::WOODS:
      woods_chunk(w, m, cx, cy, r);
      break;
    case Zone::HIGHWAY:
      highway_chunk(w, m, cx, cy, r);
      break;
    case Zone::RUINS:
      ruins_chunk(w, m, cx, cy, r);
      break;
  }
  border(m, cx, cy);
  // Chunks without any such layer still get an empty one named windows, so the list is never empty
  // in a finished chunk.
  if (m.tilemap_objects.empty()) m.tilemap_objects.push_back(ObjectLayer{"windows", {}, Json::object()});
  // Positions are isometric: a step in cx moves 1024 right and 512 down, a step in cy 1024 left
  // and 512 down. Chunk (-10, -2) sits at (-8192, -6144). The notifier rectangle is the chunk's
  // 2048 by 1024 bounds, from x = -1024, widened by 128 on each side.
  m.properties = Json{{"chunk_key", key},
                      {"zone", zone_name(z)},
                      {"script", "map/chunk/chunk"},
                      {"position_x", (cx - cy) * 1024},
                      {"position_y", (cx + cy) * 512},
                      {"notifier_rect", Json::array({-1152, -128, 2304, 1280})}};
  return m;
}

ChunkMap menu_chunk(World& w) {
  ChunkMap m("menu_chunk", 48, 48);
  Rng r(0x3e4u);
  // Coordinates of 900 give hash positions far outside the match's range, so the ground and plants
  // here are a pattern of their own.
  ground(m, 900, 900, Zone::TOWN);
  m.objects("objects");
  road_i(m, 20, true);
  // The map is only 48 cells high, so the end must be given; the default of 64 would run past it.
  road_j(m, 20, true, 0, 48);
  int n = 0;
  // A throwaway tally. With it and the fixed serials 1 and 2, the menu's houses leave the match's
  // World untouched.
  HouseStats menu_stats;
  build_house(m, HouseSpec{6, 6, 11, 9, HouseKind::MENU_HOUSE, 0, 0, false, 1}, ++n, r, menu_stats);
  build_house(m, HouseSpec{31, 32, 11, 9, HouseKind::HOUSE, 1, 1, true, 2}, ++n, r, menu_stats);
  vegetation(m, 900, 900, 0.1, {0, 1, 2, 3, 4}, 0, 0, 48, 48);
  street_lamp(m, 10, 20, 1);
  street_lamp(m, 34, 27, 2);
  ObjectLayer& actors = m.objects("actors");
  auto actor = [&](const std::string& name, const std::string& scene, double i, double j) {
    MapObject o = point_object(name, "actor", i, j);
    o.properties = Json{{"scene", scene}};
    actors.objects.push_back(o);
  };
  actor("menu_chicken", "menu/wallpaper/menu_chicken/main_menu_chicken", 12, 26);
  for (int k = 0; k < 4; ++k)
    actor("menu_zombie" + std::to_string(k + 1), "menu/wallpaper/menu_zombie/menu_zombie", 22 + k * 2.5,
          10 + k * 6);
  MapObject cam = point_object("camera", "camera", 24, 24);
  cam.properties = Json{{"zoom", 2}};
  actors.objects.push_back(cam);
  // The y of 40000 puts this chunk far below the match, whose lowest chunk ends at 512 + 1024 =
  // 1536. The world index repeats this position, so change both together.
  m.properties = Json{{"chunk_key", "menu"},
                      {"zone", "menu"},
                      {"script", "map/chunk/chunk"},
                      {"position_x", 0},
                      {"position_y", 40000}};
  (void)w;
  return m;
}

}  // namespace

void generate_maps(Output& out) {
  World w;
  Json chunks = Json::array();
  Json world_maps = Json::array();
  const char* preview = std::getenv("HT_CONTENT_PREVIEW");  // e.g. "0_0,-10_-2": PNGs for looking at chunks
  for (int cy = MIN_Y; cy <= MAX_Y; ++cy)
    for (int cx = MIN_X; cx <= MAX_X; ++cx) {
      ChunkMap m = build_chunk(w, cx, cy);
      std::string key = std::to_string(cx) + "_" + std::to_string(cy);
      write_tiled_map(out, chunk_path(cx, cy), m);
      // Commas around both strings force a whole-key match: looking for 0_0 doesn't also hit
      // -10_0.
      if (preview && (std::string(",") + preview + ",").find("," + key + ",") != std::string::npos)
        preview_chunk(m, out.prepare("../content_preview/chunk_" + key + ".png"));
      chunks.push_back(Json{{"name", "chunk_" + key},
                            {"key", key},
                            {"zone", zone_name(zone_of(cx, cy))},
                            {"map", chunk_path(cx, cy)},
                            {"position", {(cx - cy) * 1024, (cx + cy) * 512}}});
      // The chunk's position is the top corner of its diamond, while this entry needs the left
      // edge of the box around it, hence the extra 1024, half the width. The path is relative to
      // the world file's folder and must lead to the same file as chunk_path.
      world_maps.push_back(Json{{"fileName", "../chunks/chunk_" + key + ".tmj"},
                                {"x", (cx - cy) * 1024 - 1024},
                                {"y", (cx + cy) * 512},
                                {"width", 2048},
                                {"height", 1024}});
    }
  // Spawn points on the streets of 0_0 and 1_0 (road rows 29..34).
  for (int cx : {0, 1})
    for (int k = 0; k < 4; ++k) {
      // Works in ground units of 16 per cell, with 8 added to reach the cell's centre, then
      // projects. For cx = 0 and k = 0, gx = 104 and gy = 504, which gives (-400, 304).
      double gx = cx * 1024 + (6 + k * 14) * 16 + 8, gy = 31 * 16 + 8;
      w.spawn_points.push_back(Json{{"name", "spawn_point" + std::to_string(w.spawn_points.size() + 1)},
                                    {"position", {gx - gy, (gx + gy) / 2}}});
    }
  ChunkMap menu = menu_chunk(w);
  write_tiled_map(out, "map/modular_chunks/chunks/menu_chunk.tmj", menu);
  // The streaming test world's one chunk, shared by all its keys: an inner
  // town chunk (no border fence), made apart so the match's totals stay.
  {
    World shared_world;
    ChunkMap shared = build_chunk(shared_world, -2, -2);
    // Replaces the key that build_chunk derived from the coordinates, since this map doesn't stand
    // for one place in the world.
    shared.properties["chunk_key"] = "scenes_chunk";
    write_tiled_map(out, "map/chunk/scenes_chunk/chunk.tmj", shared);
  }
  if (preview && std::strstr(preview, "menu"))
    preview_chunk(menu, out.prepare("../content_preview/menu_chunk.png"));
  out.write_json("map/modular_chunks/world/world.world",
                 Json{{"type", "world"}, {"onlyShowAdjacentMaps", false}, {"maps", world_maps}},
                 "tiled_world");
  // The totals are read from World here, after the chunk loop has finished; written any earlier
  // they would be too low.
  Json world{{"scene", "map/modular_chunks/world/world"},
             {"chunk_size", 1024},
             {"cell_size", 16},
             {"chunk_range", {{"x", {MIN_X, MAX_X}}, {"y", {MIN_Y, MAX_Y}}}},
             {"chunks", chunks},
             {"spawn_points", w.spawn_points},
             {"floor_object_layer", {{"tile_set", "map/tilesets/floor_objects"}, {"position", {0, 0}}}},
             {"menu_chunk", {{"map", "map/modular_chunks/chunks/menu_chunk.tmj"}, {"position", {0, 40000}}}},
             {"totals",
              {{"houses", w.stats.houses},
               {"containers", w.stats.containers},
               {"stoves", w.stats.stoves},
               {"doors", w.stats.doors},
               {"windows", w.stats.windows}}}};
  out.write_json("map/modular_chunks/world/world.json", world, "world");
}

}  // namespace content
