/*
 * Builds a zombie from its scene, prepares its state, and settles its kind, id and clothes.
 * Spawning places the node and gives it an authority before adding it to the container, then sets
 * the kind and finally the id, since start-up reads the first two and the colours depend on the
 * kind. The authority draws random clothes and sends them at the end of the frame; a copy derives
 * provisional ones from the id. The zombie manager is looked up on demand, told of the zombie at
 * start-up and told again when it leaves the tree.
 */
#include "game/zombie/zombie.h"

#include <cmath>

#include "engine/canvas/animated_sprite_2d.h"
#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/io/content.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/collision_shape_2d.h"
#include "engine/physics/ray_cast_2d.h"
#include "game/core/death_drops.h"
#include "game/player/vision_system.h"
#include "game/zombie/zombie_container.h"
#include "game/zombie/zombie_manager.h"

namespace game {
using namespace engine;

// Clothes travel between peers as indices into these arrays, so every peer needs the same order
// and sizes.
const std::array<Color, 10> Zombie::SHIRT_COLORS = {
    Color(0.55f, 0.27f, 0.07f, 1), Color(0.2f, 0.35f, 0.2f, 1),  Color(0.15f, 0.25f, 0.45f, 1),
    Color(0.45f, 0.1f, 0.1f, 1),   Color(0.7f, 0.65f, 0.45f, 1), Color(0.1f, 0.1f, 0.1f, 1),
    Color(0.3f, 0.2f, 0.4f, 1),    Color(0.5f, 0.4f, 0.2f, 1),   Color(0.863f, 0.757f, 0.0f, 1),
    Color(0.855f, 0.483f, 0.483f, 1)};
const std::array<Color, 9> Zombie::PANTS_COLORS = {
    Color(0.5f, 0.5f, 0.5f, 1),    Color(0.65f, 0.65f, 0.65f, 1), Color(0.35f, 0.35f, 0.35f, 1),
    Color(0.7f, 0.65f, 0.5f, 1),   Color(0.65f, 0.6f, 0.45f, 1),  Color(0.28f, 0.18f, 0.1f, 1),
    Color(0.22f, 0.14f, 0.08f, 1), Color(0.38f, 0.25f, 0.14f, 1), Color(0.149f, 0.306f, 0.482f, 1)};
// Shorter than the civil palettes although the indices are drawn over those. Shirt indices 8 and 9
// wrap to entries 0 and 1, which therefore come up twice as often as the rest.
const std::array<Color, 8> Zombie::HUNTER_SHIRT_COLORS = {
    Color(0.35f, 0.25f, 0.15f, 1), Color(0.3f, 0.22f, 0.12f, 1), Color(0.28f, 0.35f, 0.2f, 1),
    Color(0.22f, 0.3f, 0.18f, 1),  Color(0.4f, 0.3f, 0.18f, 1),  Color(0.2f, 0.28f, 0.16f, 1),
    Color(0.45f, 0.38f, 0.22f, 1), Color(0.32f, 0.28f, 0.2f, 1)};
const std::array<Color, 6> Zombie::HUNTER_PANTS_COLORS = {
    Color(0.22f, 0.3f, 0.18f, 1), Color(0.35f, 0.25f, 0.15f, 1), Color(0.28f, 0.22f, 0.14f, 1),
    Color(0.4f, 0.35f, 0.2f, 1),  Color(0.18f, 0.25f, 0.14f, 1), Color(0.3f, 0.28f, 0.22f, 1)};

namespace {
constexpr RpcConfig ANY_LOCAL_RELIABLE{RpcCaller::ANY_PEER, true, RpcTransfer::RELIABLE};
constexpr RpcConfig HOST_LOCAL_RELIABLE{RpcCaller::HOST, true, RpcTransfer::RELIABLE};
constexpr RpcConfig AUTHORITY_LOCAL_RELIABLE{RpcCaller::AUTHORITY, true, RpcTransfer::RELIABLE};
constexpr const char* CHIPS[3] = {"itens/textures/food/chips.png", "itens/textures/food/chips_2.png",
                                  "itens/textures/food/chips_3.png"};
constexpr const char* GREEN_SHELLS = "itens/textures/guns/ammo/green_shells.png";
}  // namespace

Zombie::Zombie() : CharacterBody2D("Zombie") {
  // Default drops for a zombie whose kind is never set. setup_zombie_type clears the list before
  // filling it, so these are not doubled.
  for (const char* chips : CHIPS) death_drops.push_back(DeathDrops::entry(chips, 0, 1, 0.05));
}

Zombie::~Zombie() = default;

void Zombie::_bind_members(ClassInfo& info) {
  info.bind_field("is_dead", &Zombie::is_dead);
  info.bind_field("health", &Zombie::health);
  info.bind_field("damage", &Zombie::damage);
  info.bind_field("zombie_type", &Zombie::zombie_type);
  info.bind_field("zombie_id", &Zombie::zombie_id);
  info.bind_field("chunk_key", &Zombie::chunk_key);
  info.bind_field("speed", &Zombie::speed);
  info.bind_field("follow_distance", &Zombie::follow_distance);
  info.bind_field("sprint_follow_distance", &Zombie::sprint_follow_distance);
  info.bind_field("chicken_chase_enabled", &Zombie::chicken_chase_enabled);
  info.bind_field("horde_mode_enabled", &Zombie::horde_mode_enabled);
  info.bind_field("enable_debug", &Zombie::enable_debug);
  info.bind_field("current_animation", &Zombie::current_animation);
  info.bind_method("setup_zombie_type", &Zombie::setup_zombie_type);
  info.bind_method("set_zombie_id", &Zombie::set_zombie_id);
  info.bind_method("get_zombie_id", &Zombie::get_zombie_id);
  info.bind_method("force_debug_update", &Zombie::force_debug_update);
  info.bind_method("update_target_player", &Zombie::update_target_player);
  info.bind_method("get_closest_player_distance", &Zombie::get_closest_player_distance);
  info.bind_method("_on_screen_entered", &Zombie::_on_screen_entered);
  info.bind_method("_on_screen_exited", &Zombie::_on_screen_exited);
  info.bind_signal("died", &Zombie::died);
  // A closing bear trap kills through these; so will the hits.
  info.bind_rpc("rpc_die", &Zombie::rpc_die, ANY_LOCAL_RELIABLE);
  // The braces hold defaults for the trailing arguments: a caller may give the direction alone,
  // and skip_blood_effects is then false.
  info.bind_rpc("rpc_die_with_dir", &Zombie::rpc_die_with_dir, ANY_LOCAL_RELIABLE, {Variant(false)});
  info.bind_rpc("receive_damage", &Zombie::receive_damage, ANY_LOCAL_RELIABLE,
                {Variant(0.0), Variant(Vector2()), Variant(false)});
  info.bind_rpc("apply_knockback_rpc", &Zombie::apply_knockback_rpc, ANY_LOCAL_RELIABLE);
  info.bind_rpc("_sync_knockback", &Zombie::_sync_knockback,
                RpcConfig{RpcCaller::AUTHORITY, false, RpcTransfer::RELIABLE});
  info.bind_rpc("rpc_play_zombie_sound", &Zombie::rpc_play_zombie_sound, ANY_LOCAL_RELIABLE);
  info.bind_rpc("rpc_play_zombie_rand", &Zombie::rpc_play_zombie_rand, ANY_LOCAL_RELIABLE);
  info.bind_rpc("alert_to_gunshot", &Zombie::alert_to_gunshot, HOST_LOCAL_RELIABLE);
  info.bind_method("_on_alarm_triggered", &Zombie::_on_alarm_triggered);
  info.bind_rpc("_sync_clothes_color", &Zombie::_sync_clothes_color, AUTHORITY_LOCAL_RELIABLE,
                {Variant(std::string("civil"))});
  info.bind_rpc("rpc_cancel_despawn", &Zombie::rpc_cancel_despawn, ANY_LOCAL_RELIABLE);
  info.bind_method("sync_colors_to_peer", &Zombie::sync_colors_to_peer);
  info.bind_method("ensure_colors_initialized", &Zombie::ensure_colors_initialized);
  info.bind_rpc("_rpc_snap_to_position", &Zombie::_rpc_snap_to_position,
                RpcConfig{RpcCaller::AUTHORITY, false, RpcTransfer::RELIABLE});
}

Zombie* Zombie::spawn(Node* container, const std::string& id, const std::string& kind, Vector2 position,
                      int authority) {
  std::unique_ptr<Node> node = content().instantiate(SCENE);
  auto* zombie = dynamic_cast<Zombie*>(node.get());
  // A missing container is reported with the same message as a missing scene. The instantiated
  // node, if there is one, is freed with its unique_ptr.
  if (!container || !zombie) {
    print_error("[Zombie] cena \"{}\" não disponível", SCENE);
    return nullptr;
  }
  // Position and authority go in before the node is added, because _ready picks the first level of
  // detail by distance and draws clothes only on the authority.
  zombie->set_position(position);
  zombie->set_name("Zombie_" + id);
  zombie->set_multiplayer_authority(authority);
  // Ownership passes to the container here; the raw pointer stays usable but must not be deleted
  // by the caller.
  container->add_child_node(std::move(node));
  // The kind comes after the add so that it replaces the civil speed drawn in _ready, and before
  // the id because the colours seeded there are tinted from the kind's palette.
  zombie->setup_zombie_type(kind);
  zombie->set_zombie_id(id);
  return zombie;
}

ZombieManager* Zombie::manager() const {
  // Looks again for as long as the cached reference is null, so a manager that turns up late is
  // still found.
  if (!manager_) manager_ = ZombieManager::of(this);
  return manager_.get();
}

// --- start-up ---

void Zombie::_ready() {
  // The draws below share the tree's generator, so adding or reordering one changes the values
  // every later draw receives.
  RandomNumberGenerator& rng = get_tree()->rng();
  _tick_offset = int(rng.randi_range(0, 59));
  // Spreads the chase rays of a crowd over different periods: offset 37 gives 0.40 + 7 * 0.02 =
  // 0.54 s.
  _personal_raycast_interval = personal_raycast_interval(_tick_offset);
  set_physics_interpolation(false);
  add_to_group("zombie");
  add_to_group("zombie_ai");
  // Slots follow the order of LAYERS, and apply_clothes relies on slot 1 being the body and slot 2
  // the legs.
  for (size_t i = 0; i < layers_.size(); ++i) layers_[i] = get_node<AnimatedSprite2D>(ZombieLook::LAYERS[i]);
  // AREA_NAMES must keep the order of the Area enum, since set_area_shape uses the enum value as
  // the index.
  for (size_t i = 0; i < areas_.size(); ++i) areas_[i] = get_node<Area2D>(AREA_NAMES[i]);
  ray_cast_2d = find_child_of_type<RayCast2D>();
  if (RayCast2D* ray = ray_cast_2d.get()) ray->set_enabled(false);
  if (ALWAYS_COLLIDE_WITH_WALLS) set_collision_mask_value(WALL_COLLISION_LAYER, true);
  speed = rng.randf_range(speed_min, speed_max);
  original_speed = speed;
  zombie_sound_interval = rng.randf_range(10.0, 15.0);
  zombie_growling_interval = rng.randf_range(5.0, 10.0);
  zombie_growling_chase_interval = rng.randf_range(3.0, 7.0);
  _set_parts_speed(animation_speed_min);
  move_timer = 0;
  fake_patrol_timer = 0;
  current_state = ZombieState::PATROL;
  // Unseen until the local survivor's sight fades it in.
  Color m = get_modulate();
  set_modulate(Color(m.r, m.g, m.b, 0));
  _update_horde_variations();
  // Absent sounds are skipped, so these lists may be shorter than the names given here, or empty.
  if (Node* sounds = get_node_or_null("Sounds")) {
    for (const char* name : {"Splat1", "Splat2", "Splat3"})
      if (Node* s = sounds->get_node_or_null(name)) splat_sounds.push_back(s);
    for (const char* name : {"Zombiehit1", "Zombiehit2", "Zombiehit3", "Zombiehit4"})
      if (Node* s = sounds->get_node_or_null(name)) zombie_hit_sounds.push_back(s);
  }
  // Comes after the layers and areas are resolved, because a far level hides the former and
  // switches off the latter.
  _update_lod_system();
  fake_patrol_direction =
      Vector2(float(rng.randf_range(-1.0, 1.0)), float(rng.randf_range(-1.0, 1.0))).normalized();
  vision_system = VisionSystem::find_local(this);
  raycast_chasing_timer = 0;
  if (is_multiplayer_authority()) {
    choose_clothes();
    apply_clothes();
    // The spawn manager sets the kind right after this; the colours settle
    // with it at the end of the frame and go to the other peers then.
    call_deferred([this] {
      // Authority may have changed hands between the request and the end of the frame, so it is
      // checked again.
      if (!is_multiplayer_authority()) return;
      // The indices stay the same but the kind is now known: shirt index 9 moves from the last
      // civil colour to hunter entry 1.
      apply_clothes();
      // Once, to every peer that has the zombie by now.
      if (get_multiplayer() && get_multiplayer()->has_multiplayer_peer()) send_colors(0);
    });
  }
  // A zombie made by spawn has no id yet at this point; set_zombie_id keys it with the manager
  // afterwards.
  if (ZombieManager* m = manager()) m->register_zombie(this);
  update_target_player();
}

void Zombie::_exit_tree() {
  // Uses the cached reference rather than manager(), so leaving the tree never starts a new
  // lookup.
  if (ZombieManager* m = manager_.get()) m->unregister_zombie(this);
  CharacterBody2D::_exit_tree();
}

double Zombie::get_closest_player_distance() const {
  ZombieManager* m = manager();
  // With no manager the distance is infinite, which any "closer than" test treats as out of range.
  return m ? m->get_closest_player_distance(get_global_position()) : std::numeric_limits<double>::infinity();
}

// --- kinds and identity ---

void Zombie::setup_zombie_type(const std::string& kind) {
  zombie_type = kind;
  death_drops.clear();
  if (is_hunter()) {
    RandomNumberGenerator local;
    // Outside a tree there is no shared generator, so a local one stands in and the kind can still
    // be set.
    RandomNumberGenerator& rng = get_tree() ? get_tree()->rng() : local;
    speed_min = 72.0;
    speed_max = 105.0;
    // Replaces the speed from _ready, and original_speed with it, so that both agree on the
    // hunter's range.
    speed = rng.randf_range(speed_min, speed_max);
    original_speed = speed;
    // The 1 to 3 is rolled once, when the kind is set, and stays fixed in the entry from then on.
    death_drops.push_back(DeathDrops::entry(GREEN_SHELLS, 0, rng.randi_range(1, 3), 0.35));
  } else {
    for (const char* chips : CHIPS) death_drops.push_back(DeathDrops::entry(chips, 0, 1, 0.05));
  }
}

void Zombie::set_zombie_id(const std::string& id) {
  zombie_id = id;
  // The manager is keyed on every call, whereas the colours below need a tree and apply only to a
  // copy.
  if (ZombieManager* m = manager()) m->key_creature(this, zombie_id);
  // A copy shows colours from its id until the authority's arrive.
  if (get_tree() && !is_multiplayer_authority() && !_colors_applied) {
    seeded_clothes();
    apply_clothes();
  }
}

// --- clothes ---

void Zombie::choose_clothes() {
  // Requires the zombie to be in a tree, as the generator comes from there.
  RandomNumberGenerator& rng = get_tree()->rng();
  // The range includes both ends, hence the size minus one: 0 to 9 for shirts. The civil size is
  // used for hunters too, because the kind may not be set yet.
  _shirt_idx = int(rng.randi_range(0, int64_t(SHIRT_COLORS.size()) - 1));
  _pants_idx = int(rng.randi_range(0, int64_t(PANTS_COLORS.size()) - 1));
  _shirt_v = float(rng.randf_range(-0.08, 0.08));
  _pants_v = float(rng.randf_range(-0.06, 0.06));
}

Color Zombie::clothes_color(bool hunter, bool shirt, int index, float shade) {
  // A generic lambda, since palettes of different lengths are different types. The modulo keeps
  // any index inside the chosen one: trousers index 8 in the six hunter colours gives entry 2.
  auto pick = [&](const auto& palette) { return ZombieLook::shaded(palette[size_t(index) % palette.size()], shade); };
  if (shirt) return hunter ? pick(HUNTER_SHIRT_COLORS) : pick(SHIRT_COLORS);
  return hunter ? pick(HUNTER_PANTS_COLORS) : pick(PANTS_COLORS);
}

void Zombie::apply_clothes() {
  // Both indices start at -1, meaning not chosen, and the sprites then keep the tint they have.
  if (_shirt_idx < 0 || _pants_idx < 0) return;
  // The tint is computed from the palette each time, not from the sprite's current colour, so
  // repeated calls do not darken or lighten it further.
  if (AnimatedSprite2D* body = layer(1)) body->set_modulate(clothes_color(is_hunter(), true, _shirt_idx, _shirt_v));
  if (AnimatedSprite2D* legs = layer(2)) legs->set_modulate(clothes_color(is_hunter(), false, _pants_idx, _pants_v));
}

// --- screen ---

void Zombie::_on_screen_entered() {
  _is_on_screen = true;
  // The flag is recorded even for a dead zombie, but its layers stay hidden when it comes back
  // into view.
  if (!is_dead) _set_parts_visible(true);
}

void Zombie::_on_screen_exited() {
  _is_on_screen = false;
  _set_parts_visible(false);
}

void Zombie::set_area_shape(Area area, bool on) {
  Area2D* a = areas_[size_t(area)].get();
  if (!a) return;
  // Switches the collision shapes rather than the area itself; the flag is inverted because the
  // shapes store "disabled".
  for (CollisionShape2D* shape : a->get_shapes()) shape->set_disabled(!on);
}

}  // namespace game
