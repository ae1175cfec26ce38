/*
 * Drives what a map chunk shows as the notifier reports it on or off screen. Each report notes the
 * wanted state, resizes the physics quadrants, waits a physics frame and then starts a coroutine
 * that walks the layers one by one. The two walks exclude each other through is_loading and
 * is_unloading, and a bump of sequence_ makes a suspended walk give up when it wakes. A finished
 * show swaps marked grass cells for plants, and a hide or a tree exit takes them away again. The
 * walks rely on the layer table that _ready fills.
 */
#include "game/world/chunk.h"

#include <algorithm>

#include "engine/canvas/shader_material.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/io/os.h"
#include "engine/tiles/tile_map_layer.h"
#include "game/core/global.h"
#include "game/core/settings_data.h"
#include "game/core/screen_notifier.h"

namespace game {
using namespace engine;

Chunk::Chunk(std::string name) : Node2D(std::move(name)) {}
Chunk::~Chunk() = default;

void Chunk::_bind_members(ClassInfo& info) {
  info.bind_method("start_initial_loading", &Chunk::start_initial_loading);
  info.bind_method("register_in_global_system", &Chunk::register_in_global_system);
  info.bind_method("clear_high_quality_grass", &Chunk::clear_high_quality_grass);
  info.bind_method("apply_rain_shader", &Chunk::apply_rain_shader);
  info.bind_method("remove_rain_shader", &Chunk::remove_rain_shader);
}

bool Chunk::is_collision_layer(Layer layer) {
  return std::find(std::begin(COLLISION_LAYERS), std::end(COLLISION_LAYERS), layer) !=
         std::end(COLLISION_LAYERS);
}

// Null for a value outside the table, LAYER_COUNT included, and for a layer the scene lacks, so
// callers test the result before using it.
TileMapLayer* Chunk::get_layer(Layer layer) const {
  return layer >= 0 && layer < LAYER_COUNT ? layers_[size_t(layer)].get() : nullptr;
}

ScreenNotifier* Chunk::get_notifier() const { return find_child_of_type<ScreenNotifier>(); }

// LAYER_NAMES must keep the order of the Layer enum, since one index serves both. A missing
// holder, a missing child or a child of another type leaves a null slot.
void Chunk::find_layers() {
  Node* holder = get_node_or_null("tilemaps");
  for (int i = 0; i < LAYER_COUNT; ++i)
    layers_[size_t(i)] =
        holder ? dynamic_cast<TileMapLayer*>(holder->get_node_or_null(LAYER_NAMES[i])) : nullptr;
}

void Chunk::show_layer(TileMapLayer* l) {
  l->set_visible(true);
  l->set_scale(SCALE_VISIBLE);
  l->set_process_mode(ProcessMode::INHERIT);
}

void Chunk::hide_layer(TileMapLayer* l) {
  l->set_visible(false);
  l->set_scale(SCALE_HIDDEN);
  l->set_process_mode(ProcessMode::DISABLED);
}

// Out of sight by scale alone: the visible flag stays true, so the is_visible() tests in
// ChunkBlood still accept a parked wall or floor, where they turn down one that hide_layer put
// away.
void Chunk::park_layer(TileMapLayer* l) {
  l->set_visible(true);
  l->set_scale(SCALE_HIDDEN);
  l->set_process_mode(ProcessMode::DISABLED);
}

// With a pause after each of the 11 layers at 0.05 s, either walk spends about 0.55 s in pauses.
// Five scenes means grass ids 0 to 4 get a plant.
Chunk::Form Chunk::menu_form() {
  Form f;
  f.hide_step_seconds = SHOW_STEP_SECONDS;
  f.pause_after_every_layer = true;
  f.collapse_keeps_shown_flag = true;
  f.cell_bodies_on_screen = true;
  f.initial_loading = false;
  f.grass_scene_count = 5;
  return f;
}

void Chunk::collapse_layer(TileMapLayer* l) {
  if (form_.collapse_keeps_shown_flag)
    park_layer(l);
  else
    hide_layer(l);
}

Routine<> Chunk::pause_step(double seconds) {
  auto t = get_tree()->create_timer(seconds, false);
  co_await t->timeout;
}

void Chunk::show_blood_layers() {
  for (Layer b : {BLOOD, BLOOD_FLOOR})
    if (TileMapLayer* l = get_layer(b)) show_layer(l);
}

// The layers must be found before anything else here can use them. Only a complete chunk gets as
// far as started_, which is what lets _enter_tree register it again later.
void Chunk::_ready() {
  count_blood_tables();
  find_layers();
  for (int i = 0; i < LAYER_COUNT; ++i) {
    TileMapLayer* l = layers_[size_t(i)].get();
    if (!l) continue;
    bool large = is_collision_layer(Layer(i));
    l->set_rendering_quadrant_size(large ? 256 : 32);
    l->set_use_parent_material(false);
  }
  // Queued ahead of the completeness test, so even an incomplete chunk registers the layers it
  // does have.
  call_deferred([this] { register_in_global_system(); });
  for (const auto& l : layers_)
    if (!l) return;  // an incomplete chunk scene stays as it is
  // The eleven ordinary layers come first in the enum, so this range leaves out BLOOD and
  // BLOOD_FLOOR, which are shown from the start.
  for (int i = 0; i < ORDINARY_LAYER_COUNT; ++i) park_layer(layers_[size_t(i)].get());
  show_blood_layers();
  if (Global* g = get_global(this)) {
    g->register_tilemap_layer(get_layer(WALL), "wall_layers");
    g->register_tilemap_layer(get_layer(BLOOD), "blood_layer");
    g->register_tilemap_layer(get_layer(FLOOR), "floor_layers");
    g->register_tilemap_layer(get_layer(BLOOD_FLOOR), "floor_layers");
  }
  add_to_group("chunk");
  started_ = true;
}

void Chunk::_enter_tree() {
  Node2D::_enter_tree();
  if (started_) register_in_global_system();
}

// Runs deferred from _ready and again on re-entry, so the chunk may have left the tree by then and
// any layer may be null. Each is tested on its own.
void Chunk::register_in_global_system() {
  if (!is_inside_tree()) return;
  if (!is_in_group("chunk")) add_to_group("chunk");
  Global* g = get_global(this);
  if (!g) return;
  if (TileMapLayer* w = get_layer(WALL)) {
    g->register_tilemap_layer(w, "wall_layers");
    if (!w->is_in_group("wall")) w->add_to_group("wall");
  }
  if (TileMapLayer* b = get_layer(BLOOD)) g->register_tilemap_layer(b, "blood_layer");
  if (TileMapLayer* f = get_layer(FLOOR)) g->register_tilemap_layer(f, "floor_layers");
  if (TileMapLayer* bf = get_layer(BLOOD_FLOOR)) g->register_tilemap_layer(bf, "floor_layers");
}

// Moving sequence_ on as well as clearing the flags matters: a walk suspended now would otherwise
// take a later one's flags for its own if the chunk came back.
void Chunk::_exit_tree() {
  is_loading = is_unloading = is_visible = false;
  shown_complete_ = false;
  ++sequence_;
  for (auto& g : high_quality_grass_instances)
    if (Node* n = g.get()) n->queue_free();
  // Both lists are freed here without batches, as the chunk will have no frames of its own to
  // spread the work over.
  high_quality_grass_instances.clear();
  for (auto& g : retired_grass_)
    if (Node* n = g.get()) n->queue_free();
  retired_grass_.clear();
  freeing_grass_ = false;
  // The flat tiles stay erased: a chunk that leaves is not drawn again as is.
  replaced_grass_.clear();
  if (Global* g = get_global(this)) {
    g->unregister_tilemap_layer(get_layer(BLOOD), "blood_layer");
    g->unregister_tilemap_layer(get_layer(BLOOD_FLOOR), "floor_layers");
    g->unregister_tilemap_layer(get_layer(WALL), "wall_layers");
    g->unregister_tilemap_layer(get_layer(FLOOR), "floor_layers");
  }
}

void Chunk::start_initial_loading() {
  if (!form_.initial_loading) return;
  ScreenNotifier* n = get_notifier();
  if (n && n->is_in_view()) (void)on_screen_entered();
}

// A smaller quadrant means more, finer bodies. In the default form the only size that differs
// between the two branches is the wall's, 1 on screen against 32 off it.
void Chunk::set_physics_quadrants(bool on_screen) {
  auto set = [&](Layer id, int size) {
    if (TileMapLayer* l = get_layer(id)) l->set_physics_quadrant_size(size);
  };
  if (on_screen) {
    // Each wall cell its own body, so house areas can tell which wall they touch.
    set(WALL, 1);
    for (Layer id : {GRASS, PROPS, FLOOR, POWER_LIGHT}) set(id, form_.cell_bodies_on_screen ? 1 : 32);
    set(OBJECTS, 32);
  } else {
    for (Layer id : {WALL, GRAFFITI, GRASS, PROPS, FLOOR, POWER_LIGHT}) set(id, 32);
  }
}

// Cancels a running hide at once, but decides about a show only after a physics frame, so an enter
// and an exit in quick succession settle on whichever came last.
Routine<> Chunk::on_screen_entered() {
  wants_shown_ = true;
  set_physics_quadrants(true);
  if (is_unloading) {
    is_unloading = false;
    ++sequence_;
  }
  if (!is_inside_tree()) co_return;
  co_await get_tree()->next_physics_frame();
  // A later exit has the last word.
  if (!wants_shown_) co_return;
  // Also restarts a show that an exit cut short, so a chunk on screen ends
  // with every layer out.
  if (!is_loading && (!is_visible || !shown_complete_)) (void)load_layers_gradually();
}

// Mirror of on_screen_entered. The plants go before the wait, and the flat tiles return with them,
// whether or not a hide follows.
Routine<> Chunk::on_screen_exited() {
  wants_shown_ = false;
  set_physics_quadrants(false);
  if (is_loading) {
    is_loading = false;
    ++sequence_;
  }
  clear_high_quality_grass();
  if (!is_inside_tree()) co_return;
  co_await get_tree()->next_physics_frame();
  if (wants_shown_) co_return;
  // is_visible is still true after a cancelled show, so that chunk gets hidden too. One that was
  // parked and never shown has hidden_complete_ set and is left alone.
  if (!is_unloading && (is_visible || !hidden_complete_)) (void)unload_layers_gradually();
}

// The switch is deferred, so the wait lets it take effect before the layer is updated. The layer
// can be freed during that wait, hence the reference that is asked again afterwards.
Routine<> Chunk::collision_on(TileMapLayer* layer) {
  if (layer->is_collision_enabled()) co_return;
  NodeRef<TileMapLayer> ref(layer);
  layer->call_deferred([layer] { layer->set_collision_enabled(true); });
  co_await get_tree()->next_physics_frame();
  if (TileMapLayer* l = ref.get(); l && is_inside_tree()) l->update_internals();
}

Routine<> Chunk::collision_off(TileMapLayer* layer) {
  if (!layer->is_collision_enabled()) co_return;
  layer->call_deferred([layer] { layer->set_collision_enabled(false); });
  co_await get_tree()->next_physics_frame();
}

// Takes a fresh number, then shows the layers in SHOW_ORDER. By default only the five layers
// without collision pause, 5 x 0.05 = 0.25 s in all. A collision layer waits a physics frame
// instead, and only if its collision was off.
Routine<> Chunk::load_layers_gradually() {
  if (is_loading || is_unloading) co_return;
  const uint64_t seq = ++sequence_;
  is_loading = true;
  is_visible = true;
  shown_complete_ = false;
  hidden_complete_ = false;
  // Asked before each layer, because any of the three can change while a step is suspended.
  auto current = [&] { return seq == sequence_ && is_loading && is_visible; };
  bool complete = true;
  for (Layer id : SHOW_ORDER) {
    if (!current()) {
      complete = false;
      break;
    }
    TileMapLayer* l = get_layer(id);
    if (!l) continue;
    show_layer(l);
    if (is_collision_layer(id)) co_await collision_on(l);
    if (!is_collision_layer(id) || form_.pause_after_every_layer) co_await pause_step(SHOW_STEP_SECONDS);
  }
  if (TileMapLayer* f = get_layer(FLOOR)) show_layer(f);
  complete = complete && current();
  // Awaited while is_loading is still true, so a second enter report cannot start another show
  // while plants are coming out.
  if (is_visible && seq == sequence_) co_await spawn_high_quality_grass();
  // If the number has moved on, the flags belong to whoever moved it, and writing them here would
  // stop a newer walk.
  if (seq == sequence_) {
    is_loading = false;
    shown_complete_ = complete && is_visible;
  }
}

// Walks HIDE_ORDER, the reverse of SHOW_ORDER, turning collision off on the way. In the default
// form each layer vanishes at its own step. With collapse_keeps_shown_flag they all stay drawn
// until the loop after the walk.
Routine<> Chunk::unload_layers_gradually() {
  if (is_unloading || is_loading) co_return;
  const uint64_t seq = ++sequence_;
  is_unloading = true;
  is_visible = false;
  shown_complete_ = false;
  hidden_complete_ = false;
  clear_high_quality_grass();
  auto current = [&] { return seq == sequence_ && is_unloading && !is_visible; };
  bool complete = true;
  for (Layer id : HIDE_ORDER) {
    if (!current()) {
      complete = false;
      break;
    }
    TileMapLayer* l = get_layer(id);
    if (!l) continue;
    if (!form_.collapse_keeps_shown_flag) hide_layer(l);
    if (is_collision_layer(id)) co_await collision_off(l);
    if (!is_collision_layer(id) || form_.pause_after_every_layer) co_await pause_step(form_.hide_step_seconds);
  }
  // A hide cut short at its very end leaves the layers to the show that cut it.
  if (complete && current()) {
    // Covers every ordinary layer again, so the final state is the same for all of them and
    // follows the form.
    for (int i = 0; i < ORDINARY_LAYER_COUNT; ++i)
      if (TileMapLayer* l = layers_[size_t(i)].get()) collapse_layer(l);
    // Decals do not outlive a hidden chunk.
    clear_all_blood();
    hidden_complete_ = true;
  }
  if (seq == sequence_) is_unloading = false;
}

// One instance runs at a time, guarded by freeing_grass_. Plants retired while it waits join the
// same list and are picked up by the loop. With 150 waiting, the batches are 64, 64 and 22.
Routine<> Chunk::free_retired_grass() {
  freeing_grass_ = true;
  while (!retired_grass_.empty()) {
    size_t n = std::min(retired_grass_.size(), GRASS_PIECES_PER_FRAME);
    for (size_t i = 0; i < n; ++i)
      if (Node* g = retired_grass_[i].get()) g->queue_free();
    retired_grass_.erase(retired_grass_.begin(), retired_grass_.begin() + ptrdiff_t(n));
    if (!retired_grass_.empty()) co_await get_tree()->next_frame();
  }
  freeing_grass_ = false;
}

// Returns a reference into a static shared by all chunks, so a caller's increment counts for
// everyone. If one chunk has put out 40 pieces this frame, 24 are left for the others. A new frame
// or another tree starts again from 0.
size_t& Chunk::grass_pieces_this_frame(SceneTree* tree) {
  // One tree's count for one frame; a root's id is never reused.
  static struct {
    ObjectID root;
    uint64_t frame = 0;
    size_t count = 0;
  } used;
  const ObjectID root = tree->get_root()->get_instance_id();
  if (used.root != root || used.frame != tree->get_frames()) used = {root, tree->get_frames(), 0};
  return used.count;
}

// High quality is the default: true without a tree, without the settings node, or when the setting
// has no value.
bool Chunk::load_high_quality_grass_setting() const {
  SceneTree* tree = get_tree();
  auto* settings =
      tree ? dynamic_cast<SettingsData*>(tree->get_root()->get_node_or_null("SettingsData")) : nullptr;
  if (!settings) return true;
  return settings->load_setting("gameplay", "high_quality_grass", true).as_bool(true);
}

// Replaces each marked grass cell with its scene, remembering the flat tile for
// clear_high_quality_grass. Does nothing while living plants from an earlier run remain.
Routine<> Chunk::spawn_high_quality_grass() {
  TileMapLayer* grass = get_layer(GRASS);
  if (!grass || !is_visible || !is_inside_tree()) co_return;
  if (!load_high_quality_grass_setting()) co_return;
  // References to plants freed elsewhere are dropped first, or they would pass for standing plants
  // in the next test and block the spawn.
  std::erase_if(high_quality_grass_instances, [](const NodeRef<Node>& r) { return !r; });
  if (!high_quality_grass_instances.empty()) co_return;
  // Plants still waiting to be freed go now: the new ones take their names.
  for (auto& g : retired_grass_)
    if (Node* n = g.get()) n->queue_free();
  retired_grass_.clear();
  // Where a cell's centre is in the chunk, whatever scale the layer has now.
  Vector2 base = grass->get_position();
  if (auto* holder = dynamic_cast<Node2D*>(grass->get_parent())) base += holder->get_position();
  ContentLibrary& lib = content();
  // One pass finds the marked cells and their scenes; the few tiles of the
  // layer are read once each.
  std::vector<std::pair<Vector2i, const char*>> marked;
  // Null is stored too, for tiles without a scene, so a bad id is warned about once per tile in
  // this pass and not once per cell.
  std::unordered_map<const TileData*, const char*> scene_of_tile;
  for (Vector2i cell : grass->get_used_cells()) {
    const TileData* d = grass->get_cell_tile_data(cell);
    if (!d) continue;
    auto known = scene_of_tile.find(d);
    if (known == scene_of_tile.end()) {
      const char* scene = nullptr;
      if (d->get_custom_data("grass_high_quality").as_bool(false)) {
        // The smaller of the two limits rules: with grass_scene_count 5, id 4 gets its scene while
        // id 5 draws the warning and stays flat.
        int64_t id = d->get_custom_data("grass_high_quality_id").as_int(0);
        if (id < 0 || id >= std::min(form_.grass_scene_count, GRASS_SCENE_COUNT))
          print_warning("Nenhuma cena registrada para grass_high_quality_id = {}", id);
        // Without its scene the cell keeps the flat picture.
        else if (lib.has_scene(GRASS_SCENES[id]))
          scene = GRASS_SCENES[id];
      }
      known = scene_of_tile.emplace(d, scene).first;
    }
    if (known->second) marked.emplace_back(cell, known->second);
  }
  // The plants come out a batch a frame, shared by every chunk, so no frame
  // pays for a whole chunk's; a cell keeps its flat tile until its plant
  // stands there.
  const uint64_t seq = sequence_;
  for (size_t i = 0; i < marked.size(); ++i) {
    // A loop and not a single wait, since other chunks may use up the new frame's share before
    // this one resumes.
    while (grass_pieces_this_frame(get_tree()) >= GRASS_PIECES_PER_FRAME) {
      co_await get_tree()->next_frame();
      // A hide or a newer show took over: the exit has cleared what stood.
      if (seq != sequence_) co_return;
      if (!is_visible || !is_inside_tree()) {
        clear_high_quality_grass();
        co_return;
      }
    }
    const auto& [cell, path] = marked[i];
    // Counted before the scene is built, so a cell that yields no plant still uses up one of the
    // frame's 64.
    ++grass_pieces_this_frame(get_tree());
    std::unique_ptr<Node> node = lib.instantiate(path);
    // The cell may have been erased during a wait, in which case there is no flat tile left to
    // replace.
    if (!node || !grass->has_cell(cell)) continue;
    // Must be read before erase_cell, as these three values are what puts the same tile back
    // later.
    replaced_grass_[cell] = {grass->get_cell_source_id(cell), grass->get_cell_atlas_coords(cell),
                             grass->get_cell_alternative_tile(cell)};
    grass->erase_cell(cell);
    node->set_name("hq_grass_" + std::to_string(cell.x) + "_" + std::to_string(cell.y));
    Node* added = add_child_node(std::move(node));
    if (auto* n2 = dynamic_cast<Node2D*>(added)) n2->set_position(base + grass->map_to_local(cell));
    high_quality_grass_instances.emplace_back(added);
  }
  if (!is_visible || !is_inside_tree()) {
    clear_high_quality_grass();
    co_return;
  }
  co_await get_tree()->next_frame();
}

void Chunk::clear_high_quality_grass() {
  // Gone from sight at once, freed a batch a frame: a chunk's plants all
  // freed in one frame would cost that frame as much as putting them out.
  for (auto& g : high_quality_grass_instances)
    if (Node* n = g.get()) {
      if (auto* item = dynamic_cast<CanvasItem*>(n)) item->set_visible(false);
      n->set_process_mode(ProcessMode::DISABLED);
      retired_grass_.push_back(g);
    }
  high_quality_grass_instances.clear();
  // Outside the tree there is no next frame to wait for, so everything retired is freed in this
  // call.
  if (!is_inside_tree()) {
    for (auto& g : retired_grass_)
      if (Node* n = g.get()) n->queue_free();
    retired_grass_.clear();
  } else if (!retired_grass_.empty() && !freeing_grass_) {
    (void)free_retired_grass();
  }
  // Only cells that really got a plant are in the map, so a spawn cut short halfway restores just
  // those.
  if (TileMapLayer* grass = get_layer(GRASS))
    for (const auto& [cell, t] : replaced_grass_) grass->set_cell(cell, t.source_id, t.atlas, t.alternative);
  replaced_grass_.clear();
}

// The active flag is set only once the material is in place, so a call that found no floor or no
// shader file can be repeated later with effect.
void Chunk::apply_rain_shader() {
  TileMapLayer* floor = get_layer(FLOOR);
  if (_rain_shader_active || !floor) return;
  bool mobile = os::has_feature("mobile");
  std::string path = mobile ? RAIN_MOBILE_SHADER_PATH : RAIN_SHADER_PATH;
  // The shader is content: without its file the floor keeps what it has.
  if (!content().exists(path + ".frag")) return;
  // The renderer knows its shaders by their last path part.
  auto material = std::make_shared<ShaderMaterial>(mobile ? "rain_mobile" : "rain");
  material->set_shader_parameter("density", 1.0);
  floor->set_material(material);
  _rain_shader_active = true;
}

// Leaves the floor with no material at all. It does not bring back one the floor had before the
// rain.
void Chunk::remove_rain_shader() {
  TileMapLayer* floor = get_layer(FLOOR);
  if (!_rain_shader_active || !floor) return;
  floor->set_material(nullptr);
  _rain_shader_active = false;
}

}  // namespace game
