#include "engine/tiles/tile_set_loader.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "engine/core/log.h"
#include "engine/io/content.h"

namespace engine {

namespace {

bool read_vec2i(const Json* j, Vector2i& out) {
  if (!j || !j->is_array() || j->size() != 2 || !(*j)[0].is_number_integer() || !(*j)[1].is_number_integer())
    return false;
  out = {(*j)[0].get<int32_t>(), (*j)[1].get<int32_t>()};
  return true;
}

VariantType type_by_name(const std::string& t) {
  if (t == "bool") return VariantType::BOOL;
  if (t == "int") return VariantType::INT;
  if (t == "float") return VariantType::FLOAT;
  if (t == "string" || t == "String") return VariantType::STRING;
  if (t == "Vector2i") return VariantType::VECTOR2I;
  if (t == "Vector3i") return VariantType::VECTOR3I;
  if (t == "Vector4i") return VariantType::VECTOR4I;
  return VariantType::NIL;
}

// Integer arrays become vectors by their length, since a layer such as
// "invisible_tile" holds either an atlas cell or a source with a cell.
Variant custom_value(const Json& v) {
  if (v.is_boolean()) return Variant(v.get<bool>());
  if (v.is_number_integer()) return Variant(v.get<int64_t>());
  if (v.is_number()) return Variant(v.get<double>());
  if (v.is_string()) return Variant(v.get<std::string>());
  if (v.is_array() && v.size() >= 2 && v.size() <= 4 &&
      std::all_of(v.begin(), v.end(), [](const Json& e) { return e.is_number_integer(); })) {
    auto at = [&](size_t i) { return v[i].get<int32_t>(); };
    if (v.size() == 2) return Variant(Vector2i(at(0), at(1)));
    if (v.size() == 3) return Variant(Vector3i{at(0), at(1), at(2)});
    return Variant(Vector4i{at(0), at(1), at(2), at(3)});
  }
  return Variant();
}

bool read_polygon(const Json* j, std::vector<Vector2>& out) {
  if (!j || !j->is_array() || j->size() < 3) return false;
  out.clear();
  for (const Json& p : *j) {
    if (!p.is_array() || p.size() != 2 || !p[0].is_number() || !p[1].is_number()) return false;
    out.emplace_back(p[0].get<float>(), p[1].get<float>());
  }
  return true;
}

struct Builder {
  TileSet& set;
  std::map<int, int> physics_by_number;  // physics layer number (from 1) -> tile set layer

  void apply_collision(TileData& data, const Json& list) {
    for (int l = 0; l < set.get_physics_layers_count(); ++l) data.clear_collision_polygons(l);
    for (const Json& c : list) {
      auto number = c.is_object() ? json_int(c, "layer") : std::nullopt;
      std::vector<Vector2> poly;
      if (!number || !read_polygon(json_field(c, "polygon"), poly)) continue;
      auto it = physics_by_number.find(int(*number));
      if (it == physics_by_number.end()) continue;
      data.add_collision_polygon(it->second, std::move(poly));
    }
  }

  // What a tile or an alternative lists, over what it inherited.
  void apply(TileData& data, const Json& entry, Vector2i offset, Vector2i tile) {
    data.set_texture_origin(offset);
    if (const Json* cd = json_field(entry, "custom_data"); cd && cd->is_object())
      for (auto it = cd->begin(); it != cd->end(); ++it)
        if (set.has_custom_data_layer_by_name(it.key()))
          data.set_custom_data(it.key(), custom_value(it.value()));
    if (const Json* col = json_field(entry, "collision"); col && col->is_array()) apply_collision(data, *col);
    if (const Json* nav = json_field(entry, "navigation"); nav && nav->is_boolean()) {
      if (nav->get<bool>() && set.get_navigation_layers_count() > 0) {
        float hw = tile.x * 0.5f, hh = tile.y * 0.5f;
        data.set_navigation_polygon(0, {{{0, -hh}, {hw, 0}, {0, hh}, {-hw, 0}}});
      } else if (!nav->get<bool>()) {
        data.set_navigation_polygon(0, {});
      }
    }
    if (const Json* f = json_field(entry, "flip_h"); f && f->is_boolean()) data.set_flip_h(f->get<bool>());
    if (const Json* f = json_field(entry, "flip_v"); f && f->is_boolean()) data.set_flip_v(f->get<bool>());
    if (const Json* m = json_field(entry, "modulate"); m && m->is_array() && m->size() == 4) {
      float c[4];
      bool ok = true;
      for (size_t i = 0; i < 4; ++i) {
        ok = ok && (*m)[i].is_number();
        c[i] = ok ? (*m)[i].get<float>() : 1.0f;
      }
      if (ok) data.set_modulate(Color(c[0], c[1], c[2], c[3]));
    }
  }
};

}  // namespace

std::shared_ptr<TileSet> TileSetLoader::from_json(const Json& doc, const std::string& path,
                                                  std::string* error) {
  auto fail = [&](const std::string& why) -> std::shared_ptr<TileSet> {
    if (error) *error = why;
    return nullptr;
  };
  if (!doc.is_object()) return fail("not an object");
  const Json* sources = json_field(doc, "sources");
  if (!sources || !sources->is_array()) return fail("no \"sources\" list");
  auto set = std::make_shared<TileSet>();
  set->set_path(path);
  Vector2i tile_size{32, 16};
  if (read_vec2i(json_field(doc, "tile_size"), tile_size) && tile_size.x > 0 && tile_size.y > 0)
    set->set_tile_size(tile_size);
  if (const Json* layers = json_field(doc, "custom_data_layers"); layers && layers->is_array())
    for (const Json& l : *layers)
      if (l.is_object() && !json_string(l, "name").empty())
        set->add_custom_data_layer(json_string(l, "name"), type_by_name(json_string(l, "type")));

  // Physics layers by the numbers the tiles use, lowest first.
  std::set<int> numbers;
  bool walkable = false;
  auto scan = [&](const Json& entry) {
    if (const Json* col = json_field(entry, "collision"); col && col->is_array())
      for (const Json& c : *col)
        if (auto n = c.is_object() ? json_int(c, "layer") : std::nullopt; n && *n >= 1 && *n <= 32)
          numbers.insert(int(*n));
    walkable = walkable || json_bool(entry, "navigation", false);
  };
  for (const Json& s : *sources) {
    const Json* tiles = s.is_object() ? json_field(s, "tiles") : nullptr;
    if (!tiles || !tiles->is_array()) continue;
    for (const Json& t : *tiles) {
      if (!t.is_object()) continue;
      scan(t);
      if (const Json* alts = json_field(t, "alternatives"); alts && alts->is_array())
        for (const Json& a : *alts)
          if (a.is_object()) scan(a);
    }
  }
  Builder b{*set, {}};
  for (int n : numbers) {
    int index = set->add_physics_layer();
    set->set_physics_layer_collision_layer(index, 1u << (n - 1));
    // Tiles are obstacles: they are hit, they look for nothing.
    set->set_physics_layer_collision_mask(index, 0);
    b.physics_by_number[n] = index;
  }
  if (walkable) {
    int nav = set->add_navigation_layer();
    set->set_navigation_layer_layers(nav, 1);
  }

  for (const Json& s : *sources) {
    if (!s.is_object()) continue;
    auto id = json_int(s, "id");
    std::string kind = json_string(s, "kind", "atlas");
    if (!id || *id < 0) {
      print_warning("tile set \"{}\": a source without an id was skipped", path);
      continue;
    }
    if (kind == "scenes") {
      auto src = std::make_unique<TileSetScenesCollectionSource>();
      if (const Json* scenes = json_field(s, "scenes"); scenes && scenes->is_array())
        for (const Json& sc : *scenes)
          if (auto sid = sc.is_object() ? json_int(sc, "id") : std::nullopt; sid && *sid >= 0)
            src->create_scene_tile(json_string(sc, "scene"), int(*sid));
      set->add_source(std::move(src), int(*id));
      continue;
    }
    auto src = std::make_unique<TileSetAtlasSource>();
    TileSetAtlasSource* atlas = src.get();
    src->set_texture_path(json_string(s, "texture"));
    Vector2i region{32, 16};
    if (read_vec2i(json_field(s, "region_size"), region) && region.x > 0 && region.y > 0)
      src->set_texture_region_size(region);
    Vector2i offset;
    read_vec2i(json_field(s, "texture_offset"), offset);
    if (set->add_source(std::move(src), int(*id)) < 0) {
      print_warning("tile set \"{}\": source {} listed twice", path, *id);
      continue;
    }
    const Json* tiles = json_field(s, "tiles");
    if (!tiles || !tiles->is_array()) continue;
    for (const Json& t : *tiles) {
      Vector2i ac;
      if (!t.is_object() || !read_vec2i(json_field(t, "atlas"), ac) || ac.x < 0 || ac.y < 0) continue;
      if (!atlas->create_tile(ac)) continue;
      TileData* base = atlas->get_tile_data(ac, 0);
      b.apply(*base, t, offset, set->get_tile_size());
      const Json* alts = json_field(t, "alternatives");
      if (!alts || !alts->is_array()) continue;
      for (const Json& a : *alts) {
        auto aid = a.is_object() ? json_int(a, "id") : std::nullopt;
        if (!aid || *aid <= 0) continue;  // 0 is the tile itself
        if (atlas->create_alternative_tile(ac, int(*aid)) < 0) continue;
        TileData* alt = atlas->get_tile_data(ac, int(*aid));
        *alt = *base;
        b.apply(*alt, a, offset, set->get_tile_size());
      }
    }
  }
  return set;
}

std::shared_ptr<TileSet> TileSetLoader::from_file(const std::filesystem::path& file,
                                                  const std::string& path) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    print_error("tile set \"{}\": cannot read {}", path, file.string());
    return nullptr;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  std::string err;
  auto doc = parse_json(ss.str(), &err);
  if (!doc) {
    print_error("tile set \"{}\": {}", path, err);
    return nullptr;
  }
  auto set = from_json(*doc, path, &err);
  if (!set) print_error("tile set \"{}\": {}", path, err);
  return set;
}

void TileSetLoader::register_with(ContentLibrary& lib) {
  lib.register_loader(EXTENSION, [](const std::filesystem::path& file, const std::string& path) {
    return std::static_pointer_cast<Resource>(from_file(file, path));
  });
}

std::shared_ptr<TileSet> TileSetLoader::load(ContentLibrary& lib, std::string_view path) {
  std::string p(path);
  if (!p.ends_with(EXTENSION)) p += EXTENSION;
  return lib.load_as<TileSet>(p);
}

}  // namespace engine
