/*
 * Burns flammable tiles in waves and shows flames where they burned. A contact or a burning
 * neighbour puts a cell in pending_tiles_, and the burn timer takes cells off its front, swaps or
 * erases each tile and queues the four neighbours. Where flames are wanted, each burned cell also
 * enters fire_spawn_queue_, which spawn_pass() empties a few per frame. A flame then goes through
 * burning, smoking and fading by timers and a tween, each step checking that the flame still
 * exists. seen_ lets a cell queue only once, which is what brings the spread to an end.
 */
#include "game/environment/fire.h"

#include <algorithm>
#include <cctype>

#include "engine/canvas/animated_sprite_2d.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "engine/io/content.h"
#include "engine/physics/circle_shape_2d.h"
#include "engine/tiles/tile_map_layer.h"
#include "game/core/game_mode.h"

namespace game {
using namespace engine;

namespace {
// In the order the fire passes it on: up, down, left, right.
constexpr Vector2i DIRECTIONS[Fire::MAX_NEIGHBORS_PER_TILE] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};

// A flame scene: an animated sprite that burns, then smokes (one node
// fewer than a holder with a sprite: a field of flames is many nodes).
std::unique_ptr<Node> build_flame(const char* name, const char* sprite_set) {
  auto flame = std::make_unique<AnimatedSprite2D>(name);
  // Without its sprite set the flame is still built; the code that plays an animation asks
  // has_animation() first.
  if (auto frames = content().load_sprite_frames(sprite_set)) flame->set_sprite_frames(frames);
  return flame;
}

// Integers read from an array of ints, when that is what it holds.
bool read_ints(const Variant& v, size_t count, int* out) {
  const Array* a = v.array_ptr();
  // The size must match exactly, which is how burn_cell() tells a three-number tile from a
  // two-number one. On failure out may be partly written, so it is to be used only after true.
  if (!a || a->size() != count) return false;
  for (size_t i = 0; i < count; ++i) {
    if (!(*a)[i].is(VariantType::INT)) return false;
    out[i] = int((*a)[i].as_int());
  }
  return true;
}

bool lower_contains(std::string s, const char* what) {
  // Works on its own copy of the string, and the search text must already be lower case. The
  // unsigned char matters: std::tolower is undefined for negative values, which accented letters
  // can give.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s.find(what) != std::string::npos;
}
}  // namespace

size_t Fire::CellKeyHash::operator()(const CellKey& k) const {
  // The cell's hash is multiplied before the XOR so that small layer ids and small coordinates do
  // not cancel each other out in the same low bits.
  return std::hash<uint64_t>()(k.layer.value) ^ (std::hash<Vector2i>()(k.cell) * 0x9e3779b97f4a7c15ull);
}

Fire::Fire() : Area2D("fire") {}
Fire::~Fire() = default;

void Fire::_bind_members(ClassInfo& info) {
  info.bind_method("_on_burn_timer_timeout", &Fire::_on_burn_timer_timeout);
  info.bind_field("min_fire_lifetime", &Fire::min_fire_lifetime);
  info.bind_field("max_fire_lifetime", &Fire::max_fire_lifetime);
}

std::unique_ptr<Fire> Fire::build() {
  auto fire = std::make_unique<Fire>();
  fire->add_to_group("fire");
  // Fire on layer 11, touching solid tiles (8) and burnable floors (9).
  fire->set_collision_layer(layer_bit(11));
  fire->set_collision_mask(layer_bit(8) | layer_bit(9));
  fire->add_shape(std::make_shared<CircleShape2D>(20.0f));
  auto* sprite = fire->create_child<AnimatedSprite2D>("AnimatedSprite2D");
  if (auto frames = content().load_sprite_frames("fire/sprites/fire.sprites.json")) sprite->set_sprite_frames(frames);
  // One-shot and not started: the first queued contact starts it, and each wave starts it again
  // only while cells are waiting.
  auto* timer = fire->create_child<Timer>(BURN_PERIOD, true, false);
  timer->set_name("burn_timer");
  fire->body_shape_entered.connect(fire.get(), &Fire::_on_body_shape_entered);
  return fire;
}

void Fire::register_scenes() {
  ContentLibrary& lib = content();
  lib.register_scene(SCENE, [] { return std::unique_ptr<Node>(build()); });
  lib.register_scene(FLOOR_FLAME_SCENE, [] { return build_flame("flame_floor", "fire/sprites/flame_floor.sprites.json"); });
  lib.register_scene(WALL_FLAME_SCENE, [] { return build_flame("flame_wall", "fire/sprites/flame_wall.sprites.json"); });
}

void Fire::_ready() {
  // Its own generator: the tree's belongs to the host's draws.
  rng_.randomize();
  if (auto* sprite = get_node<AnimatedSprite2D>("AnimatedSprite2D"); sprite && sprite->has_animation("burn"))
    sprite->play("burn");
  if (auto* timer = get_node<Timer>("burn_timer")) {
    // Period and one-shot are set again here, since the wave logic counts on the timer stopping
    // after each timeout.
    timer->set_wait_time(BURN_PERIOD);
    timer->set_one_shot(true);
    timer->timeout.connect(this, &Fire::_on_burn_timer_timeout);
  } else {
    print_error("[Fire] {}: sem burn_timer; o fogo não se espalha", get_name());
  }
  // No work per frame while no flame is waiting; spawn_pass() switches processing on and off with
  // the queue.
  set_process(false);
}

// Only a GameMode that says it is the server turns flames off; with no such node they are made.
// Tiles burn and spread either way.
bool Fire::makes_flames() const {
  auto* mode = get_tree()->get_root()->get_node<GameMode>("GameMode");
  return !(mode && mode->is_server);
}

// --- contacts and the pending cells ---

void Fire::_on_body_shape_entered(ObjectID, Node* body, int64_t body_shape_index, int) {
  // Limits contacts only; cells added by spread() go straight to queue_cell().
  if (pending_tiles_.size() > CONTACT_LIMIT) return;
  auto* layer = dynamic_cast<TileMapLayer*>(body);
  if (!layer) return;
  Vector2i cell = TileMapLayer::get_coords_for_shape_index(body_shape_index);
  // The contact may tell of a cell that has been erased in the meantime.
  if (!layer->has_cell(cell)) return;
  if (!queue_cell(layer, cell, chunk_of(layer))) return;
  // The first wave comes a period after the first contact.
  if (auto* timer = get_node<Timer>("burn_timer"); timer && timer->is_stopped()) timer->start();
}

bool Fire::queue_cell(TileMapLayer* layer, Vector2i cell, Node* chunk) {
  const TileData* data = layer->get_cell_tile_data(cell);
  if (!data || !data->get_custom_data("flammable").as_bool(false)) return false;
  // Comes after the flammable test, so only cells that really queue are remembered. They stay
  // remembered after burning, so a burned tile that is itself flammable does not catch fire again.
  if (!seen_.insert(CellKey{layer->get_instance_id(), cell}).second) return false;
  Entry e;
  e.layer = layer;
  e.cell = cell;
  e.chunk = chunk;
  e.has_record = true;
  e.flammable = true;
  // Read now, while the original tile is still in place, and carried along until the cell's wave.
  e.burned_tile = data->get_custom_data("burned_tile");
  pending_tiles_.push_back(std::move(e));
  return true;
}

// A null result is allowed: the cell still burns and spreads within its own layer, but it gets no
// flame and does not reach other layers.
Node* Fire::chunk_of(TileMapLayer* layer) {
  for (Node* n = layer; n; n = n->get_parent())
    if (n->is_in_group("chunk")) return n;
  SceneTree* tree = layer->get_tree();
  if (!tree) return nullptr;
  for (Node* chunk : tree->get_nodes_in_group("chunk")) {
    Node* maps = chunk->get_node_or_null("tilemaps");
    if (maps && layer->get_parent() == maps) return chunk;
  }
  return nullptr;
}

// --- waves ---

void Fire::_on_burn_timer_timeout() {
  auto* timer = get_node<Timer>("burn_timer");
  if (pending_tiles_.empty()) {
    if (timer) timer->stop();
    return;
  }
  // The front of the list, in order; what the wave adds waits behind.
  size_t count = std::min(pending_tiles_.size(), size_t(MAX_TILES_PER_WAVE));
  for (size_t i = 0; i < count; ++i) {
    // Taken out of the list before spread() appends to it, so no reference into the list is held
    // while it grows.
    Entry e = std::move(pending_tiles_.front());
    pending_tiles_.pop_front();
    TileMapLayer* layer = e.layer.get();
    // The layer may have been freed while the cell waited.
    if (!e.has_record || !e.flammable || !layer) continue;
    burn_cell(layer, e.cell, e.burned_tile);
    if (e.chunk.get() && makes_flames()) fire_spawn_queue_.push_back({e.chunk, e.layer, e.cell});
    spread(e);
  }
  spawn_pass();
  // The timer is one-shot, so without this start the spread would end after one wave.
  if (!pending_tiles_.empty() && timer) timer->start();
}

void Fire::burn_cell(TileMapLayer* layer, Vector2i cell, const Variant& burned) {
  int v[3];
  // Three numbers mean source and atlas position: (3, 1, 0) sets source 3 at atlas (1, 0), while
  // (0, 0, 0) erases. v is filled only when the value is an array, hence the second type test.
  if (burned.is(VariantType::VECTOR3I) || read_ints(burned, 3, v)) {
    Vector3i t = burned.is(VariantType::VECTOR3I) ? burned.as_vector3i() : Vector3i(v[0], v[1], v[2]);
    // A source of -1 (the fence's) erases as well: nothing of it is left.
    if (t == Vector3i(0, 0, 0) || t.x < 0) {
      layer->erase_cell(cell);
    } else {
      layer->set_cell(cell, t.x, Vector2i(t.y, t.z), 0);
    }
  } else if (burned.is(VariantType::VECTOR2I) || read_ints(burned, 2, v)) {
    Vector2i t = burned.is(VariantType::VECTOR2I) ? burned.as_vector2i() : Vector2i(v[0], v[1]);
    if (t == Vector2i(0, 0)) {
      layer->erase_cell(cell);
    } else {
      // Two numbers give only the atlas position, so the cell keeps the source it has now.
      layer->set_cell(cell, layer->get_cell_source_id(cell), t, 0);
    }
  } else if (burned.is(VariantType::INT) && burned.as_int() != -1 && burned.as_int() != 0) {
    // A single number is a source, drawn with its tile at (0, 0). Here 0 and -1, and any value of
    // another form, end in the erase below.
    layer->set_cell(cell, int(burned.as_int()), Vector2i(0, 0), 0);
  } else {
    layer->erase_cell(cell);
  }
}

void Fire::spread(const Entry& e) {
  TileMapLayer* layer = e.layer.get();
  Node* chunk = e.chunk.get();
  Node* maps = chunk ? chunk->get_node_or_null("tilemaps") : nullptr;
  // Cell (5, 5) asks (5, 4), (5, 6), (4, 5) and (6, 5). Other layers are asked at these
  // neighbours, not at (5, 5) itself, and layers of other chunks are not reached.
  for (Vector2i d : DIRECTIONS) {
    Vector2i n = e.cell + d;
    queue_cell(layer, n, chunk);
    // The chunk's other layers at the same neighbour (the layer itself was
    // just asked, and a cell queues once).
    if (!maps) continue;
    for (Node* child : maps->get_children())
      if (auto* other = dynamic_cast<TileMapLayer*>(child); other && other != layer) queue_cell(other, n, chunk);
  }
}

// --- flames ---

void Fire::_process(double) { spawn_pass(); }

void Fire::spawn_pass() {
  // One pass a frame: a wave's pass and the frame's own do not add up.
  uint64_t frame = get_tree()->get_frames();
  // A second call in the same frame creates nothing, but still has to keep processing on if flames
  // are waiting.
  if (frame == last_spawn_frame_) {
    set_process(!fire_spawn_queue_.empty());
    return;
  }
  last_spawn_frame_ = frame;
  for (int i = 0; i < MAX_SPAWNS_PER_FRAME && !fire_spawn_queue_.empty(); ++i) {
    Spawn s = std::move(fire_spawn_queue_.front());
    fire_spawn_queue_.pop_front();
    create_flame(s);
  }
  // The rest go two a frame.
  set_process(!fire_spawn_queue_.empty());
}

AnimatedSprite2D* Fire::flame_sprite(Node* flame, bool any_child) {
  if (!flame) return nullptr;
  // The flame may be the sprite itself, hold one under the usual name, or, if any_child allows it,
  // hold one under another name.
  if (auto* self = dynamic_cast<AnimatedSprite2D*>(flame)) return self;
  if (auto* named = flame->get_node<AnimatedSprite2D>("AnimatedSprite2D")) return named;
  if (!any_child) return nullptr;
  for (Node* c : flame->get_children())
    if (auto* s = dynamic_cast<AnimatedSprite2D*>(c)) return s;
  return nullptr;
}

void Fire::create_flame(const Spawn& s) {
  auto* chunk = dynamic_cast<Node2D*>(s.chunk.get());
  TileMapLayer* layer = s.layer.get();
  // Either may have been freed while the flame waited in the queue; it is then dropped.
  if (!chunk || !layer) return;
  // The layer's name decides the kind of flame, in any letter case: "Walls_North" gets the wall
  // flame, "Floor" the floor one.
  bool wall = lower_contains(layer->get_name(), "wall") || lower_contains(layer->get_name(), "parede");
  std::unique_ptr<Node> made = get_tree()->instantiate(wall ? WALL_FLAME_SCENE : FLOOR_FLAME_SCENE);
  auto* flame = dynamic_cast<Node2D*>(made.get());
  if (!flame) {
    print_error("[Fire] cena de chama não disponível");
    return;
  }
  // The serial number keeps names distinct among the flames that share a chunk.
  flame->set_name(flame->get_name() + "_" + std::to_string(++flame_serial_));
  chunk->add_child_node(std::move(made));
  Vector2 at = chunk->get_global_position() + layer->map_to_local(s.cell) + (wall ? WALL_FLAME_OFFSET : Vector2());
  // Set once the flame is under the chunk, because a global position is worked out against the
  // parent.
  flame->set_global_position(at);
  if (AnimatedSprite2D* sprite = flame_sprite(flame); sprite && sprite->has_animation("burn")) sprite->play("burn");
  active_fires_[flame->get_instance_id()] = flame;
  // With 4 and 10 as limits a roll of 0.5 gives 4 + 0.5 * 6 = 7 seconds. A maximum below the
  // minimum counts as no range, so the minimum is used.
  double life = min_fire_lifetime + rng_.randf() * std::max(0.0, max_fire_lifetime - min_fire_lifetime);
  // Its timers are its own children: freeing the flame ends them.
  auto* timer = flame->create_child<Timer>(life, true, true);
  timer->set_name("burn_time");
  // The callbacks carry a Ref, not a pointer, so each stage can find that the flame is already
  // gone.
  Ref<Node2D> ref(flame);
  timer->timeout.connect(this, [this, ref] { start_smoke(ref); });
}

void Fire::start_smoke(Ref<Node2D> flame) {
  Node2D* f = flame.get();
  if (!f) return;
  AnimatedSprite2D* sprite = flame_sprite(f);
  // With no sprite there is nothing to smoke or fade, so the flame goes at once.
  if (!sprite) {
    remove_flame(flame);
    return;
  }
  if (sprite->has_animation("smoke")) sprite->play("smoke");
  // This runs inside that timer's own timeout, so the timer is queued for deletion rather than
  // destroyed while it is still emitting.
  if (Node* burned = f->get_node_or_null("burn_time")) burned->queue_free();
  auto* timer = f->create_child<Timer>(SMOKE_DURATION, true, true);
  timer->set_name("smoke_time");
  timer->timeout.connect(this, [this, flame] { start_fade(flame); });
}

void Fire::start_fade(Ref<Node2D> flame) {
  Node2D* f = flame.get();
  if (!f) return;
  AnimatedSprite2D* sprite = flame_sprite(f, false);
  if (!sprite) {
    remove_flame(flame);
    return;
  }
  // The fire owns the fade: freeing the fire ends it with the flame.
  auto tween = create_tween();
  tween->tween_property(sprite, "modulate:a", 0.0, FADE_TIME);
  // Runs after the fade, as tween steps follow one another, so the flame is invisible by the time
  // it is removed.
  tween->tween_callback([this, flame] { remove_flame(flame); });
}

void Fire::remove_flame(Ref<Node2D> flame) {
  // The id comes from the Ref, so the entry is erased even when the node itself no longer exists.
  ObjectID id = flame.id();
  if (Node2D* f = flame.get()) f->queue_free();
  active_fires_.erase(id);
}

std::vector<Node2D*> Fire::get_active_fires() const {
  std::vector<Node2D*> out;
  for (const auto& [id, f] : active_fires_)
    if (Node2D* n = f.get(); n && !n->is_queued_for_deletion()) out.push_back(n);
  return out;
}

void Fire::_exit_tree() {
  // Burned cells stay burned; everything else the fire started ends.
  for (auto& [id, f] : active_fires_)
    if (Node2D* n = f.get()) n->queue_free();
  active_fires_.clear();
  pending_tiles_.clear();
  fire_spawn_queue_.clear();
  seen_.clear();
  Area2D::_exit_tree();
}

}  // namespace game
