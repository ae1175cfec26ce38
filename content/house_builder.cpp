/*
 * Fills the tile and object layers of a chunk map with houses, their upper storeys and fences.
 * build_house works in passes that rely on each other: walls go down first, doors clear wall
 * cells, windows avoid door cells, and the lights use the windows that were really placed. The
 * south and east walls stand at y1 and x1, one cell beyond the rooms, so a house covers one more
 * row and column than its spec says. add_upper_storey runs after build_house, because it takes
 * over the finished roof. Tiles are addressed in cells, objects in map units of 16 per cell.
 */
#include "content/house_builder.h"

#include <algorithm>
#include <map>

namespace content {

// Turns a cell into map units at its middle: cell 3 becomes 3 * 16 + 8 = 56. Fractional cells are
// allowed, which the high light of a house uses.
MapObject point_object(const std::string& name, const std::string& type, double ci, double cj) {
  MapObject o;
  o.name = name;
  o.type = type;
  o.x = ci * 16 + 8;
  o.y = cj * 16 + 8;
  return o;
}

namespace {

// The polygon is relative to the object's own position. A positive inset shrinks the rectangle on
// all four sides and a negative one grows it: w = 10 with inset -4 starts 4 units earlier and is
// 168 wide.
MapObject area(const std::string& name, int x0, int y0, int w, int h, double inset = 0) {
  MapObject o;
  o.name = name;
  o.type = "area";
  o.x = x0 * 16 + inset;
  o.y = y0 * 16 + inset;
  double W = w * 16 - 2 * inset, H = h * 16 - 2 * inset;
  o.polygon = {{0, 0}, {W, 0}, {W, H}, {0, H}};
  return o;
}

}  // namespace

// The gap covers columns gap0 up to but not including gap1, on the north or the south side only;
// equal values leave the fence closed. Posts run along x0 to x1 and y0 to y1, with the far sides
// standing on x1 and y1 themselves.
void fence_rect(ChunkMap& m, int x0, int y0, int x1, int y1, int gap0, int gap1, bool gap_north) {
  for (int i = x0; i < x1; ++i) {
    bool gap = i >= gap0 && i < gap1;
    if (!(gap && gap_north)) m.set(WALL_L, i, y0, i == x0 ? tiles::fence_corner() : tiles::fence(false));
    if (!(gap && !gap_north)) m.set(WALL_L, i, y1, tiles::fence(false));
  }
  // Starts one row down so that the corner piece at (x0, y0) is not overwritten.
  for (int j = y0 + 1; j < y1; ++j) m.set(WALL_L, x0, j, tiles::fence(true));
  for (int j = y0; j < y1; ++j) m.set(WALL_L, x1, j, tiles::fence(true));
}

// Coordinates in the spec are interior cells, and n only names the object layer and its windows.
// The stats are added to, not reset, so one HouseStats can run across many houses.
void build_house(ChunkMap& m, const HouseSpec& s, int n, Rng& rng, HouseStats& stats) {
  const int x0 = s.x0, y0 = s.y0, x1 = s.x0 + s.w, y1 = s.y0 + s.h;
  const bool ruin = s.kind == HouseKind::RUIN, barn = s.kind == HouseKind::BARN;
  const bool small = s.kind == HouseKind::CABIN || s.w < 10;
  const std::string hname = "house_" + std::to_string(n);
  ObjectLayer& L = m.objects(hname);
  L.properties = Json{{"node", hname}, {"kind", int(s.kind)}};
  // Counts the ruin pieces placed so far, so that successive pieces ask for successive variants.
  int vr = 0;
  auto put_wall = [&](int i, int j, bool west) {
    m.set(WALL_L, i, j, ruin ? tiles::ruin(vr++, west) : tiles::wall(s.wall_style, west));
  };
  // Rooms: a partition along j splits off the living room; the west part is
  // split again into kitchen (north) and bedroom (south).
  int xs = barn || small ? x1 : x0 + s.w * 11 / 20;
  // With w = 12 and h = 10 the partitions fall at x0 + 6 and y0 + 5. In barns and small houses xs
  // equals x1, so tests against xs take in the full width and no partition is built.
  int ys = y0 + s.h / 2;
  bool garage = !barn && !small && s.kind == HouseKind::HOUSE && s.w >= 12 && s.h >= 10;
  // The garage takes the four southern rows of the east part.
  int yg = y1 - 4;
  for (int j = y0; j < y1; ++j)
    for (int i = x0; i < x1; ++i) {
      // The first matching case wins, so barns and gas stations get one floor throughout. Wood
      // remains for what no case claims, such as the living room.
      TileRef f = tiles::wood(i + j);
      if (barn)
        f = tiles::dirt(i * 3 + j);
      else if (s.kind == HouseKind::GAS_STATION)
        f = tiles::kitchen(i + j);
      else if (i < xs && j < ys)
        f = tiles::kitchen(i + j);
      else if (i < xs)
        f = tiles::carpet();
      else if (garage && j >= yg)
        f = tiles::concrete();
      // Chosen from the cell and not from rng, so scorching a ruin leaves the random sequence for
      // later draws untouched.
      if (ruin && hash_real(i, j, 77) < 0.3) f = tiles::scorched();
      m.set(FLOOR_L, i, j, f);
      m.set(GRASS_L, i, j, TileRef{});
    }
  // Exterior walls.
  for (int i = x0; i < x1; ++i) {
    if (i == x0)
      m.set(WALL_L, i, y0, ruin ? tiles::ruin(vr++, false) : tiles::wall_corner(s.wall_style));
    else
      put_wall(i, y0, false);
    put_wall(i, y1, false);
  }
  // The west wall skips y0 because the corner piece is already there; the east wall has no such
  // piece and starts at y0.
  for (int j = y0; j < y1; ++j) {
    if (j > y0) put_wall(x0, j, true);
    put_wall(x1, j, true);
  }
  // Partitions with doorways two cells wide.
  if (xs < x1) {
    // The doorway takes rows ys - 1 and ys, one on each side of the kitchen and bedroom partition,
    // so both rooms open into the living room. With h = 10 these are y0 + 4 and y0 + 5.
    int gap = y0 + s.h / 2 - 1;
    for (int j = y0; j < y1; ++j)
      if (j != gap && j != gap + 1)
        m.set(WALL_L, xs, j, ruin ? tiles::ruin(vr++, true) : tiles::wall(tiles::INTERIOR, true));
    for (int i = x0; i < xs; ++i)
      if (i != x0 + 1 && i != x0 + 2)
        m.set(WALL_L, i, ys, ruin ? tiles::ruin(vr++, false) : tiles::wall(tiles::INTERIOR, false));
  }
  // A garage exists only in plain houses, so no ruin tiles are needed here.
  if (garage)
    for (int i = xs; i < x1; ++i)
      if (i != xs + 1 && i != xs + 2) m.set(WALL_L, i, yg, tiles::wall(tiles::INTERIOR, false));
  // Doors.
  int door_count = 0;
  // Replaces a wall piece by a closed door and adds its object. It must run after the wall passes,
  // which would put the wall back, and before the windows, which check DOOR_L. The first door is
  // named "door", the next "door2".
  auto door = [&](int i, int j, bool west, int style) {
    m.set(WALL_L, i, j, TileRef{});
    m.set(DOOR_L, i, j, tiles::door_closed(style, west));
    MapObject o =
        point_object("door" + (door_count ? std::to_string(door_count + 1) : std::string()), "door", i, j);
    bool menu_door = s.kind == HouseKind::MENU_HOUSE && door_count == 0;
    o.properties = Json{{"scene", menu_door ? "menu/wallpaper/menu_door/menu_door" : "map/door/door"},
                        {"cell", Json::array({i, j})},
                        {"locked", false}};
    L.objects.push_back(o);
    ++door_count;
    ++stats.doors;
  };
  // Three quarters along the front, but east of the partition and clear of the corner: x0 = 0 and
  // w = 12 give column 9. In a small house xs + 1 lies past the wall, so the outer limit decides
  // and the door goes to x1 - 2.
  int front_i = std::min(x1 - 2, std::max(xs + 1, x0 + s.w * 3 / 4));
  if (barn) front_i = x0 + s.w / 2;
  door(front_i, s.front_north ? y0 : y1, false, barn || ruin ? 0 : 1);
  if (s.h >= 8 && !small) door(x1, y0 + 2, true, 0);
  // Windows: wall with an opening, glass in frames_layer, sill, and the
  // breakable window node under tilemaps/windows.
  ObjectLayer* win_layer = nullptr;
  for (auto& l : m.tilemap_objects)
    if (l.name == "windows") win_layer = &l;
  // All houses of a map share this layer, so it is created once. The pointer refers to an element
  // of tilemap_objects; adding another layer there while window() is still in use could leave it
  // dangling.
  if (!win_layer) {
    m.tilemap_objects.push_back(ObjectLayer{"windows", {}, Json::object()});
    win_layer = &m.tilemap_objects.back();
  }
  std::vector<std::pair<int, int>> win_cells;
  std::vector<bool> win_west;
  auto window = [&](int i, int j, bool west) {
    // A door wins over a window in the same cell. With w = 4, for example, the front door stands
    // at x0 + 2, where a window is asked for too. Names count placed windows, so a skipped one
    // leaves no hole in the numbering.
    if (!m.get(DOOR_L, i, j).empty()) return;
    if (!ruin) m.set(WALL_L, i, j, tiles::wall_window(s.wall_style, west));
    m.set(FRAMES_L, i, j, tiles::glass(west));
    m.set(WINDOWS_L, i, j, tiles::sill(west));
    MapObject o =
        point_object(hname + "_window" + std::to_string(win_cells.size() + 1), "break_window", i, j);
    o.properties =
        Json{{"scene", "map/break_window/break_window"}, {"cell", Json::array({i, j})}, {"house", hname}};
    win_layer->objects.push_back(o);
    win_cells.push_back({i, j});
    win_west.push_back(west);
    ++stats.windows;
  };
  // The back wall comes first and the front wall second. The order matters because the first two
  // windows placed receive the lights.
  window(x0 + 2, s.front_north ? y1 : y0, false);
  window(x0 + 2, s.front_north ? y0 : y1, false);
  if (s.w >= 9) window(x1 - 3, s.front_north ? y1 : y0, false);
  if (s.h >= 8) window(x0, y1 - 3, true);
  // Roof: a hipped roof whose corner heights climb one step per cell inward.
  if (!ruin) {
    // Height of a cell corner: its distance to the nearest roof edge, capped at ROOF_LEVELS.
    auto hgt = [&](int ci, int cj) { return std::min({ci - x0, x1 - ci, cj - y0, y1 - cj, ROOF_LEVELS}); };
    for (int j = y0; j < y1; ++j)
      for (int i = x0; i < x1; ++i) {
        // Corners run clockwise from the north-west, and pattern sets bit k where corner k is
        // above the lowest. The north-west cell of a house has heights 0, 0, 1, 0, which gives
        // pattern 4; a cell in the middle of the north slope has 0, 0, 1, 1 and gives 12.
        int c[4] = {hgt(i, j), hgt(i + 1, j), hgt(i + 1, j + 1), hgt(i, j + 1)};
        int lo = std::min({c[0], c[1], c[2], c[3]});
        int pattern = 0;
        for (int k = 0; k < 4; ++k)
          if (c[k] > lo) pattern |= 1 << k;
        // On the flat top all corners are at ROOF_LEVELS, one past the highest level index, hence
        // the limit.
        m.set(ROOF_L, i, j, tiles::roof(pattern, std::min(lo, ROOF_LEVELS - 1), s.roof_palette));
      }
  }
  // Areas (map-unit rectangles over the house). The wall area reaches 4
  // units past the rooms: the south and east walls stand on the cells just
  // beyond them (their art on those cells' north and west edges).
  MapObject wall_area = area("wall_area", x0, y0, s.w, s.h, -4);
  wall_area.properties = Json{{"script", "map/house/script/modulate_script"},
                              {"collision_mask", 8},
                              {"child", "player_area"},
                              {"child_script", "map/house/script/area_modulate"},
                              {"child_mask", 1}};
  L.objects.push_back(wall_area);
  MapObject roof_area = area("roof_area", x0, y0, s.w, s.h);
  roof_area.properties = Json{{"script", "map/house/script/roof_modulate_script"}};
  L.objects.push_back(roof_area);
  // The inset of 2 keeps this area slightly inside the rooms, unlike the wall area, which reaches
  // outward.
  MapObject light_area = area("light_area", x0, y0, s.w, s.h, 2);
  light_area.properties = Json{{"script", "map/house/light_house/light_house_player"},
                               {"groups", "light_house"},
                               {"collision_layer", 13},
                               {"child", "fire_check"}};
  L.objects.push_back(light_area);
  // Furniture and fixtures.
  auto prop = [&](int i, int j, tiles::Prop p) { m.set(PROPS_L, i, j, tiles::prop(p)); };
  // Names are unique within a house, as the game's node names must be.
  std::map<std::string, int> names_used;
  // Returns an index and not a reference, because the next push_back may move the objects. Callers
  // use it to add properties. A second crate is named "crate_2", and the n in here is that count,
  // not the house number.
  auto fixture = [&](const std::string& name, const std::string& type, const std::string& scene, int i,
                     int j) {
    int n = ++names_used[name];
    MapObject o = point_object(n == 1 ? name : name + "_" + std::to_string(n), type, i, j);
    o.properties = Json{{"scene", scene}, {"cell", Json::array({i, j})}};
    L.objects.push_back(o);
    return L.objects.size() - 1;
  };
  // The kind serves as object name, scene file name and property at once, so a new kind needs a
  // scene of the same name.
  auto container = [&](const std::string& kind, int i, int j) {
    size_t k = fixture(kind, "container", "map/loot/containers/" + kind, i, j);
    L.objects[k].properties["kind"] = kind;
    ++stats.containers;
  };
  // With h = 10 the kitchen row is y0 and the bed row y0 + 6; with the front door on the north
  // they become y0 + 4 and y0 + 1.
  int kitchen_row = s.front_north ? ys - 1 : y0;
  int bed_row = s.front_north ? y0 + 1 : ys + 1;
  if (barn) {
    for (int i = x0 + 1; i < x1 - 1; i += 2) prop(i, y0, tiles::HAY_BALE);
    prop(x1 - 1, y0 + 2, tiles::WORKBENCH);
    container("crate", x0 + 1, y1 - 2);
    container("crate", x0 + 2, y1 - 2);
    container("toolbox", x1 - 2, y0 + 3);
    fixture("bed", "bed", "map/house/bed/bed", x1 - 2, y1 - 2);
    fixture("clock", "clock", "map/house/clock/clock", x0 + 3, y0);
  } else if (s.kind == HouseKind::GAS_STATION) {
    // The gaps between shelves follow the map column, not the distance from the wall, so their
    // pattern shifts with x0. For x0 = 3, shelves stand at 4 and 5, then 6 stays free.
    for (int i = x0 + 1; i < x1 - 1; ++i)
      if (i % 3 != 0) prop(i, y0 + 2, tiles::SHELF);
    prop(x0 + 1, y1 - 2, tiles::COUNTER);
    container("cupboard", x0 + 2, y0);
    container("cupboard", x0 + 4, y0);
    container("fridge", x1 - 2, y0);
    container("crate", x1 - 2, y1 - 2);
    container("med_cabinet", x0 + 6, y0);
    fixture("stove", "stove", "map/stove/stove", x0 + 3, y1 - 2);
    // fixture() does not count anything, so a stove has to be counted where it is placed.
    ++stats.stoves;
    fixture("bed", "bed", "map/house/bed/bed", x1 - 3, y1 - 2);
    fixture("clock", "clock", "map/house/clock/clock", x0 + 1, y0);
  } else {
    // Kitchen along the north (or south) wall of the west part.
    prop(x0 + 0, kitchen_row, tiles::COUNTER);
    prop(x0 + 1, kitchen_row, tiles::SINK);
    container("fridge", x0 + 3, kitchen_row);
    fixture("stove", "stove", "map/stove/stove", x0 + 4, kitchen_row);
    ++stats.stoves;
    container("cupboard", std::min(xs - 1, x0 + 5), kitchen_row);
    if (!small) {
      prop(x0 + 2, (y0 + ys) / 2 + (s.front_north ? -0 : 1), tiles::TABLE);
      prop(x0 + 3, (y0 + ys) / 2 + (s.front_north ? -0 : 1), tiles::CHAIR);
    }
    // Bedroom.
    fixture("bed", "bed", "map/house/bed/bed", x0 + 1, bed_row);
    container("wardrobe", x0 + 3, s.front_north ? y0 : y1 - 1);
    if (s.kind == HouseKind::CABIN) container("gun_locker", x1 - 2, y1 - 1);
    // The draw stands first in the condition, so a cabin uses up a random number too even though
    // it gets the cabinet regardless. Swapping the two tests would change what later houses draw
    // from the same rng.
    if (rng.chance(0.7) || s.kind == HouseKind::CABIN)
      container("med_cabinet", small ? x1 - 1 : xs - 1, bed_row);
    // Living room.
    if (!small) {
      prop(xs + 1, y0 + 1, tiles::SOFA);
      prop(xs + 2, y0 + 1, tiles::SOFA);
      prop(xs + 2, y0 + 3, tiles::TV);
      prop(x1 - 1, y0 + 1, tiles::BOOKSHELF);
      prop(x1 - 1, ys + 1, tiles::PLANT);
    }
    fixture("clock", "clock", "map/house/clock/clock", small ? x1 - 2 : x1 - 2, y0);
    if (garage) {
      prop(x1 - 1, y1 - 2, tiles::WORKBENCH);
      prop(xs + 1, y1 - 1, tiles::SHELF);
      container("toolbox", x1 - 2, y1 - 1);
    }
    if (ruin) container("crate", x1 - 2, y1 - 2);
  }
  // Serial 0, 4, 8 and so on get an alarm just inside the front door: row y1 - 1 on the south
  // side, since y1 holds the wall.
  if (s.serial % 4 == 0) {
    size_t k = fixture("alarm_house", "alarm", "map/house/alarm_house/alarm_house", front_i,
                       s.front_north ? y0 : y1 - 1);
    L.objects[k].properties["alarm_chance"] = 0.1;
  }
  if (s.serial % 3 == 0)
    fixture("fly", "fly", "map/details/fly/fly", x0 + 2, kitchen_row + (s.front_north ? -1 : 1));
  // Lights: two window lights and one high light per house.
  for (size_t k = 0; k < win_cells.size() && k < 2; ++k) {
    MapObject o = point_object("light_window" + std::to_string(k + 1), "light", win_cells[k].first,
                               win_cells[k].second);
    o.properties = Json{{"groups", "light_window,light_glass"},
                        {"light_mask_bits", "0,18,19"},
                        {"glass_west", bool(win_west[k])},
                        {"color", "#ffd890"},
                        {"energy", 0.9},
                        {"range", 96}};
    L.objects.push_back(o);
  }
  // Dividing by 2.0 keeps half cells: 4 and 15 give 9.5, which point_object turns into 160.
  MapObject high = point_object("light_high", "light", (x0 + x1) / 2.0, (y0 + y1) / 2.0);
  high.properties = Json{{"groups", "light_high,light"},
                         {"light_mask_bits", "0,18,19"},
                         {"color", "#ffe4b0"},
                         {"energy", 1.0},
                         {"range", 160}};
  L.objects.push_back(high);
  ++stats.houses;
}

}  // namespace content

namespace content {

namespace {
// Map-unit points (relative to an object) as the game's node-local points,
// JSON text: the shapes the floor switch and the stairs give their children.
std::string local_points(const std::vector<std::pair<double, double>>& pts, double dx, double dy) {
  // Projects map units to the 2:1 view after shifting them by (dx, dy). Without a shift, (16, 0)
  // becomes (16, 8) and (0, 16) becomes (-16, 8).
  Json out = Json::array();
  for (auto [x, y] : pts) {
    double mx = x + dx, my = y + dy;
    out.push_back(Json::array({mx - my, (mx + my) / 2}));
  }
  return out.dump();
}
std::vector<std::pair<double, double>> cell_rect(int w, int h) {
  return {{0, 0}, {w * 16.0, 0}, {w * 16.0, h * 16.0}, {0, h * 16.0}};
}
}  // namespace

// Call it once per house, after build_house. The trigger below the stairs sits in row y0 + 5, so
// the interior must be at least 6 cells high to hold it.
void add_upper_storey(ChunkMap& m, const HouseSpec& s) {
  const int x0 = s.x0, y0 = s.y0, x1 = s.x0 + s.w, y1 = s.y0 + s.h;
  // Each layer spans the whole map, so cells keep their map coordinates. The returned reference is
  // good only until the next layer is added, which is why each layer is filled before the
  // following one is requested.
  auto layer = [&](const char* name, TileSetId set, int index) -> ExtraTileLayer& {
    m.extra_layers.push_back(ExtraTileLayer{name, set, false, index, {}, 1});
    m.extra_layers.back().cells.assign(size_t(m.width) * m.height, TileRef{});
    return m.extra_layers.back();
  };
  auto put = [&](ExtraTileLayer& l, int i, int j, TileRef t) {
    if (m.in(i, j)) l.cells[size_t(j) * m.width + i] = t;
  };
  // The stairs climb north along the east wall: the trigger down at the
  // foot's south, the trigger up (and the way out of the ground floor) at
  // the foot, three steps, the landing in the north row.
  const int sx = x1 - 2, foot = y0 + 4;
  ExtraTileLayer& walls = layer("walls2", TileSetId::WALLS, LAYER_COUNT);
  for (int i = x0; i < x1; ++i) {
    put(walls, i, y0, i == x0 ? tiles::wall_corner(s.wall_style) : tiles::wall(s.wall_style, false));
    put(walls, i, y1, tiles::wall(s.wall_style, false));
  }
  for (int j = y0; j < y1; ++j) {
    if (j > y0) put(walls, x0, j, tiles::wall(s.wall_style, true));
    put(walls, x1, j, tiles::wall(s.wall_style, true));
  }
  ExtraTileLayer& floor = layer("floor2", TileSetId::FLOOR, LAYER_COUNT + 1);
  // Leaves a stairwell of three cells open at rows y0 + 1 to y0 + 3; the landing at y0 and the
  // foot keep their floor.
  for (int j = y0; j < y1; ++j)
    for (int i = x0; i < x1; ++i)
      if (!(i == sx && j > y0 && j < foot)) put(floor, i, j, tiles::wood(i + j));
  ExtraTileLayer& roof = layer("roof2", TileSetId::ROOF, LAYER_COUNT + 2);
  for (int j = y0; j < y1; ++j)
    for (int i = x0; i < x1; ++i) {
      // Copies the roof tile before clearing it below, so the order of these two steps matters.
      put(roof, i, j, m.get(ROOF_L, i, j));
      m.set(ROOF_L, i, j, TileRef{});
    }

  ObjectLayer two{"upper_storey", {}, Json{{"inline", true}}};
  MapObject sw = area("floor_switch", x0, y0, s.w, s.h, 2);
  // Must match the inset origin of floor_switch, since its polygons are local to it. For x0 = y0 =
  // 0 and w = 12 the exit cell is shifted by (158, 62), so its first point projects to (96, 110).
  double ox = x0 * 16 + 2, oy = y0 * 16 + 2;
  sw.properties = Json{{"scene", "map/house/house_two_floor/floor_switch"},
                       {"exit_polygon", local_points(cell_rect(1, 1), sx * 16 - ox, foot * 16 - oy)},
                       {"floor_1_off_polygon", local_points(cell_rect(1, 1), sx * 16 - ox, y0 * 16 - oy)}};
  two.objects.push_back(sw);
  MapObject stairs = area("stairway_new", sx, y0 + 1, 1, 3);
  stairs.properties = Json{{"scene", "map/house/house_two_floor/stairway_new"},
                           {"upper_polygon", local_points(cell_rect(s.w, s.h), (x0 - sx) * 16.0, (y0 - y0 - 1) * 16.0)}};
  two.objects.push_back(stairs);
  // The inset of 2 on both triggers leaves 4 units between them, so they do not touch.
  MapObject up = area("stair_index_up", sx, foot, 1, 1, 2);
  up.properties = Json{{"scene", "wip/stair/stair_index_up"}};
  two.objects.push_back(up);
  MapObject down = area("stair_index_down", sx, foot + 1, 1, 1, 2);
  down.properties = Json{{"scene", "wip/stair/stair_index_down"}};
  two.objects.push_back(down);
  // Stores a copy, so everything has to be in the layer by now.
  m.tilemap_objects.push_back(two);
}

}  // namespace content
