/*
 * Turns a Tiled isometric map document into a Chunk node tree. Control runs from the map path
 * through read_map to from_json, which rejects an unusable document first, then collects the
 * tilesets, then creates the tile layers with their cells, then the object layers, and last the
 * screen notifier. Cells depend on the sorted tileset table, so that table must be complete before
 * the layer loop starts. Once the basic document checks pass, a bad tileset, layer or object costs
 * only itself: it is skipped or left empty and the rest of the chunk is still built. Facts about
 * tilesets are cached by path across maps.
 */
#include "game/world/chunk_map_loader.h"

#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/io/content.h"
#include "engine/tiles/tile_map_layer.h"
#include "game/environment/lamp_builder.h"
#include "game/world/chunk.h"
#include "game/world/tile_register.h"
#include "game/core/screen_notifier.h"

namespace game {
using namespace engine;

namespace {

// A path that does not resolve or a file that does not open gives nullopt without a log line, so
// callers report that case themselves. Only a parse failure is logged here.
std::optional<Json> read_json(const std::string& path) {
  std::filesystem::path file = content().resolve(path);
  std::ifstream in(file, std::ios::binary);
  if (file.empty() || !in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  std::string err;
  auto j = parse_json(ss.str(), &err);
  if (!j) print_error("[Chunk] \"{}\": {}", path, err);
  return j;
}

// Tiled keeps properties as a list of {name, type, value}.
const Json* property(const Json& obj, std::string_view name) {
  const Json* props = json_field(obj, "properties");
  if (!props || !props->is_array()) return nullptr;
  for (const Json& p : *props)
    if (p.is_object() && json_string(p, "name") == name) return json_field(p, "value");
  return nullptr;
}
std::string prop_string(const Json& obj, std::string_view name) {
  const Json* v = property(obj, name);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}
// A number written with a fraction, such as 3.0, does not count as an integer and gives nullopt,
// which callers treat the same as a missing property.
std::optional<int64_t> prop_int(const Json& obj, std::string_view name) {
  const Json* v = property(obj, name);
  if (v && v->is_number_integer()) return v->get<int64_t>();
  return std::nullopt;
}
bool prop_bool(const Json& obj, std::string_view name, bool def) {
  const Json* v = property(obj, name);
  return v && v->is_boolean() ? v->get<bool>() : def;
}

// Empty pieces are dropped but spaces are kept: "a,,b" gives "a" and "b", while "a, b" gives "a"
// and " b". An empty text gives an empty list.
std::vector<std::string> split_list(const std::string& text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  std::string part;
  while (std::getline(ss, part, ','))
    if (!part.empty()) out.push_back(part);
  return out;
}

double prop_number(const Json& obj, std::string_view name, double def) {
  const Json* v = property(obj, name);
  return v && v->is_number() ? v->get<double>() : def;
}

// A "light" marker is a lamp the clock switches.
std::unique_ptr<Node> make_lamp(const Json& o, const std::string& name) {
  LampSpec spec;
  spec.name = name;
  spec.groups = split_list(prop_string(o, "groups"));
  spec.color = Color::from_string(prop_string(o, "color"), spec.color);
  spec.energy = float(prop_number(o, "energy", 1));
  spec.range = float(prop_number(o, "range", 128));
  spec.height = float(prop_number(o, "height", 0));
  spec.head_x = float(prop_number(o, "head_x", 0));
  spec.cull_mask = LampBuilder::mask_from_bits(prop_string(o, "light_mask_bits"));
  // Without a boolean in the map, the field keeps the value LampSpec starts with.
  if (const Json* west = property(o, "glass_west"); west && west->is_boolean()) spec.glass_west = west->get<bool>();
  return LampBuilder::build(spec);
}

// One Tiled tileset of the map, as far as cells need it.
struct TiledSet {
  // Stays 0 in the cached entry, because the same tileset can start at a different GID in each
  // map; from_json fills it in on its own copy.
  uint32_t firstgid = 0;
  int columns = 1;
  int source = 0;
  bool ok = false;
};

// Results are cached for the life of the program, failures included, so a broken tileset is
// reported once per path and is not read again. The returned reference stays valid as the cache
// grows, since unordered_map does not move its elements.
const TiledSet& tiled_set_info(const std::string& path) {
  static std::unordered_map<std::string, TiledSet> cache;
  auto it = cache.find(path);
  if (it != cache.end()) return it->second;
  TiledSet t;
  if (auto j = read_json(path); j && j->is_object()) {
    auto cols = json_int(*j, "columns");
    auto src = prop_int(*j, "ht_source");
    // The column count must be above zero because from_json divides by it to find a tile's atlas
    // position.
    if (cols && *cols > 0 && src && *src >= 0) {
      t.columns = int(*cols);
      t.source = int(*src);
      t.ok = true;
    }
  }
  if (!t.ok) print_error("[Chunk] tileset \"{}\" is missing or has no columns and source", path);
  return cache.emplace(path, t).first->second;
}

// Tiled's isometric object space (16 units a cell) to the chunk's pixels.
Vector2 object_to_local(float x, float y) { return {x - y, (x + y) * 0.5f}; }

// The integer test has to come before is_number, which is also true for integers; swapped, whole
// numbers would turn into doubles. Null, arrays and objects become an empty Variant.
Variant property_variant(const Json& v) {
  if (v.is_boolean()) return Variant(v.get<bool>());
  if (v.is_number_integer()) return Variant(v.get<int64_t>());
  if (v.is_number()) return Variant(v.get<double>());
  if (v.is_string()) return Variant(v.get<std::string>());
  return Variant();
}

// Adds one child to the holder for each JSON object in the layer's list. The node comes from the
// first choice that works: a registered scene, then a lamp for type "light", then a plain Node2D
// marker. Whichever it is, it gets the same name, position and metadata treatment.
void build_objects(Node* holder, const Json& layer) {
  const Json* objects = json_field(layer, "objects");
  if (!objects || !objects->is_array()) return;
  for (const Json& o : *objects) {
    if (!o.is_object()) continue;
    std::string name = json_string(o, "name");
    if (name.empty()) name = "object_" + std::to_string(json_int(o, "id").value_or(0));
    // Tiled's axes run along the map's diagonals on screen: an object at (32, 16) lands at (32 -
    // 16, (32 + 16) / 2) = (16, 24).
    Vector2 pos = object_to_local(float(json_number(o, "x")), float(json_number(o, "y")));
    std::string scene = prop_string(o, "scene");
    // House parts name the part they are by its script.
    if (scene.empty()) scene = prop_string(o, "script");
    std::unique_ptr<Node> node;
    // A part whose scene exists is that scene; the others stay as markers
    // for the parts that are built later.
    if (!scene.empty() && content().has_scene(scene)) node = content().instantiate(scene);
    if (!node && json_string(o, "type") == "light") {
      node = make_lamp(o, name);
      pos.y += LampBuilder::SORT_NUDGE;
    }
    if (!node) node = std::make_unique<Node2D>();
    node->set_name(name);
    // A scene whose root is not a Node2D has no position to set and is added as it is.
    if (auto* n2 = dynamic_cast<Node2D*>(node.get())) n2->set_position(pos);
    node->set_meta("type", json_string(o, "type"));
    if (const Json* props = json_field(o, "properties"); props && props->is_array())
      for (const Json& p : *props)
        if (p.is_object() && json_field(p, "value"))
          node->set_meta(json_string(p, "name"), property_variant(p["value"]));
    if (const Json* poly = json_field(o, "polygon"); poly && poly->is_array()) {
      // Tiled stores polygon points as offsets from the object. The conversion is linear, so
      // converted offsets remain offsets from the node's position and need no further shift.
      PackedVector2Array pts;
      for (const Json& p : *poly)
        if (p.is_object())
          pts.push_back(object_to_local(float(json_number(p, "x")), float(json_number(p, "y"))));
      node->set_meta("polygon", Variant(std::move(pts)));
    }
    holder->add_child_node(std::move(node));
  }
}

// The two orders are separate: node_index decides the order in which sibling nodes are created,
// draw_index is the layer's place in the map and decides what draws over what. The json pointer
// borrows from the document, which must outlive the spec.
struct LayerSpec {
  const Json* json;
  int node_index;
  int draw_index;
};

}  // namespace

std::shared_ptr<TileSet> ChunkMapLoader::load_tile_set(ContentLibrary& lib, std::string_view path) {
  std::string p(path);
  if (!p.ends_with(".tileset.json")) p += ".tileset.json";
  return lib.load_as<TileSet>(p);
}

// Joins the file's folder and the relative path, then walks the parts. From "map/town/a.tmj",
// "../tilesets/w.tsj" becomes map, town, .., tilesets, w.tsj; the ".." removes "town" and leaves
// "map/tilesets/w.tsj".
std::string ChunkMapLoader::resolve_relative(std::string_view from_file, std::string_view relative) {
  std::vector<std::string> parts;
  std::string base(from_file);
  size_t slash = base.rfind('/');
  base = slash == std::string::npos ? std::string() : base.substr(0, slash);
  std::stringstream ss(base + "/" + std::string(relative));
  std::string part;
  while (std::getline(ss, part, '/')) {
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // Climbing above the root gives an empty string, which from_json takes as a reason to skip
      // the tileset.
      if (parts.empty()) return {};
      parts.pop_back();
    } else {
      parts.push_back(part);
    }
  }
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
  return ContentLibrary::normalize(out);
}

// Works in three steps: base64 to bytes, optional inflate, bytes to numbers. The output vector is
// written only after every check has passed, so a false result leaves its old contents in place
// and the caller must not read them as this layer's cells.
bool ChunkMapLoader::decode_layer_data(std::string_view text, std::string_view compression, size_t count,
                                       std::vector<uint32_t>& out) {
  // Built once, on the first call. Entries of -1 mark characters outside the base64 alphabet, and
  // the index is cast to uint8_t because a plain char may be negative.
  static const auto table = [] {
    std::array<int8_t, 256> t{};
    t.fill(-1);
    const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (int i = 0; i < 64; ++i) t[uint8_t(abc[i])] = int8_t(i);
    return t;
  }();
  std::vector<uint8_t> raw;
  raw.reserve(text.size() * 3 / 4);
  uint32_t acc = 0;
  int bits = 0;
  for (char ch : text) {
    if (ch == '=') break;
    if (ch == '\n' || ch == '\r' || ch == ' ') continue;
    int8_t v = table[uint8_t(ch)];
    if (v < 0) return false;
    // Six bits enter per character and a byte leaves once eight are waiting. For "AQ" the values
    // are 0 and 16: after the second, 12 bits are held, 4 stay behind, and 16 >> 4 gives the byte
    // 1. Older bits that overflow the accumulator have already been written out.
    acc = (acc << 6) | uint32_t(v);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      raw.push_back(uint8_t((acc >> bits) & 0xFF));
    }
  }
  const size_t want = count * 4;
  std::vector<uint8_t> bytes;
  if (compression == "zlib") {
    bytes.resize(want);
    uLongf len = uLongf(want);
    // The buffer has exactly the expected size, so a longer stream makes uncompress fail, and a
    // shorter one is caught by comparing len.
    if (uncompress(bytes.data(), &len, raw.data(), uLong(raw.size())) != Z_OK || len != want) return false;
  } else if (compression.empty()) {
    bytes = std::move(raw);
  } else {
    return false;
  }
  if (bytes.size() != want) return false;
  out.resize(count);
  // Assembling the number byte by byte gives the same result on any host byte order: 05 00 00 80
  // becomes 0x80000005.
  for (size_t i = 0; i < count; ++i)
    out[i] = uint32_t(bytes[i * 4]) | uint32_t(bytes[i * 4 + 1]) << 8 | uint32_t(bytes[i * 4 + 2]) << 16 |
             uint32_t(bytes[i * 4 + 3]) << 24;
  return true;
}

std::shared_ptr<const Json> ChunkMapLoader::read_map(std::string_view map_path) {
  std::string path(map_path);
  if (!path.ends_with(".tmj")) path += ".tmj";
  auto doc = read_json(path);
  if (!doc) {
    print_error("[Chunk] no map \"{}\"", path);
    return nullptr;
  }
  return std::make_shared<const Json>(std::move(*doc));
}

std::unique_ptr<Chunk> ChunkMapLoader::build(std::string_view map_path) {
  std::string path(map_path);
  // The suffix is added here as well as in read_map because from_json uses the full path to
  // resolve tilesets, name the chunk and word its log lines.
  if (!path.ends_with(".tmj")) path += ".tmj";
  auto doc = read_map(path);
  if (!doc) return nullptr;
  std::string err;
  auto chunk = from_json(*doc, path, &err);
  if (!chunk) print_error("[Chunk] map \"{}\": {}", path, err);
  return chunk;
}

std::unique_ptr<Chunk> ChunkMapLoader::from_json(const Json& doc, const std::string& map_path,
                                                 std::string* error) {
  // Used for the document checks alone, which are the only cases that return null; later problems
  // are logged or skipped.
  auto fail = [&](const char* why) -> std::unique_ptr<Chunk> {
    if (error) *error = why;
    return nullptr;
  };
  if (!doc.is_object() || json_string(doc, "orientation") != "isometric") return fail("not an isometric map");
  // The limit of 4096 a side keeps the cell count at 16,777,216 or less, so a decoded layer is at
  // most 64 MiB and cell indexes fit an int.
  auto width = json_int(doc, "width"), height = json_int(doc, "height");
  if (!width || !height || *width <= 0 || *height <= 0 || *width > 4096 || *height > 4096)
    return fail("bad map size");
  const Json* layers = json_field(doc, "layers");
  if (!layers || !layers->is_array()) return fail("no layers");

  // Tilesets by first GID, for the largest-first-GID-not-above lookup.
  std::vector<TiledSet> sets;
  if (const Json* ts = json_field(doc, "tilesets"); ts && ts->is_array())
    for (const Json& t : *ts) {
      if (!t.is_object()) continue;
      int64_t first = json_int(t, "firstgid").value_or(0);
      std::string src = resolve_relative(map_path, json_string(t, "source"));
      if (first <= 0 || first > int64_t(GID_MASK) || src.empty()) continue;
      // A copy, so that setting firstgid does not alter the shared cache entry.
      TiledSet info = tiled_set_info(src);
      info.firstgid = uint32_t(first);
      // A tileset that failed to load is still added. It keeps its GID range occupied, so its
      // cells are left empty instead of being matched to the tileset before it.
      sets.push_back(info);
    }
  std::sort(sets.begin(), sets.end(),
            [](const TiledSet& a, const TiledSet& b) { return a.firstgid < b.firstgid; });

  // With no slash, rfind returns npos and adding 1 wraps to 0, which keeps the whole string.
  // "map/town_a.tmj" gives "town_a".
  std::string stem = map_path.substr(map_path.rfind('/') + 1);
  stem = stem.substr(0, stem.rfind('.'));
  auto chunk = std::make_unique<Chunk>(stem);
  chunk->set_meta("chunk_key", prop_string(doc, "chunk_key"));
  chunk->set_meta("zone", prop_string(doc, "zone"));
  // The main menu's background town shows and hides in its own form.
  if (prop_string(doc, "chunk_key") == "menu") chunk->set_form(Chunk::menu_form());
  // Everything standing in the chunk sorts by y with the bodies of the match.
  chunk->set_y_sort_enabled(true);
  auto* tilemaps = chunk->create_child<Node2D>("tilemaps");
  tilemaps->set_y_sort_enabled(true);

  std::vector<LayerSpec> tile_layers;
  // If several groups are named "tilemaps", the last one is used. With none, the chunk has no tile
  // layers but its top-level object layers are still built.
  const Json* group = nullptr;
  for (const Json& l : *layers)
    if (l.is_object() && json_string(l, "type") == "group" && json_string(l, "name") == "tilemaps")
      group = &l;
  if (const Json* inner = group ? json_field(*group, "layers") : nullptr; inner && inner->is_array()) {
    int draw = 0;
    for (const Json& l : *inner)
      if (l.is_object() && json_string(l, "type") == "tilelayer")
        tile_layers.push_back({&l, int(prop_int(l, "node_index").value_or(1000 + draw)), draw++});
  }
  // Layers without a node_index were given 1000 plus their map position, so they normally follow
  // the numbered ones; the stable sort keeps ties in map order.
  std::stable_sort(tile_layers.begin(), tile_layers.end(),
                   [](const LayerSpec& a, const LayerSpec& b) { return a.node_index < b.node_index; });

  const size_t count = size_t(*width) * size_t(*height);
  std::vector<uint32_t> gids;
  const int draw_count = int(tile_layers.size());
  for (const LayerSpec& spec : tile_layers) {
    const Json& l = *spec.json;
    // A wall layer with the start-up script sets the chunk's light masks.
    const bool tile_register = prop_string(l, "script") == TileRegister::SCRIPT;
    TileMapLayer* layer = tile_register ? tilemaps->create_child<TileRegister>(json_string(l, "name"))
                                        : tilemaps->create_child<TileMapLayer>(json_string(l, "name"));
    std::string lname = layer->get_name();
    if (lname == "floor_layer" || lname == "blood_floor_layer" || lname == "grass_layer") {
      // Ground: drawn in the map's order, under whatever stands on it.
      layer->set_z_index(spec.draw_index - draw_count);
    } else {
      // Standing art (walls and what hangs on them, doors, props, lamps,
      // roofs) sorts cell by cell with the bodies; at one cell the layers
      // keep the map's order.
      layer->set_y_sort_enabled(true);
      layer->set_y_sort_bias(double(spec.draw_index) * 1e-3);
    }
    // An upper storey draws over the ground floor, as its survivors do.
    if (auto z = prop_int(l, "z_index"); z && *z >= -16 && *z <= 16) layer->set_z_index(int(*z));
    std::string tile_set = prop_string(l, "tile_set");
    if (!tile_set.empty()) layer->set_tile_set(load_tile_set(content(), tile_set));
    if (auto q = prop_int(l, "quadrant_size"); q && *q > 0) layer->set_rendering_quadrant_size(int(*q));
    layer->set_collision_enabled(prop_bool(l, "collision", false));
    // Light-mask bits count from 0, as the lamps' do.
    if (auto bit = prop_int(l, "light_mask"); bit && *bit >= 0 && *bit <= 31) layer->set_light_mask(1u << *bit);
    for (const std::string& g : split_list(prop_string(l, "node_groups"))) layer->add_to_group(g);
    if (std::string script = prop_string(l, "script"); !script.empty()) layer->set_meta("script", script);
    if (!json_bool(l, "visible", true)) layer->set_visible(false);

    auto lw = json_int(l, "width"), lh = json_int(l, "height");
    // A layer that lacks a width or height also differs here. The node stays in the tree with its
    // settings, just without cells.
    if (lw != width || lh != height) {
      print_error("[Chunk] \"{}\" layer {}: size differs from the map; left empty", map_path,
                  layer->get_name());
      continue;
    }
    if (!decode_layer_data(json_string(l, "data"), json_string(l, "compression"), count, gids)) {
      print_error("[Chunk] \"{}\" layer {}: cell data does not decode; left empty", map_path,
                  layer->get_name());
      continue;
    }
    for (size_t i = 0; i < count; ++i) {
      uint32_t raw = gids[i];
      // The top three bits are flags, not part of the GID. Of these only the horizontal flip is
      // used: 0x80000005 is tile 5 with the mirrored alternative.
      uint32_t gid = raw & GID_MASK;
      if (gid == 0) continue;
      // upper_bound finds the first tileset starting above the GID, so the owner is the one before
      // it. With first GIDs 1 and 101 and 10 columns, GID 137 belongs to the second: local index
      // 36, atlas position (6, 3).
      auto it = std::upper_bound(sets.begin(), sets.end(), gid,
                                 [](uint32_t g, const TiledSet& s) { return g < s.firstgid; });
      // A GID below the first tileset has no owner, and stepping back from begin would be invalid.
      if (it == sets.begin()) continue;
      const TiledSet& ts = *(it - 1);
      if (!ts.ok) continue;
      int local = int(gid - ts.firstgid);
      // Cells are stored row by row: in a map 100 wide, index 205 is cell (5, 2).
      Vector2i cell(int(i % size_t(*width)), int(i / size_t(*width)));
      layer->set_cell(cell, ts.source, {local % ts.columns, local / ts.columns},
                      (raw & FLIP_H) ? FLIPPED_ALTERNATIVE : 0);
    }
  }

  // Object layers: inside "tilemaps" (the window holder) and at the top.
  if (const Json* inner = group ? json_field(*group, "layers") : nullptr; inner && inner->is_array())
    for (const Json& l : *inner)
      if (l.is_object() && json_string(l, "type") == "objectgroup") {
        // An "inline" layer puts its objects beside the tile layers (a two-floor
        // house's switch, whose upper storey is tile layers of the chunk).
        if (prop_bool(l, "inline", false)) {
          build_objects(tilemaps, l);
          continue;
        }
        auto* holder = tilemaps->create_child<Node2D>(json_string(l, "name"));
        holder->set_y_sort_enabled(true);
        build_objects(holder, l);
      }
  for (const Json& l : *layers) {
    if (!l.is_object() || json_string(l, "type") != "objectgroup") continue;
    // A "node" property takes precedence over the layer's own name for the holder.
    std::string name = prop_string(l, "node");
    if (name.empty()) name = json_string(l, "name");
    auto* holder = chunk->create_child<Node2D>(name);
    holder->set_y_sort_enabled(true);
    if (auto kind = prop_int(l, "kind")) holder->set_meta("kind", *kind);
    build_objects(holder, l);
  }

  auto* notifier = chunk->create_child<ScreenNotifier>();
  // Kept unless "notifier_rect" is a string holding a JSON array of exactly four numbers, such as
  // "[0, 0, 640, 320]".
  Rect2 rect(-1152, -128, 2304, 1280);
  if (auto r = parse_json(prop_string(doc, "notifier_rect"));
      r && r->is_array() && r->size() == 4 &&
      std::all_of(r->begin(), r->end(), [](const Json& v) { return v.is_number(); }))
    rect = Rect2((*r)[0].get<float>(), (*r)[1].get<float>(), (*r)[2].get<float>(), (*r)[3].get<float>());
  notifier->set_rect(rect);
  // Returning the unique_ptr moves ownership but not the Chunk itself, so this raw pointer stays
  // correct in the callbacks for as long as the chunk lives.
  Chunk* c = chunk.get();
  notifier->screen_entered.connect(c, [c] { (void)c->on_screen_entered(); });
  notifier->screen_exited.connect(c, [c] { (void)c->on_screen_exited(); });
  return chunk;
}

}  // namespace game
