/*
 * Turns the survivor's walking into step sounds that fit the floor. On the peer that owns the
 * body, the per-frame pass adds up distance, reads the floor kind under the feet and sends just
 * that kind's name; the playing side looks the name up, draws a sound and gives it to a voice from
 * a pool. The sound table is shared static data, and pointers into it are passed between the
 * methods. Setup must find the body first, since ownership, the pool and the layer lists depend on
 * it. Death suspends the pass until respawn.
 */
#include "game/player/footstep_detector.h"

#include "engine/audio/audio_stream_player_2d.h"
#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/tiles/tile_data.h"
#include "engine/tiles/tile_map_layer.h"
#include "game/player/player.h"
#include "game/player/player_body.h"

namespace game {
using namespace engine;

namespace {
// Only the survivor's owner walks it, so only the owner may announce a step.
constexpr RpcConfig OWNER_LOCAL{RpcCaller::AUTHORITY, true, RpcTransfer::RELIABLE};

// The cast leaves out group members that are not a T. The result is kept between refreshes, so it
// holds Refs, and readers test them for null before use.
template <class T>
std::vector<Ref<T>> members_of(SceneTree* tree, std::string_view group) {
  std::vector<Ref<T>> out;
  for (Node* n : tree->get_nodes_in_group(group))
    if (auto* t = dynamic_cast<T*>(n)) out.emplace_back(t);
  return out;
}
}  // namespace

const std::array<FootstepDetector::Kind, 3>& FootstepDetector::sfx_map() {
  // Built once, on the first call. sounds_of returns addresses inside this table and play_step
  // compares them, so it must stay one shared object and not become a copy per call.
  static const std::array<Kind, 3> map = {{
      {"grass",
       {"audio/player/walk/walk_grass_1.ogg", "audio/player/walk/walk_grass_2.ogg",
        "audio/player/walk/walk_grass_3.ogg"}},
      {"road",
       {"audio/player/walk/walk_road_2.ogg", "audio/player/walk/walk_road_3.ogg",
        "audio/player/walk/walk_road_4.ogg", "audio/player/walk/walk_road_5.ogg"}},
      {"house",
       {"audio/player/walk/walk_house_1.ogg", "audio/player/walk/walk_house_2.ogg",
        "audio/player/walk/walk_house_3.ogg", "audio/player/walk/walk_house_4.ogg"}},
  }};
  return map;
}

const std::vector<const char*>* FootstepDetector::sounds_of(std::string_view kind) {
  for (const Kind& k : sfx_map())
    if (kind == k.name) return &k.sounds;
  return nullptr;
}

FootstepDetector::FootstepDetector(std::string name) : Node(std::move(name)) {}
FootstepDetector::~FootstepDetector() = default;

void FootstepDetector::_bind_members(ClassInfo& info) {
  info.bind_rpc("rpc_play_footstep", &FootstepDetector::rpc_play_footstep, OWNER_LOCAL);
  info.bind_method("get_tile_sfx_type_under_player", &FootstepDetector::get_tile_sfx_type_under_player);
  info.bind_method("place_object_at_player_feet", &FootstepDetector::place_object_at_player_feet);
  info.bind_signal("footstep_played", &FootstepDetector::footstep_played);
  info.bind_field("debug_prints", &FootstepDetector::debug_prints);
  info.bind_field("max_pool_size", &FootstepDetector::max_pool_size);
}

// The Player is the grandparent and the body is read from it, so a missing link gives a null body,
// an empty pool and is_authority false, and per-frame work stays off.
void FootstepDetector::_ready() {
  Node* parent = get_parent();
  player = parent ? dynamic_cast<Player*>(parent->get_parent()) : nullptr;
  Player* p = player.get();
  player_body = p ? p->player_body : nullptr;
  PlayerBody* body = player_body.get();
  // 1. The body's two sound players start the pool.
  audio_pool.clear();
  if (body)
    for (const char* name : {"audio_stream_player_2d", "audio_stream_player_2d_2"})
      if (auto* a = body->get_node<AudioStreamPlayer2D>(name)) audio_pool.emplace_back(a);
  // 2.
  is_authority = body && body->is_multiplayer_authority();
  if (!body) print_error("[FootstepDetector] corpo do jogador não encontrado");
  // 3. Only the owner walks; the others only play what it sends.
  set_process(is_authority);
  if (is_authority) {
    // Filled here because _process refreshes only after update_delay has passed; without this the
    // first second of walking would find no floor.
    refresh_layers();
    if (floor_object_layers.empty())
      print_warning("[FootstepDetector] nenhuma camada no grupo \"floor_object_layer\"");
    else if (debug_prints)
      print("[FootstepDetector] camada de objetos: {}", floor_object_layers.front()->get_name());
  }
  // 4.
  if (p) {
    // The is_connected tests keep a second run of _ready from connecting a handler twice.
    if (!p->player_died.is_connected(this, &FootstepDetector::_on_player_died))
      p->player_died.connect(this, &FootstepDetector::_on_player_died);
    if (!p->player_respawned.is_connected(this, &FootstepDetector::_on_player_respawned))
      p->player_respawned.connect(this, &FootstepDetector::_on_player_respawned);
  }
}

void FootstepDetector::refresh_layers() {
  floor_maps = members_of<TileMapLayer>(get_tree(), "tilemap_floor");
  floor_object_layers = members_of<TileMapLayer>(get_tree(), "floor_object_layer");
}

void FootstepDetector::_on_player_died() { player_died = true; }

// Drops the distance left from before the death, so the first step afterwards needs a full
// step_trigger of walking.
void FootstepDetector::_on_player_respawned() {
  player_died = false;
  step_distance = 0;
  update_timer = 0;
}

void FootstepDetector::_process(double delta) {
  PlayerBody* body = player_body.get();
  if (player_died || !is_authority || !body) return;
  update_timer += delta;
  if (update_timer >= update_delay) {
    update_timer = 0;
    refresh_layers();
  }
  double speed = body->get_velocity().length();
  // Standing still loses the partial distance: 30 units, a stop, then 30 more give no step.
  if (speed <= 0) {
    step_distance = 0;
    return;
  }
  // At speed 160 and a delta of 0.125 a frame adds 20, so the second frame reaches 40 and steps.
  // The sum then returns to zero, not to the remainder: 45 loses its extra 5, and one frame gives
  // at most one step.
  step_distance += speed * delta;
  if (step_distance < step_trigger) return;
  step_distance = 0;
  std::string kind = get_tile_sfx_type_under_player();
  if (!kind.empty()) rpc("rpc_play_footstep", kind);
}

// Asks the floor layers in group order and returns the first kind found; a layer with no tile
// there, or a tile without a kind, passes the question on. The cell fields are written before the
// kind is known, so after an empty answer they can describe a silent tile while
// last_stepped_sfx_type still holds an older kind.
std::string FootstepDetector::get_tile_sfx_type_under_player() {
  PlayerBody* body = player_body.get();
  if (!body) return "";
  Vector2 feet = body->get_global_position() + FOOT_OFFSET;
  for (const Ref<TileMapLayer>& ref : floor_maps) {
    TileMapLayer* layer = ref.get();
    if (!layer) continue;
    std::optional<Vector2i> cell = layer->world_to_map(feet);
    if (!cell || layer->get_cell_source_id(*cell) < 0) continue;
    last_stepped_tilemap = layer;
    last_stepped_cell = *cell;
    last_stepped_atlas_coords = layer->get_cell_atlas_coords(*cell);
    last_stepped_alternative = layer->get_cell_alternative_tile(*cell);
    // A kind is a text the tile itself sets: the layer's empty default is none.
    const TileData* data = layer->get_cell_tile_data(*cell);
    Variant sfx = data && data->has_custom_data("SFX") ? data->get_custom_data("SFX") : Variant();
    if (!sfx.is(VariantType::STRING) || sfx.string_ref().empty()) {
      if (debug_prints) print("[FootstepDetector] {} {}: sem \"SFX\"", layer->get_name(), cell->to_string());
      continue;
    }
    last_stepped_sfx_type = sfx.as_string();
    if (debug_prints)
      print("[FootstepDetector] {} {}: {}", layer->get_name(), cell->to_string(), last_stepped_sfx_type);
    return last_stepped_sfx_type;
  }
  return "";
}

void FootstepDetector::rpc_play_footstep(std::string kind) {
  // The engine checks calls that arrive; the survivor checks a copy's own local run.
  Player* p = player.get();
  if (!p || !p->from_owner("rpc_play_footstep")) return;
  const std::vector<const char*>* sounds = sounds_of(kind);
  if (!sounds) {
    if (debug_prints) print("Nenhum som mapeado para o tipo: {}", kind);
    return;
  }
  play_step(*sounds);
}

void FootstepDetector::play_step(const std::vector<const char*>& sounds) {
  if (sounds.empty()) return;
  AudioStreamPlayer2D* voice = get_available_player();
  if (!voice || !get_tree()) return;
  RandomNumberGenerator& rng = get_tree()->rng();
  // Three sounds give indexes 0 to 2. With a single sound the repeat test is skipped, since
  // redrawing could only give 0 again and would loop forever.
  int last = int(sounds.size()) - 1;
  int index = int(rng.randi_range(0, last));
  // The last index is one for every kind: a grass step after road step 2 is never grass 2.
  while (sounds.size() > 1 && index == last_step_index) index = int(rng.randi_range(0, last));
  last_step_index = index;
  const char* path = sounds[size_t(index)];
  voice->set_stream(content().load_audio(path));
  voice->set_pitch_scale(float(rng.randf_range(0.9, 1.1)));
  voice->set_volume_db(0);
  voice->play();
  std::string kind;
  // The kind is recovered by the list's address, not its contents, so a list from outside sfx_map
  // would be announced with an empty kind.
  for (const Kind& k : sfx_map())
    if (&k.sounds == &sounds) kind = k.name;
  footstep_played.emit(kind, path);
}

// Dead Refs are removed first because the loop dereferences entries without a test. An idle voice
// is preferred, then a new one while the pool is below max_pool_size: with the default 8 and the
// body's two, up to six are made.
AudioStreamPlayer2D* FootstepDetector::get_available_player() {
  std::erase_if(audio_pool, [](const Ref<AudioStreamPlayer2D>& r) { return !r; });
  for (const Ref<AudioStreamPlayer2D>& r : audio_pool)
    if (!r->is_playing()) return r.get();
  if (int(audio_pool.size()) < max_pool_size)
    if (AudioStreamPlayer2D* made = create_new_player()) {
      audio_pool.emplace_back(made);
      return made;
    }
  // A full pool restarts its first player with the step.
  return audio_pool.empty() ? nullptr : audio_pool.front().get();
}

// The pool's front voice is the model, and the new one becomes its sibling with the same bus and
// range. An empty pool has no model, so null comes back and play_step stays silent.
AudioStreamPlayer2D* FootstepDetector::create_new_player() {
  AudioStreamPlayer2D* main = audio_pool.empty() ? nullptr : audio_pool.front().get();
  Node* parent = main ? main->get_parent() : nullptr;
  if (!parent) return nullptr;
  auto* made = parent->create_child<AudioStreamPlayer2D>("footstep_player");
  made->set_volume_db(main->get_volume_db());
  made->set_pitch_scale(main->get_pitch_scale());
  made->set_bus(main->get_bus());
  made->set_max_distance(main->get_max_distance());
  made->set_attenuation(main->get_attenuation());
  return made;
}

// Uses the group's first layer only and leaves an occupied cell as it is. The layer list is filled
// here on the body's owner alone, so elsewhere the call ends in the warning.
void FootstepDetector::place_object_at_player_feet() {
  PlayerBody* body = player_body.get();
  if (!body) return;
  if (floor_object_layers.empty() || !floor_object_layers.front()) {
    print_warning("[FootstepDetector] nenhuma camada no grupo \"floor_object_layer\"");
    return;
  }
  TileMapLayer* layer = floor_object_layers.front().get();
  std::optional<Vector2i> cell = layer->world_to_map(body->get_global_position() + FOOT_OFFSET);
  if (!cell) return;
  if (layer->get_cell_source_id(*cell) >= 0) {
    if (debug_prints) print("[FootstepDetector] já há um objeto em {}", cell->to_string());
    return;
  }
  layer->set_cell(*cell, OBJECT_SOURCE_ID, Vector2i(0, 0), OBJECT_SCENE_ID);
  if (debug_prints) print("[FootstepDetector] objeto colocado em {}", cell->to_string());
}

}  // namespace game
