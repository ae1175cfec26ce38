// Tile sets: atlas pictures, the engine's tile set JSON and, for each atlas
// source, a Tiled tileset so the chunk maps open in the Tiled editor.
#include <functional>
#include <map>

#include "content/generators.h"
#include "content/image.h"
#include "content/tiles_art.h"
#include "content/tileset_catalog.h"

namespace content {

namespace {

using Poly = std::vector<std::pair<double, double>>;

// Polygons are in layer pixels relative to the cell centre.
Json poly_json(const Poly& p, bool mirror = false) {
  // Mirroring negates x and keeps y, which moves a shape from the north edge to the west edge:
  // (16.5, 0.25) becomes (-16.5, 0.25). The points keep their order, so the winding direction
  // flips.
  Json a = Json::array();
  for (auto [x, y] : p) a.push_back({mirror ? -x : x, y});
  return a;
}
// A strip along the cell's north edge (from the top corner to the right one).
const Poly NORTH_STRIP = {{-1, -8.5}, {16.5, 0.25}, {13.5, 1.75}, {-4, -7}};
// Covers the full 32 by 16 cell, while INSET stops 6 pixels short at the sides and 3 at the top
// and bottom, so props and objects block only the middle.
const Poly DIAMOND = {{0, -8}, {16, 0}, {0, 8}, {-16, 0}};
const Poly INSET = {{0, -5}, {10, 0}, {0, 5}, {-10, 0}};
// One concave outline that follows both the north and the west edge, which is why corner tiles
// need no mirrored alternative.
const Poly CORNER_STRIPS = {{-4, -7}, {0, -9},       {16.5, 0.25}, {13.5, 1.75},
                            {0, -5},  {-13.5, 1.75}, {-16.5, 0.25}};

// Collects what write_set emits for one cell. A null occluder and empty custom data or collision
// are left out of the JSON, while empty alternatives fall back to the plain id 0.
struct TileDef {
  TileDef(int x, int y) : ax(x), ay(y) {}
  int ax, ay;
  Json custom = Json::object();
  Json collision = Json::array();
  Json occluder;
  bool navigation = false;
  Json alternatives = Json::array();
};

Json collision_entry(int layer, const Poly& p, bool mirror = false) {
  return Json{{"layer", layer}, {"polygon", poly_json(p, mirror)}};
}
// The triple is used in two layouts. invisible_tile and burned_tile hold source, column, row,
// while door_open, door_closed and broken_window hold column, row, alternative, so a value of one
// kind must not be copied to the other.
Json v3(int a, int b, int c) { return Json::array({a, b, c}); }

struct SourceOut {
  explicit SourceOut(int i) : id(i) {}
  int id;
  Json extra = Json::object();
  std::vector<TileDef> tiles;
};

// Throws for a pair that is not in the catalog, so a source has to be listed there before it can
// be written. The reference points into a static list and stays valid after the call.
const SourceInfo& info(TileSetId set, int source) {
  for (auto& s : tile_sources())
    if (s.set == set && s.source == source) return s;
  throw std::runtime_error("unknown tile source");
}

// Names both the file that write_tiled writes and the tiled_tileset link in the set's JSON, which
// keeps the two in step. Walls source 0 gives map/tilesets/tiled/walls_0.tsj.
std::string tiled_path(TileSetId set, int source) {
  return std::string("map/tilesets/tiled/") + tileset_name(set) + "_" + std::to_string(source) + ".tsj";
}

// Calls draw for every cell of the grid, including cells that get no TileDef. Props have 8 * 2 =
// 16 cells but 15 tiles, so prop_tile is also asked for index 15 and each draw function must
// accept such cells.
void write_atlas(Output& out, const SourceInfo& s, const std::function<Image(int, int)>& draw) {
  Image atlas(s.region_w * s.columns, s.region_h * s.rows);
  for (int y = 0; y < s.rows; ++y)
    for (int x = 0; x < s.columns; ++x) atlas.blit(draw(x, y), x * s.region_w, y * s.region_h, false);
  atlas.save(out, s.texture, "tileset_texture");
}

// The .tsj files sit one folder below the atlases, so map/tilesets/floor_0.png becomes
// ../floor_0.png. The prefix is cut by length without a check, so the texture path must start with
// map/tilesets/.
std::string rel_from_tiled(const std::string& texture) {
  return "../" + texture.substr(std::string("map/tilesets/").size());
}

void write_tiled(Output& out, const SourceInfo& s, const std::vector<TileDef>& tiles) {
  Json props = Json::array({Json{{"name", "ht_tileset"}, {"type", "string"}, {"value", tileset_name(s.set)}},
                            Json{{"name", "ht_source"}, {"type", "int"}, {"value", s.source}}});
  Json tl = Json::array();
  for (auto& t : tiles) {
    Json p = Json::array();
    // Tiled has no property type for a triple, so an array is stored as its JSON text, such as
    // "[0,6,2]", with type string. Numbers are labelled int, so custom data should hold whole
    // numbers only.
    for (auto& [k, v] : t.custom.items())
      p.push_back(Json{{"name", k},
                       {"type", v.is_boolean()  ? "bool"
                                : v.is_number() ? "int"
                                                : "string"},
                       {"value", v.is_array() ? Json(v.dump()) : v}});
    // A Tiled tile id counts cells row by row: column 7 of row 1 in an 8-column atlas is 1 * 8 + 7
    // = 15. Tiles without custom data need no entry, since tilecount and columns already define
    // them.
    if (!p.empty()) tl.push_back(Json{{"id", t.ay * s.columns + t.ax}, {"properties", p}});
  }
  Json j{{"type", "tileset"},
         {"version", "1.8"},
         {"tiledversion", "1.8.2"},
         {"name", std::string(tileset_name(s.set)) + "_" + std::to_string(s.source)},
         {"tilewidth", s.region_w},
         {"tileheight", s.region_h},
         {"tilecount", s.columns * s.rows},
         {"columns", s.columns},
         {"margin", 0},
         {"spacing", 0},
         {"image", rel_from_tiled(s.texture)},
         {"imagewidth", s.region_w * s.columns},
         {"imageheight", s.region_h * s.rows},
         {"tileoffset", {{"x", s.offset_x}, {"y", s.offset_y}}},
         {"properties", props},
         {"tiles", tl}};
  out.write_json(tiled_path(s.set, s.source), j, "tiled_tileset");
}

// Writes one JSON for the whole set and, through write_tiled, one Tiled file per source. The PNG
// is not written here, so each caller also runs write_atlas for its sources.
void write_set(Output& out, TileSetId set, const Json& custom_layers, std::vector<SourceOut> sources) {
  Json src = Json::array();
  for (auto& so : sources) {
    const SourceInfo& s = info(set, so.id);
    Json tl = Json::array();
    for (auto& t : so.tiles) {
      Json tj{{"atlas", {t.ax, t.ay}}};
      if (!t.custom.empty()) tj["custom_data"] = t.custom;
      if (!t.collision.empty()) tj["collision"] = t.collision;
      if (!t.occluder.is_null()) tj["occluder"] = t.occluder;
      tj["navigation"] = t.navigation;
      // Placed tiles refer to an alternative by id, with 0 as the unchanged picture, so a tile
      // that lists none still gets that entry.
      Json alts = t.alternatives.empty() ? Json::array({Json{{"id", 0}}}) : t.alternatives;
      tj["alternatives"] = alts;
      tl.push_back(tj);
    }
    Json sj{{"id", so.id},
            {"kind", "atlas"},
            {"texture", s.texture},
            {"region_size", {s.region_w, s.region_h}},
            {"columns", s.columns},
            {"rows", s.rows},
            {"texture_offset", {s.offset_x, s.offset_y}},
            {"tiled_tileset", tiled_path(set, so.id)}};
    for (auto& [k, v] : so.extra.items()) sj[k] = v;
    sj["tiles"] = tl;
    src.push_back(sj);
    write_tiled(out, s, so.tiles);
  }
  Json j{{"name", tileset_name(set)},
         {"tile_shape", "isometric"},
         {"tile_size", {32, 16}},
         {"custom_data_layers", custom_layers},
         {"sources", src}};
  out.write_json(std::string("map/tilesets/") + tileset_name(set) + ".tileset.json", j, "tileset");
}

Json layers(std::initializer_list<std::pair<const char*, const char*>> l) {
  Json a = Json::array();
  for (auto& [n, t] : l) a.push_back(Json{{"name", n}, {"type", t}});
  return a;
}

// The layers declare the names and types of the custom data keys, so a key that a tile sets should
// also appear in the list passed to write_set.
const Json FIRE_LAYERS = layers({{"flammable", "bool"}, {"burned_tile", "Vector3i"}});

// Builds the alternatives under fixed ids: 0 plain, 1000 mirrored and slightly darkened for the
// west edge, and with fade also 1 and 1001 at alpha 0.3 plus a dark 2. The catalog helpers place
// west tiles with 1000, so that id must not change here alone. Empty mirrored data or collision
// adds no key.
Json mirror_alts(const Json& base_custom, const Json& mirrored_custom, const Json& collision_mirrored,
                 bool fade) {
  Json alts = Json::array();
  alts.push_back(Json{{"id", 0}});
  if (fade) alts.push_back(Json{{"id", 1}, {"modulate", {1, 1, 1, 0.3}}});
  Json m{{"id", 1000}, {"flip_h", true}, {"modulate", {0.82, 0.82, 0.88, 1}}};
  if (!mirrored_custom.empty()) m["custom_data"] = mirrored_custom;
  if (!collision_mirrored.empty()) m["collision"] = collision_mirrored;
  alts.push_back(m);
  if (fade) {
    // Copied only after the custom data and collision are in place, so the faded west wall keeps
    // both and differs just in id and alpha.
    Json m1 = m;
    m1["id"] = 1001;
    m1["modulate"] = {0.82, 0.82, 0.88, 0.3};
    alts.push_back(m1);
    alts.push_back(Json{{"id", 2}, {"modulate", {0.35, 0.35, 0.4, 1}}});
  }
  (void)base_custom;
  return alts;
}

void floor_set(Output& out) {
  write_atlas(out, info(TileSetId::FLOOR, 0), floor_tile);
  SourceOut s{0};
  for (int ay = 0; ay < 3; ++ay)
    for (int ax = 0; ax < 8; ++ax) {
      TileDef t{ax, ay};
      int id = ay * 8 + ax;
      // Ids 0 to 9 are asphalt, markings and sidewalk, and 20 is concrete (column 4, row 2), so
      // all sound like road. Ids 10 to 15 are outdoor ground, and the rest of row 2 sounds like a
      // house.
      const char* sfx = id < 10 || id == 20 ? "road" : (id < 16 ? "grass" : "house");
      bool hay = id == 15;
      t.custom = Json{{"SFX", sfx}, {"flammable", hay}};
      if (hay) {
        // Burning hay turns into source 0, column 6, row 2, the cell that tiles::scorched returns.
        // Hay is the one floor tile with a collision shape.
        t.custom["burned_tile"] = v3(0, 6, 2);
        t.collision.push_back(collision_entry(9, DIAMOND));
      }
      t.navigation = true;
      s.tiles.push_back(t);
    }
  Json cl = layers({{"SFX", "String"}, {"flammable", "bool"}, {"burned_tile", "Vector3i"}});
  write_set(out, TileSetId::FLOOR, cl, {s});
}

void walls_set(Output& out) {
  write_atlas(out, info(TileSetId::WALLS, 0), wall_tile);
  SourceOut s{0};
  // Adds one wall cell whose collision and occluder share the same outline. house gives a tile its
  // invisible_tile entry and, unless it is a corner, the faded and dark alternatives; corners get
  // those in any case. flammable points burned_tile at column 7, row 0, the burned wall.
  auto add = [&](int ax, int ay, bool house, bool exterior, bool corner, bool flammable) {
    TileDef t{ax, ay};
    t.custom = Json{{"blood_R", !corner},
                    {"blood_L", corner},
                    {"light", exterior},
                    {"darkness_bool", false},
                    {"flammable", flammable}};
    if (house) t.custom["invisible_tile"] = v3(0, ax, ay);
    if (flammable) t.custom["burned_tile"] = v3(0, 7, 0);
    const Poly& p = corner ? CORNER_STRIPS : NORTH_STRIP;
    t.collision.push_back(collision_entry(8, p));
    t.occluder = poly_json(p);
    if (!corner) {
      // The mirrored wall shows its other side, so the two blood flags swap and light is turned
      // off even for exterior walls.
      Json mc{{"blood_R", false}, {"blood_L", true}, {"light", false}};
      t.alternatives = mirror_alts(t.custom, mc, Json::array({collision_entry(8, p, true)}), house);
    } else {
      t.alternatives = Json::array({Json{{"id", 0}}, Json{{"id", 1}, {"modulate", {1, 1, 1, 0.3}}},
                                    Json{{"id", 2}, {"modulate", {0.35, 0.35, 0.4, 1}}}});
    }
    s.tiles.push_back(t);
  };
  for (int style = 0; style < 4; ++style) {
    // Rows 0, 1 and 2 hold the plain wall, the window wall and the corner, as tiles::wall,
    // wall_window and wall_corner expect. Planks are the only style that burns, and interior walls
    // are the only ones without light.
    bool ext = style != tiles::INTERIOR, wood = style == tiles::PLANKS;
    add(style, 0, true, ext, false, wood);
    add(style, 1, true, ext, false, wood);
    add(style, 2, true, ext, true, wood);
  }
  for (int r = 4; r <= 6; ++r) add(r, 0, false, true, false, false);
  add(7, 0, false, false, false, false);
  // The fence passes flammable, so add first gives it the burned wall as its burned_tile. The loop
  // below replaces that value and has to run after these two calls.
  add(4, 1, false, true, false, true);
  add(5, 1, false, true, true, true);
  // The fence burns to nothing: an erase.
  for (auto& t : s.tiles)
    if (t.ay == 1 && (t.ax == 4 || t.ax == 5)) t.custom["burned_tile"] = v3(-1, -1, -1);
  Json cl = layers({{"blood_R", "bool"},
                    {"blood_L", "bool"},
                    {"light", "bool"},
                    {"invisible_tile", "Vector3i"},
                    {"darkness", "Vector4i"},
                    {"darkness_bool", "bool"},
                    {"flammable", "bool"},
                    {"burned_tile", "Vector3i"}});
  write_set(out, TileSetId::WALLS, cl, {s});
}

void doors_set(Output& out) {
  write_atlas(out, info(TileSetId::DOORS, 0), [](int ax, int) { return door_tile(ax); });
  SourceOut s{0};
  for (int ax = 0; ax < 4; ++ax) {
    TileDef t{ax, 0};
    // Clearing the lowest bit finds the closed half of a pair: columns 2 and 3 both give closed 2
    // and open 3. Both halves carry both references, so a door can be switched from either state.
    int closed = ax & ~1, open = closed + 1;
    t.custom = Json{{"door_open", v3(open, 0, 0)}, {"door_closed", v3(closed, 0, 0)}};
    // The mirrored entries keep alternative 1000, so a west door stays on the west edge when it
    // changes state.
    Json mc{{"door_open", v3(open, 0, 1000)}, {"door_closed", v3(closed, 0, 1000)}};
    Json mcol = Json::array();
    // Only the closed picture blocks movement and light. For an open door mcol stays empty, and
    // mirror_alts then adds no collision.
    if (ax == closed) {
      t.collision.push_back(collision_entry(8, NORTH_STRIP));
      t.occluder = poly_json(NORTH_STRIP);
      mcol.push_back(collision_entry(8, NORTH_STRIP, true));
    }
    t.alternatives = mirror_alts(t.custom, mc, mcol, false);
    s.tiles.push_back(t);
  }
  write_set(out, TileSetId::DOORS, layers({{"door_open", "Vector3i"}, {"door_closed", "Vector3i"}}), {s});
}

void frames_set(Output& out) {
  write_atlas(out, info(TileSetId::FRAMES, 0), [](int, int) { return glass_tile(false); });
  write_atlas(out, info(TileSetId::FRAMES, 1), [](int, int) { return glass_tile(true); });
  SourceOut whole{0}, broken{1};
  TileDef t{0, 0};
  // The triple names a cell and an alternative but no source; the broken picture sits at the same
  // cell in source 1. The mirrored pane points to 1000 to keep its edge.
  t.custom = Json{{"broken_window", v3(0, 0, 0)}};
  t.alternatives = mirror_alts(t.custom, Json{{"broken_window", v3(0, 0, 1000)}}, Json::array(), false);
  whole.tiles.push_back(t);
  TileDef b{0, 0};
  b.alternatives = mirror_alts(Json::object(), Json::object(), Json::array(), false);
  broken.tiles.push_back(b);
  write_set(out, TileSetId::FRAMES, layers({{"broken_window", "Vector3i"}}), {whole, broken});
}

// Writes a set that has a single source 0. Tiles are numbered row by row, so with 8 columns index
// 9 is column 1, row 1, and count may be lower than the number of cells but not higher. fill must
// set the collision itself, because the mirrored copy is made from it right afterwards.
void simple_set(Output& out, TileSetId set, int count, const std::function<Image(int, int)>& draw,
                const std::function<void(TileDef&)>& fill, const Json& custom_layers,
                bool mirrorable = false) {
  const SourceInfo& s = info(set, 0);
  write_atlas(out, s, draw);
  SourceOut so{0};
  for (int i = 0; i < count; ++i) {
    TileDef t{i % s.columns, i / s.columns};
    fill(t);
    if (mirrorable) {
      Json mcol = Json::array();
      for (auto& c : t.collision) {
        Json m = c;
        // Works on a copy, so the base tile keeps its own polygon while alternative 1000 gets the
        // one with x negated.
        for (auto& p : m["polygon"]) p[0] = -p[0].get<double>();
        mcol.push_back(m);
      }
      t.alternatives = mirror_alts(t.custom, Json::object(), mcol, false);
    }
    so.tiles.push_back(t);
  }
  write_set(out, set, custom_layers, {so});
}

void roof_set(Output& out) {
  const SourceInfo& s = info(TileSetId::ROOF, 0);
  // Undoes the row formula of tiles::roof, level + 8 * palette: row 11 is level 3 of palette 1.
  write_atlas(out, s, [](int ax, int ay) { return roof_tile(ax, ay % ROOF_LEVELS, ay / ROOF_LEVELS); });
  SourceOut so{0};
  for (int ay = 0; ay < s.rows; ++ay)
    for (int ax = 0; ax < s.columns; ++ax) so.tiles.push_back(TileDef{ax, ay});
  write_set(out, TileSetId::ROOF, Json::array(), {so});
}

void grass_set(Output& out) {
  write_atlas(out, info(TileSetId::GRASS, 0), grass_tile);
  write_atlas(out, info(TileSetId::GRASS, 1), [](int ax, int) { return tree_tile(ax); });
  SourceOut s0{0}, s1{1};
  for (int ax = 0; ax < 5; ++ax) {
    TileDef t{ax, 0};
    t.custom = Json{{"grass_high_quality", false}, {"flammable", false}};
    s0.tiles.push_back(t);
  }
  // Asking vegetation_marker for the cell keeps this set in line with the map builder. Ids 2, 3, 4
  // and 10 land in source 1 and the other seven in row 1 of source 0, so no two ids share a cell.
  for (int id = 0; id <= 10; ++id) {
    TileRef r = tiles::vegetation_marker(id);
    TileDef t{r.ax, r.ay};
    t.custom = Json{{"grass_high_quality", true}, {"grass_high_quality_id", id}, {"flammable", false}};
    (r.source == 0 ? s0 : s1).tiles.push_back(t);
  }
  Json cl = layers({{"grass_high_quality", "bool"},
                    {"grass_high_quality_id", "int"},
                    {"flammable", "bool"},
                    {"burned_tile", "Vector3i"}});
  write_set(out, TileSetId::GRASS, cl, {s0, s1});
}

void blood_sets(Output& out) {
  simple_set(
      out, TileSetId::BLOOD_WALL, 64, blood_wall_tile, [](TileDef&) {}, Json::array());
  simple_set(
      out, TileSetId::BLOOD_FLOOR, 16, blood_floor_tile, [](TileDef&) {}, Json::array());
}

// Built by hand because write_set emits only atlas sources, and this set also needs a scenes
// source with id 1. The atlas source is a single blank cell with no tiles, and its Tiled file is
// written directly.
void floor_objects_set(Output& out) {
  const SourceInfo& s = info(TileSetId::FLOOR_OBJECTS, 0);
  write_atlas(out, s, [](int, int) { return Image(32, 16); });
  write_tiled(out, s, {});
  Json j{{"name", "floor_objects"},
         {"tile_shape", "isometric"},
         {"tile_size", {32, 16}},
         {"custom_data_layers", Json::array()},
         {"sources",
          Json::array(
              {Json{{"id", 0},
                    {"kind", "atlas"},
                    {"texture", s.texture},
                    {"region_size", {32, 16}},
                    {"columns", 1},
                    {"rows", 1},
                    {"texture_offset", {0, 0}},
                    {"tiled_tileset", tiled_path(TileSetId::FLOOR_OBJECTS, 0)},
                    {"tiles", Json::array()}},
               Json{{"id", 1},
                    {"kind", "scenes"},
                    {"scenes",
                     Json::array({Json{{"id", 1}, {"scene", "map/placemente/bear_trap/bear_trap"}}})}}})}};
  out.write_json("map/tilesets/floor_objects.tileset.json", j, "tileset");
}

// The vegetation scenes draw these sprites with the sway shader.
void vegetation_sprites(Output& out) {
  const char* grass[] = {"high_green_grass", "medium_green_grass", "medium_yellow_grass",
                         "high_yellow_grass"};
  // Columns in row 1 of the grass atlas, matched by position to the names above. They are the
  // cells of marker ids 0, 1, 8 and 9; the sunflowers below use columns 2 to 4, the cells of ids 5
  // to 7.
  const int grass_col[] = {0, 1, 5, 6};
  for (int k = 0; k < 4; ++k)
    grass_tile(grass_col[k], 1)
        .save(out, std::string("map/vegetation/grass/grass_scene/") + grass[k] + ".png");
  for (int k = 1; k <= 3; ++k)
    grass_tile(1 + k, 1).save(out,
                              "map/vegetation/grass/sun_flower/sun_flower_" + std::to_string(k) + ".png");
  const char* trees[] = {"tree", "tree_2", "tree_3", "tree_4"};
  for (int k = 0; k < 4; ++k)
    tree_tile(k).save(out, std::string("map/vegetation/trees/trees_scene/") + trees[k] + ".png");
}

}  // namespace

// Writes every tile set, one after the other, and then the loose plant sprites. The counts given
// to simple_set must fit the grids in tile_sources, and the factor 8 in the lambdas must equal the
// column count listed there.
void generate_tilesets(Output& out) {
  floor_set(out);
  walls_set(out);
  doors_set(out);
  frames_set(out);
  simple_set(
      out, TileSetId::WINDOWS, 1, [](int, int) { return sill_tile(); },
      [](TileDef& t) { t.collision.push_back(collision_entry(8, NORTH_STRIP)); }, Json::array(), true);
  roof_set(out);
  simple_set(
      out, TileSetId::PROPS, tiles::PROP_COUNT, [](int ax, int ay) { return prop_tile(ay * 8 + ax); },
      [](TileDef& t) {
        int i = t.ay * 8 + t.ax;
        bool wood = i == tiles::TABLE || i == tiles::CHAIR || i == tiles::BOOKSHELF || i == tiles::HAY_BALE ||
                    i == tiles::WORKBENCH || i == tiles::SOFA;
        t.custom = Json{{"flammable", wood}};
        // PROP_BURNED is 14, so the target is source 0, column 14 % 8 = 6, row 14 / 8 = 1.
        if (wood) t.custom["burned_tile"] = v3(0, tiles::PROP_BURNED % 8, tiles::PROP_BURNED / 8);
        // Burned remains and the pump base get no collision shape, so a prop that burns down stops
        // blocking its cell.
        if (i != tiles::PROP_BURNED && i != tiles::GAS_PUMP_BASE)
          t.collision.push_back(collision_entry(8, INSET));
      },
      FIRE_LAYERS);
  simple_set(
      out, TileSetId::OBJECTS, tiles::OBJ_COUNT, [](int ax, int ay) { return object_tile(ay * 8 + ax); },
      [](TileDef& t) { t.collision.push_back(collision_entry(8, INSET)); }, Json::array());
  grass_set(out);
  // Six tiles match the v % 6 in tiles::graffiti, and the mirrored alternative serves its west
  // flag.
  simple_set(
      out, TileSetId::GRAFFITI, 6, [](int ax, int) { return graffiti_tile(ax); }, [](TileDef&) {},
      Json::array(), true);
  simple_set(
      out, TileSetId::POWER_LIGHT, 2, [](int ax, int) { return lamp_tile(ax); }, [](TileDef&) {},
      Json::array(), true);
  blood_sets(out);
  floor_objects_set(out);
  vegetation_sprites(out);
}

}  // namespace content
