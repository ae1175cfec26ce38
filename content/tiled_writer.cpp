/*
 * Turns a ChunkMap into a Tiled JSON map. write_tiled_map takes the fixed layers in drawing order,
 * then the extra tile layers, then the object layers; each cell goes through Gids to a global tile
 * number, and the numbers are packed as bytes, then zlib, then base64. layer_info supplies the
 * settings written as properties of the fixed layers. Gids numbers the tile sources once, on the
 * first call, so tile_sources() has to be complete by then and keep its order afterwards.
 */
#include <zlib.h>

#include <stdexcept>

#include "content/map_model.h"

namespace content {

// The layer number is the row index, so the rows must stand in the order of the layer constants,
// and the argument must lie in 0..LAYER_COUNT-1.
const LayerInfo& layer_info(int layer) {
  static const LayerInfo table[LAYER_COUNT] = {
      {"wall_layer", TileSetId::WALLS, 256, true, "wall_layers", "wall", 18},
      {"graffiti_layer", TileSetId::GRAFFITI, 32, false, "", "", 0},
      {"grass_layer", TileSetId::GRASS, 32, false, "", "", 17},
      {"frames_layer", TileSetId::FRAMES, 32, false, "", "", 0},
      {"roof_layer", TileSetId::ROOF, 32, false, "", "", 0},
      {"door_layer", TileSetId::DOORS, 256, true, "", "", 0},
      {"props_layer", TileSetId::PROPS, 256, true, "", "", 18},
      {"floor_layer", TileSetId::FLOOR, 256, true, "floor_layers", "tilemap_floor", 19},
      {"objects_layer", TileSetId::OBJECTS, 256, true, "", "", 0},
      {"power_light", TileSetId::POWER_LIGHT, 32, false, "", "", 0},
      {"windows_layer", TileSetId::WINDOWS, 256, true, "", "", 0},
      {"blood_layer", TileSetId::BLOOD_WALL, 32, false, "blood_layer", "", 0},
      {"blood_floor_layer", TileSetId::BLOOD_FLOOR, 32, false, "floor_layers", "", 0},
  };
  return table[layer];
}

// Returns the first layer of that name, or appends an empty one at the end; write_tiled_map keeps
// this order in the file.
ObjectLayer& ChunkMap::objects(const std::string& layer_name) {
  for (auto& l : object_layers)
    if (l.name == layer_name) return l;
  object_layers.push_back(ObjectLayer{layer_name, {}, Json::object()});
  return object_layers.back();
}

namespace {

// Joins 3 bytes into 24 bits and cuts them into four 6-bit indexes into the alphabet, so "Man"
// becomes TWFu. Empty input gives an empty string.
std::string base64(const std::string& in) {
  static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  size_t i = 0;
  // Written as i + 2 < size because size - 2 would wrap around for inputs under 2 bytes.
  for (; i + 2 < in.size(); i += 3) {
    // The uint8_t casts stop bytes from 0x80 up being sign-extended, which would flood the higher
    // bits of n.
    uint32_t n = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
    out += t[n >> 18], out += t[(n >> 12) & 63], out += t[(n >> 6) & 63], out += t[n & 63];
  }
  // One byte left over gives two characters and two pads ("M" becomes TQ==); two give three and
  // one ("Ma" becomes TWE=).
  if (i + 1 == in.size()) {
    uint32_t n = uint8_t(in[i]) << 16;
    out += t[n >> 18], out += t[(n >> 12) & 63], out += "==";
  } else if (i + 2 == in.size()) {
    uint32_t n = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8);
    out += t[n >> 18], out += t[(n >> 12) & 63], out += t[(n >> 6) & 63], out += '=';
  }
  return out;
}

std::string zlib_compress(const std::string& raw) {
  // len goes in as the room available, for which compressBound gives the worst case, and comes
  // back as the size used, to which the string is then cut.
  uLongf len = compressBound(uLong(raw.size()));
  std::string out(len, '\0');
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(raw.data()),
                uLong(raw.size()), 9) != Z_OK)
    throw std::runtime_error("zlib failed");
  out.resize(len);
  return out;
}

// Rewrites a plain key/value object as Tiled's list of typed properties: collision = true becomes
// name "collision", type "bool", value true. Integers are tested before numbers in general, as
// is_number also accepts them and would label them float. Arrays and objects are stored as their
// JSON text under type "string".
Json props_json(const Json& p) {
  Json a = Json::array();
  for (auto& [k, v] : p.items()) {
    const char* type = v.is_boolean()          ? "bool"
                       : v.is_number_integer() ? "int"
                       : v.is_number()         ? "float"
                                               : "string";
    a.push_back(
        Json{{"name", k}, {"type", type}, {"value", v.is_array() || v.is_object() ? Json(v.dump()) : v}});
  }
  return a;
}

// Gives each tile source a run of consecutive numbers, one per tile. Numbering starts at 1 because
// 0 means an empty cell: if the first source has 8 columns and 3 rows it takes 1..24, and the next
// begins at 25.
struct Gids {
  std::vector<int> first;  // per tile_sources() index
  Json tilesets = Json::array();
  Gids() {
    int gid = 1;
    for (auto& s : tile_sources()) {
      first.push_back(gid);
      tilesets.push_back(Json{{"firstgid", gid},
                              {"source", std::string("../../tilesets/tiled/") + tileset_name(s.set) + "_" +
                                             std::to_string(s.source) + ".tsj"}});
      gid += s.columns * s.rows;
    }
  }
  // Finds the source by set and source number, then counts row by row: with first 1 and 8 columns,
  // the tile at ax 2, ay 1 is 1 + 8 + 2 = 11. ax must be below the column count, or the sum names
  // a tile in another row. An unmatched source throws.
  uint32_t gid(const TileRef& t) const {
    if (t.empty()) return 0;
    const auto& src = tile_sources();
    for (size_t k = 0; k < src.size(); ++k)
      if (src[k].set == t.set && src[k].source == t.source) {
        uint32_t g = uint32_t(first[k] + t.ay * src[k].columns + t.ax);
        // Alternative 1000 is the mirrored tile: Tiled's horizontal flip bit.
        if (t.alt == 1000) g |= 0x80000000u;
        return g;
      }
    throw std::runtime_error("tile from an unknown source");
  }
};

// An object without a polygon is written as a Tiled point. Polygon corners are copied unchanged,
// and Tiled reads them as offsets from the object's x and y.
Json object_json(const MapObject& o, int id) {
  Json j{{"id", id},   {"name", o.name}, {"type", o.type}, {"x", o.x},       {"y", o.y},
         {"width", 0}, {"height", 0},    {"rotation", 0},  {"visible", true}};
  if (o.polygon.empty()) {
    j["point"] = true;
  } else {
    Json poly = Json::array();
    for (auto [x, y] : o.polygon) poly.push_back(Json{{"x", x}, {"y", y}});
    j["polygon"] = poly;
  }
  if (!o.properties.empty()) j["properties"] = props_json(o.properties);
  return j;
}

}  // namespace

void write_tiled_map(Output& out, const std::string& path, const ChunkMap& m) {
  static const Gids gids;
  // Both counters run through the whole map, since Tiled wants ids unique across nested and
  // top-level layers. The group takes layer id 1 and the first tile layer 2.
  int layer_id = 1, object_id = 1;
  Json group{{"id", layer_id++},
             {"name", "tilemaps"},
             {"type", "group"},
             {"opacity", 1},
             {"visible", true},
             {"x", 0},
             {"y", 0}};
  Json inner = Json::array();
  // Tiled draws the first layer at the bottom, so the layers go in drawing
  // order; "node_index" keeps the order the chunk's nodes have.
  const int draw_order[LAYER_COUNT] = {FLOOR_L,   BLOOD_FLOOR_L, GRASS_L,    PROPS_L, OBJECTS_L,
                                       WINDOWS_L, WALL_L,        GRAFFITI_L, BLOOD_L, FRAMES_L,
                                       DOOR_L,    POWER_L,       ROOF_L};
  // A tile layer: each cell's gid as 4 little-endian bytes, zlib-packed in
  // base64, as Tiled stores it.
  auto tile_layer = [&](const std::string& name, const std::vector<TileRef>& cells, const Json& props) {
    std::string raw;
    raw.reserve(cells.size() * 4);
    for (const TileRef& t : cells) {
      uint32_t g = gids.gid(t);
      for (int b = 0; b < 4; ++b) raw += char((g >> (8 * b)) & 0xFF);
    }
    inner.push_back(Json{{"id", layer_id++},
                         {"name", name},
                         {"type", "tilelayer"},
                         {"x", 0},
                         {"y", 0},
                         {"width", m.width},
                         {"height", m.height},
                         {"opacity", 1},
                         {"visible", true},
                         {"encoding", "base64"},
                         {"compression", "zlib"},
                         {"data", base64(zlib_compress(raw))},
                         {"properties", props_json(props)}});
  };
  for (int l : draw_order) {
    const LayerInfo& li = layer_info(l);
    Json props{{"node_index", l},
               {"tile_set", std::string("map/tilesets/") + tileset_name(li.set)},
               {"quadrant_size", li.quadrant},
               {"collision", li.collision}};
    // Optional settings are left out when blank or 0. These two are tested through their first
    // character, so the pointers must not be null.
    if (*li.register_group) props["register_group"] = li.register_group;
    if (*li.node_groups) props["node_groups"] = li.node_groups;
    if (li.light_mask) props["light_mask"] = li.light_mask;
    if (l == WALL_L) props["script"] = "map/chunk/tile_register";
    tile_layer(li.name, m.layers[l], props);
  }
  for (const ExtraTileLayer& x : m.extra_layers)
    tile_layer(x.name, x.cells,
               Json{{"node_index", x.node_index},
                    {"tile_set", std::string("map/tilesets/") + tileset_name(x.set)},
                    {"quadrant_size", 32},
                    {"collision", x.collision},
                    {"z_index", x.z_index}});
  auto object_layer = [&](const ObjectLayer& ol) {
    Json objs = Json::array();
    for (auto& o : ol.objects) objs.push_back(object_json(o, object_id++));
    Json j{{"id", layer_id++},
           {"name", ol.name},
           {"type", "objectgroup"},
           {"draworder", "index"},
           {"opacity", 1},
           {"visible", true},
           {"x", 0},
           {"y", 0},
           {"objects", objs}};
    if (!ol.properties.empty()) j["properties"] = props_json(ol.properties);
    return j;
  };
  for (auto& ol : m.tilemap_objects) inner.push_back(object_layer(ol));
  // The group receives a copy of inner, so this has to follow the last push into it, and the group
  // itself must be finished before it goes into layers.
  group["layers"] = inner;
  Json layers = Json::array({group});
  for (auto& ol : m.object_layers) layers.push_back(object_layer(ol));
  // Built last because nextlayerid and nextobjectid must be the counters' values after every layer
  // and object has taken its id.
  Json j{{"type", "map"},
         {"version", "1.8"},
         {"tiledversion", "1.8.2"},
         {"orientation", "isometric"},
         {"renderorder", "right-down"},
         {"width", m.width},
         {"height", m.height},
         {"tilewidth", 32},
         {"tileheight", 16},
         {"infinite", false},
         {"nextlayerid", layer_id},
         {"nextobjectid", object_id},
         {"properties", props_json(m.properties)},
         {"tilesets", gids.tilesets},
         {"layers", layers}};
  out.write_json(path, j, "map");
}

}  // namespace content
