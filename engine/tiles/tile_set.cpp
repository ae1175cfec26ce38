/*
 * Keeps tile definitions that map layers share: sources by id, and physics, navigation and custom
 * data layers by index. Layers hold tile data pointers resolved against the set's version, so
 * changes to sources, tile size or collision bits end in _physics_changed, which renews both
 * versions, while navigation edits and added custom layers call _changed, which bumps the general
 * one alone. Index setters ignore an index out of range, and the matching getters answer 0, an
 * empty name or nil. The layer lists only grow, so an index once handed out keeps its meaning.
 */
#include "engine/tiles/tile_set.h"

namespace engine {

void TileSet::set_tile_size(Vector2i size) {
  if (size.x <= 0 || size.y <= 0) return;  // a zero size would divide by zero in the cell maths
  tile_size_ = size;
  _physics_changed();
}

int TileSet::add_source(std::unique_ptr<TileSetSource> source, int id) {
  if (!source) return -1;
  if (id < 0) {
    // next_source_id_ stays above the ids already given, removed ones included. After an explicit
    // 5 the next automatic id is 6, and removing 5 does not bring it back, so old cells do not
    // silently pick up a new source.
    id = next_source_id_;
    while (sources_.count(id)) ++id;
  } else if (sources_.count(id)) {
    return -1;
  }
  // Must come before the move, which leaves `source` null. From here on, tile edits inside the
  // source can reach this set's versions.
  source->_set_tile_set(this);
  sources_[id] = std::move(source);
  next_source_id_ = std::max(next_source_id_, id + 1);
  _physics_changed();
  return id;
}

void TileSet::remove_source(int id) {
  // Erasing destroys the source and its tile data. The new version makes map layers resolve their
  // pointers again before reading them; an unknown id changes nothing.
  if (sources_.erase(id)) _physics_changed();
}

TileSetSource* TileSet::get_source(int id) const {
  auto it = sources_.find(id);
  return it == sources_.end() ? nullptr : it->second.get();
}

TileSetAtlasSource* TileSet::get_atlas_source(int id) const {
  TileSetSource* s = get_source(id);
  // The kind tag is what makes the static cast valid, so a source class must report its own kind
  // truthfully.
  return s && s->get_kind() == TileSetSource::Kind::ATLAS ? static_cast<TileSetAtlasSource*>(s) : nullptr;
}

TileSetScenesCollectionSource* TileSet::get_scenes_source(int id) const {
  TileSetSource* s = get_source(id);
  return s && s->get_kind() == TileSetSource::Kind::SCENES ? static_cast<TileSetScenesCollectionSource*>(s)
                                                           : nullptr;
}

std::vector<int> TileSet::get_source_ids() const {
  std::vector<int> out;
  // The map is ordered, so ids come out ascending whatever order they were added in.
  for (const auto& [id, s] : sources_) out.push_back(id);
  return out;
}

const TileData* TileSet::find_tile_data(int source_id, Vector2i atlas_coords, int alternative) const {
  TileSetAtlasSource* a = get_atlas_source(source_id);
  return a ? a->get_tile_data(atlas_coords, alternative) : nullptr;
}

int TileSet::add_physics_layer() {
  physics_.push_back({});
  _physics_changed();
  return int(physics_.size()) - 1;
}

void TileSet::set_physics_layer_collision_layer(int index, uint32_t bits) {
  if (index < 0 || index >= int(physics_.size())) return;
  physics_[size_t(index)].layer = bits;
  _physics_changed();
}

uint32_t TileSet::get_physics_layer_collision_layer(int index) const {
  return index >= 0 && index < int(physics_.size()) ? physics_[size_t(index)].layer : 0;
}

void TileSet::set_physics_layer_collision_mask(int index, uint32_t bits) {
  if (index < 0 || index >= int(physics_.size())) return;
  physics_[size_t(index)].mask = bits;
  _physics_changed();
}

uint32_t TileSet::get_physics_layer_collision_mask(int index) const {
  return index >= 0 && index < int(physics_.size()) ? physics_[size_t(index)].mask : 0;
}

int TileSet::add_navigation_layer() {
  navigation_.push_back(1);
  // Navigation bits do not touch collision, so the physics version stays and users of it need not
  // rebuild.
  _changed();
  return int(navigation_.size()) - 1;
}

void TileSet::set_navigation_layer_layers(int index, uint32_t bits) {
  if (index < 0 || index >= int(navigation_.size())) return;
  navigation_[size_t(index)] = bits;
  _changed();
}

uint32_t TileSet::get_navigation_layer_layers(int index) const {
  return index >= 0 && index < int(navigation_.size()) ? navigation_[size_t(index)] : 0;
}

int TileSet::add_custom_data_layer(std::string name, VariantType type) {
  custom_.push_back({std::move(name), type});
  _changed();
  return int(custom_.size()) - 1;
}

void TileSet::set_custom_data_layer_name(int index, std::string name) {
  if (index >= 0 && index < int(custom_.size())) custom_[size_t(index)].name = std::move(name);
}

std::string TileSet::get_custom_data_layer_name(int index) const {
  return index >= 0 && index < int(custom_.size()) ? custom_[size_t(index)].name : std::string();
}

void TileSet::set_custom_data_layer_type(int index, VariantType type) {
  if (index >= 0 && index < int(custom_.size())) custom_[size_t(index)].type = type;
}

VariantType TileSet::get_custom_data_layer_type(int index) const {
  return index >= 0 && index < int(custom_.size()) ? custom_[size_t(index)].type : VariantType::NIL;
}

int TileSet::get_custom_data_layer_by_name(std::string_view name) const {
  // The first match wins, so of two layers with one name only the lower index is found by name.
  for (size_t i = 0; i < custom_.size(); ++i)
    if (custom_[i].name == name) return int(i);
  return -1;
}

Variant TileSet::get_custom_data_default(int index) const {
  // An index out of range reads as type NIL and so lands in the default branch, giving a nil
  // value.
  switch (get_custom_data_layer_type(index)) {
    case VariantType::BOOL:
      return false;
    case VariantType::INT:
      return int64_t(0);
    case VariantType::FLOAT:
      return 0.0;
    case VariantType::STRING:
      return std::string();
    case VariantType::VECTOR2:
      return Vector2();
    case VariantType::VECTOR2I:
      return Vector2i();
    case VariantType::VECTOR3I:
      return Vector3i();
    case VariantType::VECTOR4I:
      return Vector4i();
    case VariantType::COLOR:
      return Color();
    default:
      return {};
  }
}

}  // namespace engine
