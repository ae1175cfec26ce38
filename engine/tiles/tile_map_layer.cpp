/*
 * Stores a sparse isometric tile grid in chunks and turns it into draw commands, scene instances
 * and notices to listeners. A cell holds a 16-bit index into a palette of distinct tiles; index 0
 * means empty, and the other entries cache tile data looked up in the tile set. Cell edits go
 * through set_cell, which stamps the chunk and layer versions that the draw caches compare
 * against, queues scene tiles and emits cell_changed. Drawing refreshes the palette first, then
 * the looks derived from it, and then uses either cached chunk meshes or a pass over single cells.
 */
#include "engine/tiles/tile_map_layer.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "engine/canvas/viewport.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/image.h"
#include "engine/io/texture.h"
#include "engine/tiles/tile_layer_listener.h"

namespace engine {

namespace {
// Row order, y before x. It sorts chunk keys and also the cells waiting for a scene instance, so
// results don't depend on container order.
bool chunk_less(Vector2i a, Vector2i b) { return a.y != b.y ? a.y < b.y : a.x < b.x; }
}  // namespace

void TileMapLayer::_bind_members(ClassInfo& info) {
  // With these defaults a call that passes only the coordinates erases the cell, because a
  // negative source id means erase.
  info.bind_method("set_cell", &TileMapLayer::set_cell, {Variant(-1), Variant(Vector2i(-1, -1)), Variant(0)});
  info.bind_method("erase_cell", &TileMapLayer::erase_cell);
  info.bind_method("clear", &TileMapLayer::clear);
  info.bind_method("get_cell_source_id", &TileMapLayer::get_cell_source_id);
  info.bind_method("get_cell_atlas_coords", &TileMapLayer::get_cell_atlas_coords);
  info.bind_method("get_cell_alternative_tile", &TileMapLayer::get_cell_alternative_tile);
  info.bind_method("local_to_map", &TileMapLayer::local_to_map);
  info.bind_method("map_to_local", &TileMapLayer::map_to_local);
  info.bind_method("update_internals", &TileMapLayer::update_internals);
  info.bind_property("enabled", &TileMapLayer::is_enabled, &TileMapLayer::set_enabled);
  info.bind_property("collision_enabled", &TileMapLayer::is_collision_enabled,
                     &TileMapLayer::set_collision_enabled);
  info.bind_property("navigation_enabled", &TileMapLayer::is_navigation_enabled,
                     &TileMapLayer::set_navigation_enabled);
  info.bind_signal("changed", &TileMapLayer::changed);
}

TileMapLayer::TileMapLayer() : TileMapLayer(std::string()) {}

TileMapLayer::TileMapLayer(std::string name) : Node2D(std::move(name)) {
  // Entry 0 stands for the empty cell. It has to exist before any cell is read, and loops over
  // real tiles start at 1.
  palette_.push_back({});
  add_to_group(GROUP);
}

TileMapLayer::~TileMapLayer() = default;

void TileMapLayer::set_tile_set(std::shared_ptr<TileSet> set) {
  if (set == tile_set_) return;
  tile_set_ = std::move(set);
  resolved_version_ = 0;
  ++version_;
  // The cells stay as they are, but new chunk versions tell anyone comparing them, the chunk
  // meshes included, that the contents now look different.
  for (auto& [k, c] : chunks_) c->version = ++chunk_seq_;
  changed.emit();
  collision_changed.emit();
}

namespace {
// Multiplicative hash that keeps the top bits: the shift is 64 minus log2 of the table size, so 16
// slots give a shift of 60 and results 0 to 15. The casts through uint32_t stop a negative y from
// spreading its sign bits over the half that holds x.
size_t chunk_slot_of(Vector2i key, int shift) {
  uint64_t k = (uint64_t(uint32_t(key.x)) << 32) | uint32_t(key.y);
  return size_t((k * 0x9E3779B97F4A7C15ull) >> shift);
}
}  // namespace

// Adds a chunk to the open-addressing table that find_chunk probes. The chunk must already be in
// chunks_, since growing refills the table from there. The table stays less than half full, so a
// probe reaches an empty slot: 16 slots serve 7 chunks, and the 8th makes (8 + 1) * 2 = 18 and
// grows it to 32.
void TileMapLayer::index_chunk(Vector2i key, const Chunk* chunk) {
  if ((chunks_.size() + 1) * 2 > chunk_index_.size()) {
    // Grow: every chunk again (this one is already in chunks_).
    size_t n = 16;
    while (n < (chunks_.size() + 1) * 2) n *= 2;
    chunk_index_.assign(n, ChunkSlot());
    chunk_index_shift_ = 64 - std::countr_zero(n);
    for (const auto& [k, c] : chunks_) {
      size_t i = chunk_slot_of(k, chunk_index_shift_);
      while (chunk_index_[i].chunk) i = (i + 1) & (n - 1);
      chunk_index_[i] = {k, c.get()};
    }
    // The refill above already placed the new chunk; going on would insert it twice.
    return;
  }
  size_t mask = chunk_index_.size() - 1;
  size_t i = chunk_slot_of(key, chunk_index_shift_);
  while (chunk_index_[i].chunk) i = (i + 1) & mask;
  chunk_index_[i] = {key, chunk};
}

// Removes a key without leaving a marker. Probes stop at the first empty slot, so a plain hole
// would hide entries further along the same run; they are shifted back instead.
void TileMapLayer::unindex_chunk(Vector2i key) {
  size_t mask = chunk_index_.size() - 1;
  size_t i = chunk_slot_of(key, chunk_index_shift_);
  for (; !(chunk_index_[i].key == key); i = (i + 1) & mask)
    if (!chunk_index_[i].chunk) return;
  // Close the gap: later slots of the run move back unless that would put
  // them before their home slot.
  for (size_t j = (i + 1) & mask; chunk_index_[j].chunk; j = (j + 1) & mask) {
    size_t home = chunk_slot_of(chunk_index_[j].key, chunk_index_shift_);
    // Both distances wrap around the table. An entry at 5 with home 3 and the gap at 4 gives 2 >=
    // 1 and moves; one whose home is 5 gives 0 >= 1 and stays, since a probe starting at 5 would
    // never look at 4.
    if (((j - home) & mask) >= ((j - i) & mask)) {
      chunk_index_[i] = chunk_index_[j];
      i = j;
    }
  }
  chunk_index_[i] = ChunkSlot();
}

const TileMapLayer::Chunk* TileMapLayer::find_chunk(Vector2i key) const {
  // Before the first chunk there is no table, and the mask below would wrap around to a huge
  // value.
  if (chunk_index_.empty()) return nullptr;
  size_t mask = chunk_index_.size() - 1;
  for (size_t i = chunk_slot_of(key, chunk_index_shift_);; i = (i + 1) & mask) {
    const ChunkSlot& s = chunk_index_[i];
    // An empty slot ends the run, and its null chunk is itself the "not found" answer.
    if (!s.chunk || s.key == key) return s.chunk;
  }
}

// Returns the index for a tile, adding an entry the first time it is seen. Entries outlive their
// last cell and are dropped only by clear, so the limit counts the distinct tiles used since then,
// not those now placed.
uint16_t TileMapLayer::palette_for(int source_id, Vector2i atlas, int alternative) {
  PaletteKey key{source_id, atlas, alternative};
  auto it = palette_lookup_.find(key);
  if (it != palette_lookup_.end()) return it->second;
  if (palette_.size() >= 65535) {
    print_error("tile layer {}: more than 65534 distinct tiles; cell left empty", get_path_string());
    // Index 0 makes set_cell treat the request as an erase, so a tile already in that cell is
    // removed as well.
    return 0;
  }
  CellInfo info{source_id, atlas, alternative, nullptr};
  if (tile_set_) info.data = tile_set_->find_tile_data(source_id, atlas, alternative);
  palette_.push_back(info);
  uint16_t idx = uint16_t(palette_.size() - 1);
  palette_lookup_[key] = idx;
  return idx;
}

// Looks up the tile data of each real entry again and records the set's version. Readers compare
// that version first, so the cached pointers are refreshed before use once the set has changed.
void TileMapLayer::resolve_palette() const {
  for (size_t i = 1; i < palette_.size(); ++i) {
    CellInfo& p = palette_[i];
    p.data = tile_set_ ? tile_set_->find_tile_data(p.source_id, p.atlas_coords, p.alternative) : nullptr;
  }
  resolved_version_ = tile_set_ ? tile_set_->get_version() : 0;
}

// Writes one cell and keeps counts, versions, the chunk index and scene instances in step. Any
// negative source, atlas coordinate or alternative erases. Writing the tile already there returns
// early, with no version change and no signal.
void TileMapLayer::set_cell(Vector2i coords, int source_id, Vector2i atlas_coords, int alternative) {
  bool erase = source_id < 0 || atlas_coords.x < 0 || atlas_coords.y < 0 || alternative < 0;
  uint16_t want = erase ? 0 : palette_for(source_id, atlas_coords, alternative);
  Vector2i key = chunk_of(coords);
  auto it = chunks_.find(key);
  if (it == chunks_.end()) {
    if (want == 0) return;
    it = chunks_.emplace(key, std::make_unique<Chunk>()).first;
    index_chunk(key, it->second.get());
    // Counts changes to the set of chunks, not to cells; _draw sorts its chunk order again only
    // when this moves.
    ++extent_version_;
  }
  Chunk& c = *it->second;
  uint16_t& slot = c.cells[size_t(cell_slot(coords))];
  if (slot == want) return;
  // Copied because slot is a reference into the chunk, which may be destroyed below, while the old
  // index is still needed for the scene handling.
  uint16_t was = slot;
  slot = want;
  if (was == 0) {
    ++c.used;
    ++used_count_;
  } else if (want == 0) {
    --c.used;
    --used_count_;
  }
  // The counter is shared by all chunks, so a chunk removed and later created again at the same
  // key gets a new number and can't be mistaken for the one an old mesh was built from.
  c.version = ++chunk_seq_;
  ++version_;
  if (c.used == 0) {
    // The index holds raw pointers into chunks_, so the entry has to go before the chunk is freed.
    // After the erase neither c nor slot may be touched.
    unindex_chunk(key);
    chunks_.erase(it);
    ++extent_version_;
  }
  // The remembered chunk may be the one just freed, so it is forgotten after each edit.
  last_chunk_key_ = {INT32_MIN, INT32_MIN};
  last_chunk_ = nullptr;

  // A scene cell's instance follows its cell.
  if (was != 0 && is_scene_tile(palette_[was])) {
    auto node = scene_nodes_.find(coords);
    if (node != scene_nodes_.end()) {
      if (Node* n = node->second.get()) n->queue_free();
      scene_nodes_.erase(node);
    }
  }
  // Replacing one scene tile by another passes through both branches: the old instance is freed
  // above and the cell is queued for a new one.
  if (want != 0 && is_scene_tile(palette_[want])) queue_scene_cell(coords);
  cell_changed.emit(coords);
}

void TileMapLayer::clear() {
  // The cells are copied out first because set_cell removes chunks as they empty, which would
  // break a walk over chunks_. Going through set_cell also frees scene instances and emits
  // cell_changed for each cell.
  std::vector<Vector2i> cells = get_used_cells();
  for (Vector2i c : cells) set_cell(c);
  // Only valid after the cells are erased: a remaining cell would hold an index past the end of
  // the palette.
  palette_.resize(1);
  palette_lookup_.clear();
}

int TileMapLayer::get_cell_source_id(Vector2i coords) const {
  return palette_[palette_index(coords)].source_id;
}

Vector2i TileMapLayer::get_cell_atlas_coords(Vector2i coords) const {
  return palette_[palette_index(coords)].atlas_coords;
}

int TileMapLayer::get_cell_alternative_tile(Vector2i coords) const {
  return palette_[palette_index(coords)].alternative;
}

const TileData* TileMapLayer::get_cell_tile_data(Vector2i coords) const { return tile_data_at(coords); }

std::vector<Vector2i> TileMapLayer::get_chunk_coords() const {
  std::vector<Vector2i> keys;
  keys.reserve(chunks_.size());
  for (const auto& [k, c] : chunks_) keys.push_back(k);
  std::sort(keys.begin(), keys.end(), chunk_less);
  return keys;
}

// Returns 0 when the chunk doesn't exist, which is also what a caller sees after its last cell is
// erased.
uint64_t TileMapLayer::get_chunk_version(Vector2i chunk) const {
  auto it = chunks_.find(chunk);
  return it == chunks_.end() ? 0 : it->second->version;
}

void TileMapLayer::for_each_cell_in_chunk(Vector2i chunk,
                                          const std::function<void(Vector2i, const CellInfo&)>& fn) const {
  // The callback gets references into the palette, and the loop holds one to the chunk, so it must
  // not edit cells: set_cell may grow the palette or free this chunk.
  auto it = chunks_.find(chunk);
  if (it == chunks_.end()) return;
  if (resolved_version_ != (tile_set_ ? tile_set_->get_version() : 0)) resolve_palette();
  const Chunk& c = *it->second;
  for (int s = 0; s < CHUNK_CELLS; ++s) {
    uint16_t p = c.cells[size_t(s)];
    if (p == 0) continue;
    // The low bits of the slot are the column and the rest the row. If CHUNK_SIZE were 16, slot 35
    // of chunk (-1, 0) would be cell (-16 + 3, 2) = (-13, 2), so negative chunks need no special
    // case.
    Vector2i cell{chunk.x * CHUNK_SIZE + (s & (CHUNK_SIZE - 1)), chunk.y * CHUNK_SIZE + (s >> CHUNK_SHIFT)};
    fn(cell, palette_[p]);
  }
}

// The order is chunk by chunk and by row inside a chunk, not by row over the whole layer.
std::vector<Vector2i> TileMapLayer::get_used_cells() const {
  std::vector<Vector2i> out;
  out.reserve(used_count_);
  for (Vector2i k : get_chunk_coords())
    for_each_cell_in_chunk(k, [&](Vector2i cell, const CellInfo&) { out.push_back(cell); });
  return out;
}

std::vector<Vector2i> TileMapLayer::get_used_cells_by_id(int source_id, Vector2i atlas_coords,
                                                         int alternative) const {
  std::vector<Vector2i> out;
  for (Vector2i k : get_chunk_coords())
    for_each_cell_in_chunk(k, [&](Vector2i cell, const CellInfo& info) {
      if (source_id >= 0 && info.source_id != source_id) return;
      // A negative filter matches anything. For the atlas coordinates only x decides whether the
      // filter is on.
      if (atlas_coords.x >= 0 && info.atlas_coords != atlas_coords) return;
      if (alternative >= 0 && info.alternative != alternative) return;
      out.push_back(cell);
    });
  return out;
}

// Inclusive cell bounds of whole chunks, found without reading cells. They can be wider than
// get_used_rect: chunks -1 to 1 give -CHUNK_SIZE to 2 * CHUNK_SIZE - 1 even if each holds a single
// cell. On false, lo and hi are left untouched.
bool TileMapLayer::get_chunk_cell_bounds(Vector2i& lo, Vector2i& hi) const {
  if (chunks_.empty()) return false;
  bool first = true;
  for (const auto& [k, c] : chunks_) {
    if (first) {
      lo = hi = k;
      first = false;
    }
    lo = {std::min(lo.x, k.x), std::min(lo.y, k.y)};
    hi = {std::max(hi.x, k.x), std::max(hi.y, k.y)};
  }
  lo = {lo.x * CHUNK_SIZE, lo.y * CHUNK_SIZE};
  hi = {hi.x * CHUNK_SIZE + CHUNK_SIZE - 1, hi.y * CHUNK_SIZE + CHUNK_SIZE - 1};
  return true;
}

CellRect TileMapLayer::get_used_rect() const {
  if (used_count_ == 0) return {};
  Vector2i lo{INT32_MAX, INT32_MAX}, hi{INT32_MIN, INT32_MIN};
  for (const auto& [k, c] : chunks_)
    for_each_cell_in_chunk(k, [&](Vector2i cell, const CellInfo&) {
      lo = {std::min(lo.x, cell.x), std::min(lo.y, cell.y)};
      hi = {std::max(hi.x, cell.x), std::max(hi.y, cell.y)};
    });
  // hi is inclusive, hence the + 1: cells from x = -2 to x = 3 give a width of 6.
  return {lo, {hi.x - lo.x + 1, hi.y - lo.y + 1}};
}

Vector2i TileMapLayer::local_to_map(Vector2 local) const {
  // Bad input gives cell (0, 0), which is also a real cell; world_to_map returns nullopt instead,
  // so its callers can tell the two apart.
  if (!local.is_finite()) return {0, 0};
  return IsoCell::to_cell(local, get_tile_size());
}

std::optional<Vector2i> TileMapLayer::world_to_map(Vector2 global) const {
  if (!global.is_finite()) return std::nullopt;
  bool ok = false;
  Vector2 local = to_local(global, &ok);
  if (!ok || !local.is_finite()) return std::nullopt;
  return IsoCell::to_cell(local, get_tile_size());
}

void TileMapLayer::set_enabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  ++version_;
  changed.emit();
  collision_changed.emit();
}

void TileMapLayer::set_collision_enabled(bool on) {
  if (collision_enabled_ == on) return;
  collision_enabled_ = on;
  // Drawing doesn't depend on this switch, so version_ stays put and the draw order is not
  // rebuilt.
  collision_changed.emit();
}

void TileMapLayer::set_navigation_enabled(bool on) {
  if (navigation_enabled_ == on) return;
  navigation_enabled_ = on;
  ++version_;
  changed.emit();
}

void TileMapLayer::update_internals() {
  // Runs without comparing versions, so it also picks up a state the version check would take as
  // current. The new chunk versions then make the meshes rebuild.
  resolve_palette();
  ++version_;
  for (auto& [k, c] : chunks_) c->version = ++chunk_seq_;
  changed.emit();
}

bool TileMapLayer::is_scene_tile(const CellInfo& info) const {
  return tile_set_ && tile_set_->get_scenes_source(info.source_id) != nullptr;
}

// Null for a cell without an instance, including a scene cell whose deferred placement hasn't run
// yet.
Node* TileMapLayer::get_scene_node(Vector2i cell) const {
  auto it = scene_nodes_.find(cell);
  return it == scene_nodes_.end() ? nullptr : it->second.get();
}

void TileMapLayer::queue_scene_cell(Vector2i cell) {
  pending_scenes_.insert(cell);
  // Outside the tree the cell just waits in pending_scenes_, and _enter_tree schedules the
  // placement. The flag lets many edits share one deferred call.
  if (!is_inside_tree() || scene_flush_queued_) return;
  scene_flush_queued_ = true;
  // At the end of the frame, so whoever set the cell can prepare first.
  call_deferred([this] { place_scene_cells(); });
}

void TileMapLayer::place_scene_cells() {
  // The flag and the pending set are reset before anything is instantiated, so a cell queued while
  // a scene is being added schedules a pass of its own.
  scene_flush_queued_ = false;
  std::vector<Vector2i> cells(pending_scenes_.begin(), pending_scenes_.end());
  pending_scenes_.clear();
  std::sort(cells.begin(), cells.end(), chunk_less);
  for (Vector2i cell : cells) {
    const CellInfo& info = palette_[palette_index(cell)];
    // The cell may have been erased or changed since it was queued, so its present tile decides.
    if (!is_scene_tile(info)) continue;
    auto existing = scene_nodes_.find(cell);
    if (existing != scene_nodes_.end() && existing->second) continue;
    auto node = tile_set_->get_scenes_source(info.source_id)->instantiate(info.alternative, get_tree());
    if (!node) continue;
    if (auto* n2d = dynamic_cast<Node2D*>(node.get())) n2d->set_position(map_to_local(cell));
    std::string base = node->get_name().empty() ? std::string("scene") : node->get_name();
    // The coordinates keep names of instances of one scene apart: a scene named Door at cell (3,
    // -2) becomes Door_3_-2.
    node->set_name(base + "_" + std::to_string(cell.x) + "_" + std::to_string(cell.y));
    scene_nodes_[cell] = add_child_node(std::move(node));
  }
}

// Builds one flat back-to-front list for draw_cells. Cells with equal x + y share a centre height,
// so that sum is the main key and x breaks ties: (0, 1) comes before (1, 0). Cells without a
// texture are kept here and skipped when drawing.
void TileMapLayer::rebuild_draw_order() const {
  draw_order_.clear();
  draw_order_.reserve(used_count_);
  for (const auto& [key, c] : chunks_)
    for (int slot = 0; slot < CHUNK_CELLS; ++slot) {
      uint16_t p = c->cells[size_t(slot)];
      if (p == 0) continue;
      Vector2i cell{key.x * CHUNK_SIZE + (slot & (CHUNK_SIZE - 1)),
                    key.y * CHUNK_SIZE + (slot >> CHUNK_SHIFT)};
      draw_order_.push_back({cell.x + cell.y, cell, p});
    }
  std::sort(draw_order_.begin(), draw_order_.end(), [](const DrawCell& a, const DrawCell& b) {
    return a.s != b.s ? a.s < b.s : a.cell.x < b.cell.x;
  });
  draw_order_version_ = version_;
}

// Compares only what is read from the tile set. The derived flags are left out, because
// update_looks calls this before it has worked them out for the new look.
bool TileMapLayer::Look::same_as(const Look& o) const {
  return texture == o.texture && revision == o.revision && region == o.region && offset == o.offset &&
         modulate == o.modulate && flip_h == o.flip_h && flip_v == o.flip_v;
}

// Recomputes what each palette entry looks like and returns true if nothing changed. The palette
// must be resolved first, since the looks are read through info.data.
bool TileMapLayer::update_looks() const {
  Vector2 tile = get_tile_size().to_vector2();
  bool same = looks_.size() == palette_.size();
  std::vector<Look> fresh(palette_.size());
  for (size_t i = 1; i < palette_.size(); ++i) {
    const CellInfo& info = palette_[i];
    const TileSetAtlasSource* src = info.data ? tile_set_->get_atlas_source(info.source_id) : nullptr;
    if (!src || !src->get_texture()) {
      // While same holds, both lists have equal length; the short circuit keeps looks_ from being
      // indexed past its end otherwise.
      same = same && !looks_[i].texture;
      continue;
    }
    Look& l = fresh[i];
    l.texture = src->get_texture();
    l.revision = l.texture->get_revision();
    l.region = src->get_tile_texture_region(info.atlas_coords);
    Vector2i o = info.data->get_texture_origin();
    l.offset = Vector2(float(o.x), float(o.y));
    l.modulate = info.data->get_modulate();
    l.flip_h = info.data->get_flip_h();
    l.flip_v = info.data->get_flip_v();
    if (same && looks_[i].same_as(l)) {
      // Takes the old look whole to carry over its derived flags, which saves asking for the
      // diamond fit again.
      fresh[i] = looks_[i];
      continue;
    }
    same = false;
    // True when the art stays inside its tile's width, however tall it is. With a tile 64 wide,
    // 64-wide art fits at offset 0, but at offset 8 it ends at 72 and doesn't.
    l.in_column = l.offset.x >= 0 && l.offset.x + l.region.size.x <= tile.x;
    if (l.region.size == tile && l.offset == Vector2()) {
      const TileSetAtlasSource::DiamondFit fit = src->get_diamond_fit(l.region);
      // Art confined to its diamond can't cover a neighbour, so draw order stops mattering. The
      // diamond flag below asks for more: the inside must be opaque and the modulate must not fade
      // it.
      l.in_diamond = fit.clear_outside;
      l.diamond = fit.opaque_inside && l.modulate.a >= 1.0f;
    }
  }
  if (same) return true;
  looks_ = std::move(fresh);
  all_in_column_ = all_in_diamond_ = true;
  for (size_t i = 1; i < looks_.size(); ++i) {
    if (!looks_[i].texture) continue;
    all_in_column_ = all_in_column_ && looks_[i].in_column;
    all_in_diamond_ = all_in_diamond_ && looks_[i].in_diamond;
  }
  // Meshes have regions, offsets and colours baked into their quads, so a changed look, or merely
  // a new palette entry, drops them all.
  meshes_.clear();
  return false;
}

// Bakes one chunk into quads in the layer's own space, so moving the layer needs no rebuild.
// Recording the chunk's version is what lets _draw skip this next time.
void TileMapLayer::build_chunk_mesh(Vector2i key, const Chunk& chunk, ChunkMesh& mesh) const {
  mesh.runs.clear();
  mesh.version = chunk.version;
  std::vector<DrawCell> cells;
  cells.reserve(size_t(chunk.used));
  for (int slot = 0; slot < CHUNK_CELLS; ++slot) {
    uint16_t p = chunk.cells[size_t(slot)];
    if (p == 0 || !looks_[p].texture) continue;
    Vector2i cell{key.x * CHUNK_SIZE + (slot & (CHUNK_SIZE - 1)), key.y * CHUNK_SIZE + (slot >> CHUNK_SHIFT)};
    cells.push_back({cell.x + cell.y, cell, p});
  }
  std::sort(cells.begin(), cells.end(), [](const DrawCell& a, const DrawCell& b) {
    return a.s != b.s ? a.s < b.s : a.cell.x < b.cell.x;
  });
  Vector2 tile = get_tile_size().to_vector2();
  bool first = true;
  for (const DrawCell& c : cells) {
    const Look& l = looks_[c.palette];
    Vector2 centre = IsoCell::to_local(c.cell, get_tile_size());
    // Art is centred on the cell and stands on the diamond's bottom tip. With 64x32 tiles, cell
    // (0, 0) has its centre at (0, 16), so 64x48 art spans y from 16 + 16 - 48 = -16 to 32.
    Rect2 dest(centre.x - tile.x * 0.5f + l.offset.x, centre.y + tile.y * 0.5f - l.region.size.y + l.offset.y,
               l.region.size.x, l.region.size.y);
    mesh.bounds = first ? dest : mesh.bounds.merge(dest);
    first = false;
    QuadBatch::Quad q{dest,      l.region.position.x, l.region.position.y, l.region.end().x, l.region.end().y,
                      l.modulate};
    if (l.flip_h) std::swap(q.u0, q.u1);
    if (l.flip_v) std::swap(q.v0, q.v1);
    // Order-free layers gather each texture and kind into one batch; the
    // others keep runs in drawing order.
    std::shared_ptr<QuadBatch> run;
    // For tiles in the order A, B, A an order-free layer ends up with two runs, A and B. Otherwise
    // there are three, since adding the last A to the first run would draw it beneath B.
    if (all_in_diamond_) {
      for (auto& r : mesh.runs)
        if (r->texture == l.texture && r->diamonds == l.diamond) run = r;
    } else if (!mesh.runs.empty() && mesh.runs.back()->texture == l.texture &&
               mesh.runs.back()->diamonds == l.diamond) {
      run = mesh.runs.back();
    }
    if (!run) {
      run = std::make_shared<QuadBatch>();
      run->texture = l.texture;
      run->diamonds = l.diamond;
      mesh.runs.push_back(run);
    }
    run->quads.push_back(q);
  }
}

void TileMapLayer::_draw(DrawList& list) const {
  if (!enabled_ || !tile_set_ || used_count_ == 0) return;
  Transform2D xf = get_global_transform(), inv;
  // A transform that can't be inverted, such as one with zero scale, draws nothing.
  if (!xf.affine_inverse(inv)) return;
  if (resolved_version_ != tile_set_->get_version()) resolve_palette();
  update_looks();
  // Art wider than its column may overlap across chunks in ways whole-chunk order can't express,
  // so such layers are sorted cell by cell.
  if (!all_in_column_) {
    draw_cells(list, inv);
    return;
  }
  // The view in this layer's space.
  Rect2 view(Vector2(-1e30f, -1e30f), Vector2(2e30f, 2e30f));
  if (Viewport* vp = Viewport::find(this)) {
    Rect2 v = vp->get_visible_world_rect();
    // All four corners are needed: under a rotated layer the view's box is not spanned by two of
    // them.
    Vector2 corners[4] = {v.position, {v.end().x, v.position.y}, v.end(), {v.position.x, v.end().y}};
    Vector2 lo = inv.xform(corners[0]), hi = lo;
    for (Vector2 c : corners) {
      Vector2 l = inv.xform(c);
      lo = {std::min(lo.x, l.x), std::min(lo.y, l.y)};
      hi = {std::max(hi.x, l.x), std::max(hi.y, l.y)};
    }
    view = Rect2(lo, hi - lo);
  }
  if (mesh_order_version_ != extent_version_) {
    mesh_order_.clear();
    for (const auto& [k, c] : chunks_) mesh_order_.push_back(k);
    // Drawing whole chunks by x + y is correct because art kept in its column overlaps only cells
    // whose x - y differs by at most 1. Of two such cells the front one has neither a smaller x
    // nor a smaller y, so its chunk never sorts earlier.
    std::sort(mesh_order_.begin(), mesh_order_.end(), [](Vector2i a, Vector2i b) {
      return a.x + a.y != b.x + b.y ? a.x + a.y < b.x + b.y : a.x < b.x;
    });
    for (auto it = meshes_.begin(); it != meshes_.end();)
      it = chunks_.count(it->first) ? std::next(it) : meshes_.erase(it);
    mesh_order_version_ = extent_version_;
  }
  std::vector<const ChunkMesh*> shown;
  for (Vector2i key : mesh_order_) {
    auto c = chunks_.find(key);
    if (c == chunks_.end()) continue;
    ChunkMesh& mesh = meshes_[key];
    if (mesh.version != c->second->version || mesh.version == 0) build_chunk_mesh(key, *c->second, mesh);
    // shown keeps pointers while later keys are still being added to meshes_, so that container
    // must not move its elements on insert. An empty mesh is tested first because its bounds were
    // not computed.
    if (!mesh.runs.empty() && mesh.bounds.intersects(view)) shown.push_back(&mesh);
  }
  if (!all_in_diamond_) {
    for (const ChunkMesh* m : shown)
      for (const auto& r : m->runs) list.add_quads(r);
    return;
  }
  // Nothing overlaps: one pass per texture and kind over every chunk.
  std::vector<std::pair<const Texture*, bool>> kinds;
  // Kinds are collected in order of first appearance. Two chunks that each hold runs A and B are
  // then submitted as A, A, B, B, which keeps equal textures together.
  for (const ChunkMesh* m : shown)
    for (const auto& r : m->runs) {
      std::pair<const Texture*, bool> k{r->texture.get(), r->diamonds};
      if (std::find(kinds.begin(), kinds.end(), k) == kinds.end()) kinds.push_back(k);
    }
  for (const auto& k : kinds)
    for (const ChunkMesh* m : shown)
      for (const auto& r : m->runs)
        if (r->texture.get() == k.first && r->diamonds == k.second) list.add_quads(r);
}

// False means the layer isn't y-sorted and has added nothing. True means the call dealt with the
// layer, even if it was disabled or empty and gave no pieces.
bool TileMapLayer::_draw_pieces(DrawList& list, std::vector<DrawPiece>& pieces) const {
  if (!is_y_sort_enabled()) return false;
  if (!enabled_ || !tile_set_ || used_count_ == 0) return true;
  Transform2D xf = get_global_transform(), inv;
  if (!xf.affine_inverse(inv)) return true;
  if (resolved_version_ != tile_set_->get_version()) resolve_palette();
  update_looks();
  draw_cells(list, inv, &pieces);
  return true;
}

// Draws visible cells one at a time from the sorted list. When pieces is given, each drawn cell
// also gets an entry that lets it be sorted among other things.
void TileMapLayer::draw_cells(DrawList& list, const Transform2D& inv, std::vector<DrawPiece>* pieces) const {
  float margin_x = 0, margin_y = 0;
  for (size_t i = 1; i < looks_.size(); ++i) {
    const Look& l = looks_[i];
    if (!l.texture) continue;
    margin_x = std::max(margin_x, l.region.size.x + std::abs(l.offset.x));
    margin_y = std::max(margin_y, l.region.size.y + std::abs(l.offset.y));
  }

  Vector2 tile = get_tile_size().to_vector2();
  // The view in this layer's space, widened by the tallest art.
  float s_lo = -1e30f, s_hi = 1e30f, d_lo = -1e30f, d_hi = 1e30f;
  if (Viewport* vp = Viewport::find(this)) {
    Rect2 view = vp->get_visible_world_rect();
    Vector2 corners[4] = {
        view.position, {view.end().x, view.position.y}, view.end(), {view.position.x, view.end().y}};
    Vector2 lo = inv.xform(corners[0]), hi = lo;
    for (Vector2 c : corners) {
      Vector2 l = inv.xform(c);
      lo = {std::min(lo.x, l.x), std::min(lo.y, l.y)};
      hi = {std::max(hi.x, l.x), std::max(hi.y, l.y)};
    }
    lo -= Vector2(margin_x, tile.y);
    // Tall art reaches up from its cell, so cells below the view can still show in it; the bottom
    // edge is therefore widened by the tallest art.
    hi += Vector2(margin_x, margin_y + tile.y);
    // Cell centre: x = (i - j) * w / 2, y = (i + j + 1) * h / 2.
    s_lo = 2 * lo.y / tile.y - 1;
    s_hi = 2 * hi.y / tile.y;
    d_lo = 2 * lo.x / tile.x;
    d_hi = 2 * hi.x / tile.x;
  }
  if (draw_order_version_ != version_) rebuild_draw_order();
  // Binary search finds the first visible row and the loop stops after the last one. Inside a row,
  // cells left or right of the view are passed over by x - y.
  auto first = std::lower_bound(draw_order_.begin(), draw_order_.end(), s_lo,
                                [](const DrawCell& c, float s) { return float(c.s) < s; });
  for (auto it = first; it != draw_order_.end() && float(it->s) <= s_hi; ++it) {
    float d = float(it->cell.x - it->cell.y);
    if (d < d_lo || d > d_hi) continue;
    const Look& l = looks_[it->palette];
    if (!l.texture) continue;
    Vector2 centre = IsoCell::to_local(it->cell, get_tile_size());
    Rect2 dest(centre.x - tile.x * 0.5f + l.offset.x, centre.y + tile.y * 0.5f - l.region.size.y + l.offset.y,
               l.region.size.x, l.region.size.y);
    // Index of the command about to be added; the piece refers to exactly that one command.
    size_t first = list.commands().size();
    list.add_texture_rect(l.texture, dest, l.region, l.modulate, l.flip_h, l.flip_v);
    if (pieces) {
      const TileData* data = palette_[it->palette].data;
      float origin = data ? float(data->get_y_sort_origin()) : 0.0f;
      // The y sort origin shifts only the point used for sorting; the picture stays where it was
      // drawn.
      pieces->push_back({centre + Vector2(0, origin), y_sort_bias_, first, 1});
    }
  }
}

// Reaches only direct children of the tree root, so a listener placed deeper is not told. Without
// a tree it does nothing.
void TileMapLayer::notify_listeners(Event event) {
  SceneTree* tree = get_tree();
  if (!tree) return;
  for (Node* n : tree->get_root()->get_children())
    if (auto* l = dynamic_cast<TileLayerListener*>(n)) {
      switch (event) {
        case Event::ENTERED:
          l->tile_layer_entered(this);
          break;
        case Event::EXITED:
          l->tile_layer_exited(this);
          break;
        case Event::MOVED:
          l->tile_layer_moved(this);
          break;
      }
    }
}

void TileMapLayer::_global_transform_changed() { notify_listeners(Event::MOVED); }

void TileMapLayer::_enter_tree() {
  // Picks up scene cells set while the layer was outside the tree, when queue_scene_cell could
  // only store them.
  if (!pending_scenes_.empty() && !scene_flush_queued_) {
    scene_flush_queued_ = true;
    call_deferred([this] { place_scene_cells(); });
  }
  notify_listeners(Event::ENTERED);
}

void TileMapLayer::_exit_tree() {
  // Needs get_tree to still return the tree at this point, or listeners would not hear of the
  // exit.
  notify_listeners(Event::EXITED);
  // A queued placement dies with the tree membership; re-entering queues again.
  scene_flush_queued_ = false;
}

}  // namespace engine
