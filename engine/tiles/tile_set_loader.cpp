/*
 * Builds a TileSet from JSON text. load and the loader that install registers both read a file and
 * hand its text to parse, which sets up the tile size and the navigation and custom data layers
 * before walking the sources, because apply relies on them while filling each tile. Text that is
 * not JSON or has no source list yields null with an error, whereas a bad tile or alternative is
 * reported and left behind while the rest still loads. A Context carries the set, its path and the
 * physics layers made so far from tile to tile.
 */
#include "engine/tiles/tile_set_loader.h"

#include <fstream>
#include <map>
#include <sstream>

#include "engine/core/log.h"
#include "engine/io/content.h"
#include "engine/io/json.h"

namespace engine {

namespace {

VariantType type_named(const std::string& t) {
  if (t == "bool") return VariantType::BOOL;
  if (t == "int") return VariantType::INT;
  if (t == "float") return VariantType::FLOAT;
  if (t == "String" || t == "string") return VariantType::STRING;
  if (t == "Vector2i") return VariantType::VECTOR2I;
  if (t == "Vector3i") return VariantType::VECTOR3I;
  if (t == "Vector4i") return VariantType::VECTOR4I;
  // An unknown type name is not an error: the layer is still made, with nil as its default value.
  return VariantType::NIL;
}

bool read_ints(const Json& j, int32_t* out, size_t n) {
  // The length must match exactly. On false, `out` may already be partly written, so callers use
  // it only after true.
  if (!j.is_array() || j.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (!j[i].is_number_integer()) return false;
    out[i] = j[i].get<int32_t>();
  }
  return true;
}

// Custom data values: booleans, integers, texts, or integer arrays of 2 to 4.
Variant custom_value(const Json& j) {
  if (j.is_boolean()) return j.get<bool>();
  if (j.is_number_integer()) return j.get<int64_t>();
  if (j.is_number_float()) return j.get<double>();
  if (j.is_string()) return j.get<std::string>();
  // Since each read demands an exact length, at most one of the three can succeed. An array of
  // another length, or one holding a fraction, becomes nil.
  int32_t v[4];
  if (read_ints(j, v, 2)) return Vector2i{v[0], v[1]};
  if (read_ints(j, v, 3)) return Vector3i{v[0], v[1], v[2]};
  if (read_ints(j, v, 4)) return Vector4i{v[0], v[1], v[2], v[3]};
  return {};
}

bool read_polygon(const Json& j, std::vector<Vector2>& out) {
  // Two points are enough, so a single segment is accepted as well as a closed shape.
  if (!j.is_array() || j.size() < 2) return false;
  for (const Json& p : j) {
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) return false;
    float x = p[0].get<float>(), y = p[1].get<float>();
    // JSON has no infinity, but a number such as 1e39 is too big for a float and must not get into
    // the shapes.
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    out.push_back({x, y});
  }
  return true;
}

// Lives only during one parse, as it holds references to the set and path.
struct Context {
  TileSet& set;
  const std::string& path;
  std::map<int, int> physics_by_number;  // layer number (from 1) -> physics layer index
  int physics_layer(int number) {
    // Files name collision layers by number, tile data by index. Indices follow first use across
    // all sources: if 3 is met first and then 1, they become indices 0 and 1, with bits 4 and 1.
    // Repeated numbers share one layer.
    auto it = physics_by_number.find(number);
    if (it != physics_by_number.end()) return it->second;
    int idx = set.add_physics_layer();
    // Bits exist for 1 to 32 only; any other number gets a layer with no bits, which also avoids
    // an invalid shift.
    set.set_physics_layer_collision_layer(idx, number >= 1 && number <= 32 ? 1u << (number - 1) : 0u);
    set.set_physics_layer_collision_mask(idx, 0);
    physics_by_number[number] = idx;
    return idx;
  }
};

// Fills `d` from a tile or alternative entry; returns false on a bad field.
bool apply(Context& ctx, const Json& e, TileData& d) {
  if (const Json* cd = json_field(e, "custom_data")) {
    if (!cd->is_object()) return false;
    for (auto it = cd->begin(); it != cd->end(); ++it) {
      int layer = ctx.set.get_custom_data_layer_by_name(it.key());
      // An unknown name costs only this value, not the tile.
      if (layer < 0) {
        print_warning("tile set \"{}\": no custom data layer \"{}\"", ctx.path, it.key());
        continue;
      }
      d.set_custom_data_by_layer_id(layer, custom_value(it.value()));
    }
  }
  if (const Json* col = json_field(e, "collision")) {
    if (!col->is_array()) return false;
    // A collision list replaces what an alternative inherited instead of adding to it, so an empty
    // list removes all collision. Without the field the inherited polygons stay.
    for (int l = 0; l < ctx.set.get_physics_layers_count(); ++l) d.clear_collision_polygons(l);
    for (const Json& c : *col) {
      auto number = json_int(c, "layer");
      std::vector<Vector2> poly;
      const Json* p = json_field(c, "polygon");
      // Returning here can leave `d` half filled, so the caller has to discard a tile or
      // alternative that failed.
      if (!number || !p || !read_polygon(*p, poly)) return false;
      d.add_collision_polygon(ctx.physics_layer(int(*number)), std::move(poly));
    }
  }
  if (const Json* nav = json_field(e, "navigation"); nav && nav->is_boolean()) {
    Vector2i ts = ctx.set.get_tile_size();
    // True makes the whole cell walkable: for 32 x 16 tiles the diamond (0, -8), (16, 0), (0, 8),
    // (-16, 0) around the centre. False clears a polygon taken over from the base tile.
    float hw = ts.x * 0.5f, hh = ts.y * 0.5f;
    if (nav->get<bool>())
      d.set_navigation_polygon(0, {{{0, -hh}, {hw, 0}, {0, hh}, {-hw, 0}}});
    else
      d.set_navigation_polygon(0, {});
  }
  if (const Json* m = json_field(e, "modulate")) {
    if (!m->is_array() || m->size() != 4) return false;
    float c[4];
    for (size_t i = 0; i < 4; ++i) {
      if (!(*m)[i].is_number()) return false;
      c[i] = (*m)[i].get<float>();
    }
    d.set_modulate(Color(c[0], c[1], c[2], c[3]));
  }
  // A flip of the wrong type is ignored, as navigation is above, whereas a malformed modulate
  // fails the entry.
  if (const Json* f = json_field(e, "flip_h"); f && f->is_boolean()) d.set_flip_h(f->get<bool>());
  if (const Json* f = json_field(e, "flip_v"); f && f->is_boolean()) d.set_flip_v(f->get<bool>());
  return true;
}

}  // namespace

std::shared_ptr<TileSet> TileSetLoader::parse(std::string_view text, const std::string& path) {
  std::string err;
  auto j = parse_json(text, &err);
  const Json* sources = j && j->is_object() ? json_field(*j, "sources") : nullptr;
  if (!sources || !sources->is_array()) {
    print_error("tile set \"{}\": {}", path, j ? "no \"sources\" list" : err);
    return nullptr;
  }
  auto set = std::make_shared<TileSet>();
  set->set_path(path);
  int32_t ts[2];
  // A missing or malformed size keeps the set's default of 32 x 16.
  if (const Json* size = json_field(*j, "tile_size"); size && read_ints(*size, ts, 2))
    set->set_tile_size({ts[0], ts[1]});
  // This is navigation layer 0, the one apply writes its polygons to.
  set->add_navigation_layer();
  // These have to exist before any tile is read, since apply finds them by name. Their order in
  // the file gives their indices.
  if (const Json* layers = json_field(*j, "custom_data_layers"); layers && layers->is_array())
    for (const Json& l : *layers)
      set->add_custom_data_layer(json_string(l, "name"), type_named(json_string(l, "type")));
  Context ctx{*set, path, {}};

  for (const Json& s : *sources) {
    auto id = json_int(s, "id");
    std::string kind = json_string(s, "kind");
    // Ids must be explicit because cells refer to sources by them, and add_source would take a
    // negative one as a request for the next free id.
    if (!id || *id < 0) {
      print_error("tile set \"{}\": a source without an id is skipped", path);
      continue;
    }
    if (kind == "scenes") {
      auto src = std::make_unique<TileSetScenesCollectionSource>();
      if (const Json* scenes = json_field(s, "scenes"); scenes && scenes->is_array())
        for (const Json& sc : *scenes) {
          auto sid = json_int(sc, "id");
          std::string scene = json_string(sc, "scene");
          // Entries lacking an id or a scene are passed over without a message.
          if (sid && !scene.empty()) src->create_scene_tile(scene, int(*sid));
        }
      set->add_source(std::move(src), int(*id));
      continue;
    }
    if (kind != "atlas") {
      print_error("tile set \"{}\": source {} of unknown kind \"{}\" skipped", path, *id, kind);
      continue;
    }
    auto owned = std::make_unique<TileSetAtlasSource>();
    TileSetAtlasSource* src = owned.get();
    set->add_source(std::move(owned), int(*id));
    src->set_texture_path(json_string(s, "texture"));
    // Read with the tile set (on a loading screen), not when its first tile
    // comes into view.
    src->get_texture();
    int32_t v[2];
    if (const Json* r = json_field(s, "region_size"); r && read_ints(*r, v, 2))
      src->set_texture_region_size({v[0], v[1]});
    Vector2i offset;
    if (const Json* o = json_field(s, "texture_offset"); o && read_ints(*o, v, 2)) offset = {v[0], v[1]};
    const Json* tiles = json_field(s, "tiles");
    // A source without a tile list stays in the set, just empty.
    if (!tiles || !tiles->is_array()) continue;
    for (const Json& t : *tiles) {
      const Json* at = json_field(t, "atlas");
      // The order of the tests matters: `v` is filled by read_ints before create_tile uses it.
      // create_tile then refuses negative and repeated cells.
      if (!at || !read_ints(*at, v, 2) || !src->create_tile({v[0], v[1]})) {
        print_error("tile set \"{}\": source {}: a tile with a bad or repeated atlas cell is skipped", path,
                    *id);
        continue;
      }
      Vector2i atlas{v[0], v[1]};
      TileData* base = src->get_tile_data(atlas, 0);
      // Set before the alternatives are copied from the base, so they share the source's offset.
      base->set_texture_origin(offset);
      if (!apply(ctx, t, *base)) {
        print_error("tile set \"{}\": tile {} has a bad field and is skipped", path, atlas.to_string());
        // Removal throws away whatever apply had already filled in; the tile's alternatives are
        // not read at all.
        src->remove_tile(atlas);
        continue;
      }
      const Json* alts = json_field(t, "alternatives");
      if (!alts || !alts->is_array()) continue;
      for (const Json& a : *alts) {
        auto aid = json_int(a, "id");
        // A negative id would make create_alternative_tile choose one itself, and no cell in the
        // data could know it.
        if (!aid || *aid < 0) continue;
        // An entry with id 0 edits the base tile in place. Alternatives listed after it inherit
        // those edits, while earlier ones were copied before them.
        TileData* d = *aid == 0 ? base : nullptr;
        if (!d) {
          if (src->create_alternative_tile(atlas, int(*aid)) < 0) continue;
          d = src->get_tile_data(atlas, int(*aid));
          *d = *base;  // an alternative inherits the tile, then overrides
        }
        if (!apply(ctx, a, *d)) {
          print_error("tile set \"{}\": tile {} alternative {} has a bad field and is skipped", path,
                      atlas.to_string(), *aid);
          if (*aid != 0) src->remove_alternative_tile(atlas, int(*aid));
        }
      }
    }
  }
  return set;
}

std::shared_ptr<TileSet> TileSetLoader::load(ContentLibrary& lib, std::string_view path) {
  auto file = lib.resolve(path);
  if (file.empty()) {
    print_error("refused tile set path \"{}\"", path);
    return nullptr;
  }
  std::ifstream in(file);
  if (!in) {
    print_error("missing tile set \"{}\"", path);
    return nullptr;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  // The normalized path serves both as the set's own path and as its key in the library, so
  // different spellings of one path lead to the same entry.
  std::string key = ContentLibrary::normalize(path);
  auto set = parse(ss.str(), key);
  // Only a set that parsed is stored, so a failed load leaves no entry behind.
  if (set) lib.insert(key, set);
  return set;
}

}  // namespace engine

namespace engine {

void TileSetLoader::install(ContentLibrary& lib) {
  lib.register_loader(".tileset.json", [](const std::filesystem::path& file, const std::string& path)
                                           -> std::shared_ptr<Resource> {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    // A file that cannot be opened gives empty text, which parse reports and turns into null.
    // Unlike load, this does not insert the set into the library itself.
    return parse(ss.str(), path);
  });
}

}  // namespace engine
