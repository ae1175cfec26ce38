/*
 * Swaps wall tiles for their darkness variants as the survivor's view falls on them. setup finds a
 * tile layer, or retries on a timer until one turns up, and then builds a fan of rays on the
 * player's body. The physics step aims the fan along the view direction and casts it, at a limited
 * rate; each ray's first hit is traced to a cell, whose custom data names the variant.
 * affected_tiles_ remembers the cells dealt with, so a cell is swapped once. The set-up order
 * matters: angles first, then rays, then directions.
 */
#include "game/player/tile_vision_system.h"

#include <algorithm>
#include <cmath>

#include "engine/canvas/camera_2d.h"
#include "engine/canvas/point_light_2d.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/input/input.h"
#include "engine/physics/ray_cast_2d.h"
#include "engine/tiles/tile_data.h"
#include "engine/tiles/tile_map_layer.h"
#include "engine/tiles/tile_set.h"
#include "game/core/global.h"
#include "game/player/player.h"
#include "game/player/player_body.h"
#include "game/player/vision_system.h"

namespace game {
using namespace engine;

namespace {
// Tile data may spell its keys in any of these ways.
constexpr const char* DARKNESS_KEYS[] = {"darkness", "Darkness"};
constexpr const char* DARKNESS_FLAG_KEYS[] = {"darkness_bool", "Darkness_Bool", "darknessBool"};

Variant first_custom_data(const TileData& td, std::initializer_list<const char*> keys) {
  // The first key present decides, whatever its value; a nil Variant means that none was there.
  for (const char* k : keys)
    if (td.has_custom_data(k)) return td.get_custom_data(k);
  return Variant();
}
Variant darkness_of(const TileData& td) {
  return first_custom_data(td, {DARKNESS_KEYS[0], DARKNESS_KEYS[1]});
}
bool darkness_flag_of(const TileData& td) {
  // A tile without the flag reads as false and is left as it is.
  return first_custom_data(td, {DARKNESS_FLAG_KEYS[0], DARKNESS_FLAG_KEYS[1], DARKNESS_FLAG_KEYS[2]}).as_bool(false);
}
}  // namespace

TileVisionSystem::TileVisionSystem() : Node("tile_vision_system") {
  // Idle until the owner sets it up.
  set_physics_process(false);
}
TileVisionSystem::~TileVisionSystem() = default;

void TileVisionSystem::_bind_members(ClassInfo& info) {
  info.bind_field("ray_count", &TileVisionSystem::ray_count);
  info.bind_field("cone_angle", &TileVisionSystem::cone_angle);
  info.bind_field("target_group", &TileVisionSystem::target_group);
  info.bind_field("player_in_area", &TileVisionSystem::player_in_area);
  info.bind_method("toggle_player_state", &TileVisionSystem::toggle_player_state);
  info.bind_method("clear_affected_tiles", &TileVisionSystem::clear_affected_tiles);
  info.bind_method("debug_darkness_tiles", &TileVisionSystem::debug_darkness_tiles);
}

uint64_t TileVisionSystem::tile_key(uint64_t layer_id, Vector2i cell) {
  constexpr int64_t OFFSET = 2097151;
  constexpr uint64_t MASK22 = (uint64_t(1) << 22) - 1;
  // Packs 20 bits of layer id, 22 of x and 22 of y into one number. The offset makes negative
  // cells positive: cell (-1, 0) stores x as 2097150 and y as 2097151. Coordinates from -2097151
  // to 2097152 fit; beyond that they wrap onto other cells.
  return ((layer_id & 0xFFFFF) << 44) | ((uint64_t(int64_t(cell.x) + OFFSET) & MASK22) << 22) |
         (uint64_t(int64_t(cell.y) + OFFSET) & MASK22);
}

TileMapLayer* TileVisionSystem::get_tilemap_layer() const { return tilemap_layer_.get(); }

bool TileVisionSystem::is_affected(TileMapLayer* layer, Vector2i cell) const {
  return layer && affected_tiles_.count(tile_key(layer->get_instance_id().value, cell)) != 0;
}

std::vector<RayCast2D*> TileVisionSystem::get_rays() const {
  std::vector<RayCast2D*> out;
  for (const auto& r : rays_)
    if (RayCast2D* ray = r.get()) out.push_back(ray);
  return out;
}

bool TileVisionSystem::is_retrying() const {
  Timer* t = retry_timer_.get();
  return t && !t->is_stopped();
}

// --- set-up ---

void TileVisionSystem::setup(Player* player, VisionSystem* vision) {
  if (!player) {
    print_error("TileVisionSystem: Player não fornecido!");
    return;
  }
  player_ref_ = player;
  fov_ = player->fov_de_visao;
  player_body_ = player->player_body;
  zombie_vision_system_ref_ = vision;
  // Without a vision system the view starts facing down the screen, and later follows the
  // survivor's motion.
  current_forward_dir_ = vision ? vision->get_forward_dir() : Vector2(0, 1);
  last_forward_dir_ = current_forward_dir_;
  if (!fov_) {
    print_error("TileVisionSystem: fov_de_visão não encontrado!");
    return;
  }
  // Switched on even when no layer is found yet; _process_tile_cone_once returns early until
  // tile_is_ready_ is set.
  set_physics_process(true);
  _find_tilemap_layer();
  if (tile_is_ready_) {
    _calculate_ray_angles();
    setup_tile_cone_vision();
    _update_ray_directions();
    if (player->debug_status)
      print("TileVisionSystem: tilemap_layer encontrado: {}", tilemap_layer_ ? tilemap_layer_->get_name() : "");
  } else {
    print("TileVisionSystem: nenhum tilemap_layer do grupo '{}' encontrado", target_group);
    start_retry_timer();
  }
}

void TileVisionSystem::set_zombie_vision_system_reference(VisionSystem* vision) { zombie_vision_system_ref_ = vision; }

void TileVisionSystem::_find_tilemap_layer() {
  Player* p = player_ref_.get();
  Global* g = get_global(this);
  TileMapLayer* layer = p && g ? g->get_closest_tilemap_layer(target_group, p->get_global_position()) : nullptr;
  if (layer) {
    // Any layer found shows that the map is there. The cast does not use this one in particular:
    // it works on whichever layer a ray hits.
    tilemap_layer_ = layer;
    tile_is_ready_ = true;
    return;
  }
  // The chunk manager may register its loaded chunks' layers again.
  if (SceneTree* tree = get_tree())
    if (Node* manager = tree->get_first_node_in_group("chunk_manager");
        manager && manager->has_method("force_update_all_tilemap_layers"))
      manager->call("force_update_all_tilemap_layers");
}

void TileVisionSystem::start_retry_timer() {
  // A search already under way goes on with its count instead of getting a second timer.
  if (retry_timer_) return;
  auto timer = std::make_unique<Timer>(RETRY_PERIOD, false, false);
  timer->set_name("tile_retry_timer");
  retry_timer_ = add_child(std::move(timer));
  retry_attempts_ = 0;
  retry_timer_->timeout.connect(this, &TileVisionSystem::on_retry_timeout);
  retry_timer_->start();
}

void TileVisionSystem::on_retry_timeout() {
  // Another setup call may have found the layer since the last timeout.
  if (tile_is_ready_) {
    stop_retry_timer();
    return;
  }
  _find_tilemap_layer();
  ++retry_attempts_;
  if (tile_is_ready_) {
    _calculate_ray_angles();
    // The new rays all point straight up; the next refresh in _physics_process aims them.
    setup_tile_cone_vision();
    stop_retry_timer();
    return;
  }
  if (retry_attempts_ >= max_retry_attempts) {
    stop_retry_timer();
    // Names the limit and not the counter, which stop_retry_timer has just set back to 0.
    print_warning("TileVisionSystem: nenhum tilemap_layer do grupo '{}' encontrado após {} tentativas", target_group,
                  max_retry_attempts);
  }
}

void TileVisionSystem::stop_retry_timer() {
  if (Timer* t = retry_timer_.get()) {
    t->timeout.disconnect(this, &TileVisionSystem::on_retry_timeout);
    t->stop();
    // Often called from this timer's own timeout, so the node is queued for deletion and not
    // destroyed in the middle of its signal.
    t->queue_free();
  }
  // Empties the reference that start_retry_timer tests, so a later search can begin.
  retry_timer_.reset();
  retry_attempts_ = 0;
}

void TileVisionSystem::_calculate_ray_angles() {
  ray_base_angles_.clear();
  float cone = float(deg_to_rad(cone_angle));
  for (int i = 0; i < ray_count; ++i)
    ray_base_angles_.push_back(-cone / 2 + float(i) * cone / float(std::max(ray_count - 1, 1)));
}

void TileVisionSystem::free_rays() {
  // The rays are children of the player's body, so they would not go away with this node and are
  // freed by hand.
  for (auto& r : rays_)
    if (RayCast2D* ray = r.get()) ray->queue_free();
  rays_.clear();
}

void TileVisionSystem::setup_tile_cone_vision() {
  PointLight2D* fov = fov_.get();
  if (!fov) {
    print_error("TileVisionSystem: fov_de_visão é null em setup_tile_cone_vision!");
    return;
  }
  // Makes a repeated set-up replace the fan instead of adding a second one.
  free_rays();
  PlayerBody* body = player_body_.get();
  if (!body) return;
  Vector2 origin = fov->get_global_position() + Vector2(0, AIM_OFFSET_Y);
  current_draw_distance_ = base_draw_distance;
  // A "tile_raycast" node on the body, if there is one, serves as the pattern for the mask and hit
  // settings, so these can be changed in the scene.
  auto* tmpl = body->get_node<RayCast2D>("tile_raycast");
  for (int i = 0; i < ray_count; ++i) {
    auto ray = std::make_unique<RayCast2D>("tile_raycast_" + std::to_string(i));
    if (tmpl) {
      ray->set_collision_mask(tmpl->get_collision_mask());
      ray->set_collide_with_areas(tmpl->is_collide_with_areas_enabled());
      ray->set_collide_with_bodies(tmpl->is_collide_with_bodies_enabled());
      ray->set_hit_from_inside(tmpl->is_hit_from_inside_enabled());
    } else {
      ray->set_collide_with_areas(true);
      ray->set_collide_with_bodies(true);
      ray->set_hit_from_inside(true);
      ray->set_collision_mask(1);
    }
    // In world space, whatever the body does; cast only when the fan is
    // processed, not after every physics step.
    ray->set_top_level(true);
    ray->set_position(origin);
    ray->set_target_position(Vector2(0, -current_draw_distance_));
    ray->set_enabled(false);
    rays_.emplace_back(body->add_child(std::move(ray)));
  }
  if (Player* p = player_ref_.get(); p && p->debug_status)
    print("TileVisionSystem: {} raios criados", rays_.size());
}

// --- updates ---

Vector2 TileVisionSystem::player_motion() const {
  Player* p = player_ref_.get();
  if (!p) return {};
  // The stick's vector keeps its length, so a slight push can stay under MIN_MOVEMENT_THRESHOLD;
  // keys give a full-length direction or zero.
  if (p->is_using_joystick) return p->joystick_input;
  Input* in = Input::of(this);
  if (!in) return {};
  float x = in->get_action_strength("move_right") - in->get_action_strength("move_left");
  float y = in->get_action_strength("move_down") - in->get_action_strength("move_up");
  return Player::isometric_direction(x, y).normalized();
}

void TileVisionSystem::_physics_process(double delta) {
  Player* p = player_ref_.get();
  if (!p || p->sleeping || !p->player_alive) return;
  time_since_last_cone_update_ += delta;
  Vector2 motion = player_motion();
  // The vision system's direction wins over the motion, so the fan follows the look even while the
  // survivor walks another way.
  if (VisionSystem* v = zombie_vision_system_ref_.get())
    current_forward_dir_ = v->get_forward_dir();
  else if (motion.length_squared() > 0)
    current_forward_dir_ = motion;
  bool moving = motion.length() > MIN_MOVEMENT_THRESHOLD;
  if (moving)
    time_since_last_movement_ = 0;
  else
    time_since_last_movement_ += delta;
  // The fan keeps working for time_after_stop after the last movement and then rests, also when
  // the survivor turns on the spot.
  if (!moving && time_since_last_movement_ >= time_after_stop) return;
  double turned = 0;
  if (current_forward_dir_.length_squared() > 0 && last_forward_dir_.length_squared() > 0)
    turned = std::abs(rad_to_deg(std::remainder(double(current_forward_dir_.angle()) - last_forward_dir_.angle(), TAU)));
  // A turn above MIN_ANGLE_CHANGE refreshes at once; otherwise the cooldown has to run out. The
  // tiny margin keeps a sum of deltas that falls short by rounding from costing one more step.
  if (updated_once_ && turned <= MIN_ANGLE_CHANGE && time_since_last_cone_update_ + 1e-9 < cone_update_cooldown)
    return;
  // The distance has to be known before the rays are aimed, and the rays aimed before they are
  // cast.
  _update_draw_distance_by_zoom();
  _update_ray_directions();
  _process_tile_cone_once();
  // Updated on a refresh and not on every step, so slow turns add up until they pass the
  // threshold.
  last_forward_dir_ = current_forward_dir_;
  time_since_last_cone_update_ = 0;
  updated_once_ = true;
}

void TileVisionSystem::_update_draw_distance_by_zoom() {
  Camera2D* cam = camera_.get();
  // The camera is cached and looked up again once it is gone, first through the vision system and
  // then by its group.
  if (!cam) {
    if (VisionSystem* v = zombie_vision_system_ref_.get()) cam = v->get_camera();
    if (!cam && get_tree()) cam = dynamic_cast<Camera2D*>(get_tree()->get_first_node_in_group("camera"));
    camera_ = cam;
  }
  if (!cam) {
    current_draw_distance_ = base_draw_distance;
    return;
  }
  float zoom = cam->get_zoom().x;
  // Written as a negation so that NaN is caught as well as zero and negative zoom.
  if (!(zoom > 0)) zoom = 1;
  if (last_zoom_ >= 0 && std::abs(zoom - last_zoom_) < 0.01f) return;
  last_zoom_ = zoom;
  // Zooming in shortens the rays: a base of 400 at zoom 2 gives 200, before the limits apply.
  // std::clamp needs its lower bound not above the upper, so min_view_distance must not exceed
  // base_draw_distance.
  float d = std::clamp(base_draw_distance / zoom, 2 * min_view_distance, 2 * base_draw_distance);
  // Small changes are dropped so that the fan's length does not flicker during a smooth zoom.
  if (std::abs(d - current_draw_distance_) > DISTANCE_CHANGE_THRESHOLD) current_draw_distance_ = d;
}

void TileVisionSystem::_update_ray_directions() {
  PointLight2D* fov = fov_.get();
  if (!fov || ray_base_angles_.empty()) return;
  Vector2 origin = fov->get_global_position() + Vector2(0, AIM_OFFSET_Y);
  // Bounded by both lists, since ray_count may change between the making of the angles and of the
  // rays.
  for (size_t i = 0; i < rays_.size() && i < ray_base_angles_.size(); ++i) {
    RayCast2D* ray = rays_[i].get();
    if (!ray) continue;
    ray->set_position(origin);
    ray->set_target_position(current_forward_dir_.rotated(ray_base_angles_[i]) * current_draw_distance_);
  }
}

void TileVisionSystem::toggle_player_state(bool state) {
  // Set before the cast, because _process_tile picks the alternative from it. Cells already dealt
  // with keep the variant they got.
  player_in_area = state;
  if (state) _process_tile_cone_once();
}

// --- the fan ---

void TileVisionSystem::_process_tile_cone_once() {
  PointLight2D* fov = fov_.get();
  if (!tile_is_ready_ || !fov) return;
  Vector2 origin = fov->get_global_position() + Vector2(0, CAST_OFFSET_Y);
  for (const auto& r : rays_) {
    RayCast2D* ray = r.get();
    if (!ray || !ray->is_inside_tree()) continue;
    // The cast starts from its own height, not the one used for aiming. The target is relative to
    // the ray, so direction and length stay the same.
    ray->set_position(origin);
    // The rays are disabled, so they hold no fresh result until they are forced to update.
    ray->force_raycast_update();
    if (!ray->is_colliding()) continue;
    auto* layer = dynamic_cast<TileMapLayer*>(ray->get_collider());
    if (!layer) continue;
    if (auto cell = hit_cell(layer, ray)) _process_tile(layer, *cell);
  }
}

std::optional<Vector2i> TileVisionSystem::hit_cell(TileMapLayer* layer, RayCast2D* ray) const {
  // The shape index names the cell directly when it fits; the collision point below is the
  // fallback.
  Vector2i own = TileMapLayer::get_coords_for_shape_index(ray->get_collider_shape());
  if (layer->has_cell(own)) return own;
  std::optional<Vector2i> under = layer->world_to_map(ray->get_collision_point());
  if (!under) return std::nullopt;
  if (layer->has_cell(*under)) return under;
  Vector2 n = ray->get_collision_normal();
  // A hit lies on a tile's edge and may map to the empty neighbour, so one step against the normal
  // leads back: a hit on the right side of (4, 2) may land in (5, 2), and normal (1, 0) returns to
  // (4, 2).
  Vector2i step(int(std::lround(n.x)), int(std::lround(n.y)));
  if (n.length_squared() > 0 && (step.x != 0 || step.y != 0)) {
    Vector2i back(under->x - step.x, under->y - step.y);
    if (layer->has_cell(back)) return back;
  }
  return std::nullopt;
}

void TileVisionSystem::warn_bad_data(Vector2i cell) {
  // One warning for the whole system, so a badly filled tile set does not flood the log.
  if (bad_data_logged_) return;
  bad_data_logged_ = true;
  print_warning("TileVisionSystem: dados de darkness inválidos na célula ({}, {}); tile mantido", cell.x, cell.y);
}

void TileVisionSystem::_process_tile(TileMapLayer* layer, Vector2i cell) {
  uint64_t key = tile_key(layer->get_instance_id().value, cell);
  if (affected_tiles_.count(key)) return;
  const TileData* td = layer->get_cell_tile_data(cell);
  if (!td) return;
  Variant data = darkness_of(*td);
  // Such a cell is not remembered, so it is examined again the next time a ray hits it.
  if (data.is_nil() || !darkness_flag_of(*td)) return;
  // The cell's present source and atlas are the starting values for the formats that do not name
  // them.
  int source = layer->get_cell_source_id(cell);
  Vector2i atlas = layer->get_cell_atlas_coords(cell);
  int by_area = player_in_area ? active_alternative : default_alternative;
  int chosen = default_alternative;
  switch (data.get_type()) {
    case VariantType::VECTOR4I: {
      Vector4i v = data.as_vector4i();
      // The four numbers are source, atlas x, atlas y and alternative: (3, 5, 2, 1) means source
      // 3, atlas (5, 2), alternative 1. The three-number form leaves out the alternative, and the
      // two-number form gives the atlas alone.
      source = v.x;
      atlas = Vector2i(v.y, v.z);
      chosen = v.w;
      break;
    }
    case VariantType::VECTOR3I: {
      Vector3i v = data.as_vector3i();
      source = v.x;
      atlas = Vector2i(v.y, v.z);
      chosen = by_area;
      break;
    }
    case VariantType::VECTOR2I:
      atlas = data.as_vector2i();
      chosen = by_area;
      break;
    default:
      // Not a darkness variant: the tile keeps its look.
      affected_tiles_.insert(key);
      warn_bad_data(cell);
      return;
  }
  // With use_darkness_alternative off, the area's choice replaces even an alternative named in the
  // tile's data.
  int alternative = use_darkness_alternative ? chosen : by_area;
  // Just the alternative is compared; a tile that already shows it is marked as done and left
  // unchanged.
  if (layer->get_cell_alternative_tile(cell) == alternative) {
    affected_tiles_.insert(key);
    return;
  }
  const auto& set = layer->get_tile_set();
  if (!set || !set->find_tile_data(source, atlas, alternative)) {
    // A variant the tile set does not hold would blank the wall.
    affected_tiles_.insert(key);
    warn_bad_data(cell);
    return;
  }
  layer->set_cell(cell, source, atlas, alternative);
  // The new tile may carry darkness data of its own; the key keeps it from being swapped again.
  affected_tiles_.insert(key);
}

void TileVisionSystem::debug_darkness_tiles() {
  TileMapLayer* layer = tilemap_layer_.get();
  if (!layer) {
    print("TileVisionSystem: nenhum tilemap_layer encontrado");
    return;
  }
  int v4 = 0, v3 = 0, v2 = 0;
  for (Vector2i cell : layer->get_used_cells()) {
    const TileData* td = layer->get_cell_tile_data(cell);
    if (!td) continue;
    // Counts by data format and leaves the flag out of it, so the total can include tiles that
    // _process_tile would skip.
    switch (darkness_of(*td).get_type()) {
      case VariantType::VECTOR4I:
        ++v4;
        break;
      case VariantType::VECTOR3I:
        ++v3;
        break;
      case VariantType::VECTOR2I:
        ++v2;
        break;
      default:
        break;
    }
  }
  print("=== DEBUG DARKNESS TILES ===");
  print("Total tiles darkness: {}  (V4i:{}  V3i:{}  V2i:{})", v4 + v3 + v2, v4, v3, v2);
  // Covers the cells of every layer the rays have hit, while the totals above cover this one
  // layer.
  print("Tiles já processados: {}", affected_tiles_.size());
}

void TileVisionSystem::_exit_tree() {
  // The timer would otherwise go on calling back into a node that has left the tree.
  stop_retry_timer();
  free_rays();
}

}  // namespace game
