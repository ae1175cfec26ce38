/*
 * Brings a survivor's copy to life and publishes its fields, signals and remote calls by name.
 * _ready finds the nodes that every copy needs, then takes either the dedicated server's path or
 * the client's; on the client path the owner's copy also gets the HUD, camera, vision and faint
 * trials, while remote copies get just enough to mirror it. After start-up, changes in the hand
 * slots become remote calls from the owner, and blood changes drive the screen overlay. The name
 * tag and bars are references filled during start-up, so the setters store their value first and
 * paint only when the node is there.
 */
#include "game/player/player.h"

#include <fmt/format.h>

#include "engine/canvas/animated_sprite_2d.h"
#include "engine/canvas/camera_2d.h"
#include "engine/canvas/label.h"
#include "engine/canvas/point_light_2d.h"
#include "engine/canvas/shader_material.h"
#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/input/input_events.h"
#include "engine/physics/area_2d.h"
#include "engine/ui/base_button.h"
#include "engine/ui/progress_bar.h"
#include "game/core/game_mode.h"
#include "game/core/global.h"
#include "game/core/settings_data.h"
#include "game/lobby/lobby_system.h"
#include "game/player/eye_overlay.h"
#include "game/player/held_item_slot.h"
#include "game/player/player_body.h"
#include "game/player/tile_vision_system.h"
#include "game/player/vision_system.h"

namespace game {
using namespace engine;

namespace {
// The flag in the middle decides whether the call also runs on the peer that sends it. The stream
// leaves it off because the owner already has the state it sends, and it is unreliable but
// ordered: a lost state is replaced by the next one, and a late one must not overwrite a newer
// one.
constexpr RpcConfig ANY_PEER_LOCAL{RpcCaller::ANY_PEER, true, RpcTransfer::RELIABLE};
constexpr RpcConfig OWNER_LOCAL{RpcCaller::AUTHORITY, true, RpcTransfer::RELIABLE};
constexpr RpcConfig OWNER_STREAM{RpcCaller::AUTHORITY, false, RpcTransfer::UNRELIABLE_ORDERED};
}  // namespace

Player::Player() : Node2D("Player") {}
Player::~Player() = default;

// The strings are the contract: remote calls in this class, such as rpc("rpc_equip_hammer"), and
// readers by name find members through them, so a renamed method needs its string and its callers
// changed together.
void Player::_bind_members(ClassInfo& info) {
  info.bind_signal("player_died", &Player::player_died);
  info.bind_signal("player_respawned", &Player::player_respawned);
  info.bind_signal("joystick_input_updated", &Player::joystick_input_updated);
  info.bind_signal("joystick_released", &Player::joystick_released);
  info.bind_signal("zombies_detected", &Player::zombies_detected);
  info.bind_signal("player_fainted_changed", &Player::player_fainted_changed);

  // Fields other parts read by name (duck typing from slots, beds, icons).
  info.bind_field("health", &Player::health);
  // Bound through its setter, unlike the plain fields around it, so that a write by name also
  // refreshes the blood overlay and the saturation.
  info.bind_property("blood", &Player::get_blood, &Player::set_blood);
  info.bind_field("hunger", &Player::hunger);
  info.bind_field("thirst", &Player::thirst);
  info.bind_field("stamina", &Player::stamina);
  info.bind_field("immunity", &Player::immunity);
  info.bind_field("panic", &Player::panic);
  info.bind_field("bleed", &Player::bleed);
  info.bind_field("tired", &Player::tired);
  info.bind_field("pain", &Player::pain);
  info.bind_field("wet", &Player::wet);
  info.bind_field("medicated", &Player::medicated);
  info.bind_field("immunity_medicated", &Player::immunity_medicated);
  info.bind_field("sick", &Player::sick);
  info.bind_field("drunk_value", &Player::drunk_value);
  info.bind_field("weight", &Player::weight);
  info.bind_field("damage", &Player::damage);
  info.bind_field("player_alive", &Player::player_alive);
  info.bind_field("is_dead", &Player::is_dead);
  info.bind_field("is_fainted", &Player::is_fainted);
  info.bind_field("sleeping", &Player::sleeping);
  info.bind_field("is_sprinting", &Player::is_sprinting);
  info.bind_field("is_consuming", &Player::is_consuming);
  info.bind_field("is_hammer_equipped", &Player::is_hammer_equipped);
  info.bind_field("is_shotgun_equipped", &Player::is_shotgun_equipped);
  info.bind_field("previous_motion", &Player::previous_motion);
  info.bind_field("animation_speed_multiplier", &Player::animation_speed_multiplier);
  info.bind_field("sprint", &Player::sprint);
  // These three go through setters too, since a bare write would leave what is shown out of date,
  // such as the name tag's text or colour.
  info.bind_property("player_name", &Player::get_player_name, &Player::set_player_name);
  info.bind_property("player_color", &Player::get_player_color, &Player::set_player_color);
  info.bind_property("current_flip", &Player::get_current_flip, &Player::set_current_flip);

  info.bind_method("restore_player_hunger", &Player::restore_player_hunger);
  info.bind_method("restore_player_thirst", &Player::restore_player_thirst);
  info.bind_method("restore_player_bleed", &Player::restore_player_bleed);
  info.bind_method("restore_player_medicated", &Player::restore_player_medicated);
  info.bind_method("restore_player_immunity_medicated", &Player::restore_player_immunity_medicated);
  info.bind_method("restore_player_pre_drunk", &Player::restore_player_pre_drunk);
  info.bind_method("restore_player_pre_sick", &Player::restore_player_pre_sick);
  info.bind_method("remote_restore_hunger", &Player::remote_restore_hunger);
  info.bind_method("remote_restore_thirst", &Player::remote_restore_thirst);
  info.bind_method("get_hunger_knockback_multiplier", &Player::get_hunger_knockback_multiplier);

  // Restores: sent by anyone to the owner, which checks the amount.
  info.bind_rpc("rpc_restore_hunger", &Player::rpc_restore_hunger, ANY_PEER_LOCAL);
  info.bind_rpc("rpc_restore_thirst", &Player::rpc_restore_thirst, ANY_PEER_LOCAL);
  info.bind_rpc("rpc_restore_immunity_medicated", &Player::rpc_restore_immunity_medicated, ANY_PEER_LOCAL);
  info.bind_rpc("rpc_restore_pre_sick", &Player::rpc_restore_pre_sick, ANY_PEER_LOCAL);
  // Equipment: the survivor's owner sends it; the host also replays the
  // weapon in hand to a peer that joins later.
  const RpcConfig owner_or_host{RpcCaller::AUTHORITY_OR_HOST, true, RpcTransfer::RELIABLE};
  info.bind_rpc("rpc_equip_hammer", &Player::rpc_equip_hammer, owner_or_host);
  info.bind_rpc("rpc_unequip_hammer", &Player::rpc_unequip_hammer, OWNER_LOCAL);
  info.bind_rpc("rpc_equip_shotgun", &Player::rpc_equip_shotgun, owner_or_host);
  info.bind_rpc("rpc_unequip_shotgun", &Player::rpc_unequip_shotgun, OWNER_LOCAL);
  _bind_clothing(info);
  _bind_consume(info);
  _bind_chat(info);
  _bind_harm(info);
  _bind_life(info);
  _bind_combat(info);
  info.bind_method("set_inside_house", &Player::set_inside_house);
  info.bind_method("_is_player_visible_to_local", &Player::_is_player_visible_to_local);
  // The owner's movement and animation, many times a second.
  info.bind_rpc("_sync_body_state", &Player::_sync_body_state, OWNER_STREAM);
}

// Gives the position of the name in LAYER_NAMES, which is also its Layer value, or -1 for a name
// that is not a layer.
int Player::layer_index(std::string_view name) {
  for (int i = 0; i < LAYER_COUNT; ++i)
    if (name == LAYER_NAMES[size_t(i)]) return i;
  return -1;
}

// Null both when the path leads nowhere and when the node has another type, which is why start-up
// can treat each such scene node as optional.
template <class T>
T* Player::child(std::string_view path) const {
  return dynamic_cast<T*>(get_node_or_null(NodePath(std::string(path))));
}

// Null outside the tree as well as for an empty group; the callers' dynamic_cast passes that null
// on.
Node* Player::first_in_group(std::string_view group) const {
  return get_tree() ? get_tree()->get_first_node_in_group(group) : nullptr;
}

// A copy outside the tree counts as nobody's, so owner-only code does nothing there.
bool Player::is_owner() const { return is_inside_tree() && is_multiplayer_authority(); }

// Without a tree or a GameMode node under the root the answer is false, and start-up takes the
// client path.
bool Player::is_dedicated_server() const {
  if (!get_tree()) return false;
  auto* mode = get_tree()->get_root()->get_node<GameMode>("GameMode");
  return mode && mode->is_server;
}

// --- name tag ---

void Player::set_player_name(std::string name) {
  player_name_ = std::move(name);
  // Before _ready there is no tag yet; the stored name is then painted by _ready_client.
  if (Label* tag = name_tag_.get()) tag->set_text(player_name_);
}

void Player::set_player_color(Color color) {
  player_color_ = color;
  if (Label* tag = name_tag_.get()) {
    tag->set_font_color(color);
    tag->set_visible(true);
  }
}

// --- blood ---

void Player::set_blood(float value) {
  // An unchanged value stops here, so the overlay and shader work below runs on real changes only.
  if (value == blood_) return;
  blood_ = value;
  _update_blood_visibility();
  update_screen_effects();
}

void Player::_update_blood_visibility() {
  auto* overlay = child<CanvasItem>("ui/blood");
  if (!overlay) return;
  // Either cause is enough: blood 90 with a drunk_value of 6 shows the overlay, while blood at
  // exactly 85 with a drunk_value of 5 hides it.
  bool wanted = blood_ < 85.0f || drunk_value > 5.0f;
  if (wanted == _blood_visible) return;
  _blood_visible = wanted;
  overlay->set_visible(wanted);
}

void Player::update_screen_effects() {
  if (!is_owner()) return;
  auto* overlay = child<CanvasItem>("ui/blood");
  ShaderMaterial* mat = overlay ? overlay->get_material().get() : nullptr;
  if (!mat) return;
  // Blood 50 gives a saturation of 0.5, and values outside 0 to 100 are held at the ends.
  float saturation = blood_ <= 0 ? 0.0f : std::clamp(blood_ / 100.0f, 0.0f, 1.0f);
  // The comparison is with the last value written, not the last one seen, so a slow loss adds up:
  // from 100, blood 99.7 differs by 0.003 and is skipped, then 99.5 differs by 0.005 and is
  // written.
  if (std::abs(saturation - _last_saturation) > 0.004f) {
    _last_saturation = saturation;
    mat->set_shader_parameter("saturation", saturation);
  }
  mat->set_shader_parameter("brightness", 1.0);
  mat->set_shader_parameter("contrast", 1.0);
}

// --- animation cache ---

static_assert(int(Player::LAYER_COUNT) == PlayerAppearance::LAYER_COUNT);
// Layer numbers pass between this class and PlayerAppearance without conversion, so both enums
// must keep the same order. The build stops if the count or either of these two positions drifts
// apart.
static_assert(int(Player::HEAD_OVERLAY) == int(PlayerAppearance::HEAD_OVERLAY) &&
              int(Player::WEAPONS) == int(PlayerAppearance::WEAPONS));

bool Player::_has_anim(const std::string& layer_name, const std::string& animation) const {
  return has_anim(layer_index(layer_name), animation);
}

// --- start-up ---

void Player::_ready() {
  // What both paths rely on is set up before the split at the end: the groups, the appearance
  // attached to the body, and the node references. The appearance must be attached before either
  // path builds the animation cache from it.
  add_to_group("player");
  add_to_group("players");
  auto* body = get_node<PlayerBody>("body");
  // The scene's sets are the defaults clothes fall back to.
  appearance_.attach(body, is_dedicated_server());
  if (body) {
    name_tag_ = body->get_node<Label>("progress_bar/name_tag_label");
    texture_progress_bar_ = body->get_node<TextureProgressBar>("progress_bar/bar");
  }
  vision_system = get_node<VisionSystem>("scripts2D/vision_system");
  if (Node* box = get_node_or_null("chat_box")) {
    chat_box = box;
    chat_vbox = box->get_node_or_null("VBoxContainer");
    if (chat_vbox) chat_template = chat_vbox->get_node_or_null("text_chat");
  }
  tile_vision_system = get_node<TileVisionSystem>("scripts/tile_vision_system");
  _connect_harm_areas();
  if (is_dedicated_server())
    _ready_server();
  else
    _ready_client();
}

void Player::_ready_server() {
  server_copy_ = true;
  const std::string& name = get_name();
  int authority = get_multiplayer_authority();
  LobbySystem* lobby = get_lobby_system(this);
  // Without a lobby the host is 0, so a survivor with authority 1 does not match it and stays.
  // With a lobby whose host is peer 1, that same survivor is removed below.
  int64_t host = lobby ? lobby->host_peer_id : 0;
  if ((name.find("ORV") != std::string::npos || authority == 1) && authority == host) {
    // The dedicated server keeps no character of its own.
    queue_free();
    return;
  }
  print("[SERVER] Player {} iniciado no servidor", name);
  // Set only past the early return, so a copy that is being removed never counts as announced.
  announced_on_server_ = true;
  _build_animation_cache();
  if (auto* t = child<Timer>("timers/bleed_timer")) t->timeout.connect(this, &Player::_apply_bleed_damage);
  if (auto* t = child<Timer>("timers/pre_sick")) t->timeout.connect(this, &Player::_on_pre_sick_timeout);
  set_physics_process(true);
  // The server copy runs the fixed-rate step but no per-frame step.
  set_process(false);
  if (auto* t = child<Timer>("timers/fast_update")) {
    // Five ticks a second, the same rate as on the clients. Here the timer is used only if the
    // scene has one, whereas the client path creates a missing one.
    t->set_wait_time(0.2);
    if (!t->timeout.is_connected(this, &Player::_on_fast_update_timeout))
      t->timeout.connect(this, &Player::_on_fast_update_timeout);
    t->start();
  }
}

// Runs for the owner's copy and for remote ones alike; the owner flag, read once at the top, picks
// out the steps that belong to the local survivor.
void Player::_ready_client() {
  const bool owner = is_owner();
  // 2-3. The saved colours, here and then once on every peer.
  _apply_saved_appearance();
  _announce_saved_appearance();
  (void)_connect_to_weather_system();
  // 4. Overlays start hidden.
  for (const char* path : {"ui/faint", "ui/eyes", "ui/blood"})
    if (auto* o = child<CanvasItem>(path)) o->set_visible(false);
  if (auto m = EyeOverlay::params_of(get_node_or_null("ui/faint"))) m->set_shader_parameter("eye_closure", 0.0);
  // 5-7.
  if (Global* g = get_global(this)) g->register_player_status(this);
  // Name and colour may have been set before the tag was found, so the stored values are painted
  // now. An empty name leaves the scene's own text.
  if (Label* tag = name_tag_.get()) {
    if (!player_name_.empty()) tag->set_text(player_name_);
    tag->set_font_color(player_color_);
  }
  print("🧍 Player{}spawnou em{}", get_name(), get_position().to_string());
  // 8-9.
  if (owner) (void)setup_moodle_system();
  if (owner) _setup_debug_panel();
  _build_animation_cache();
  _last_aim_direction = Vector2();
  _aim_dirty = false;
  // 10. The life bar of the HUD.
  if (owner) {
    // The bar is looked up by group because it belongs to the HUD and not to this node. Its range
    // is set before its value, so that health is placed on a scale of 0 to 100.
    if (auto* bar = dynamic_cast<TextureProgressBar*>(first_in_group("life_bar"))) {
      life_progress_bar_ = bar;
      bar->set_min(0);
      bar->set_max(100);
      bar->set_value(health);
    }
    // What this survivor sees: only the owner's copy looks.
    if (fov_de_visao) fov_de_visao->set_enabled(true);
    if (TileVisionSystem* tiles = tile_vision_system.get()) tiles->setup(this);
    if (VisionSystem* vision = vision_system.get()) {
      // The vision's signal is not exposed directly: it goes through _on_zombies_detected, which
      // may wake the sleeper and then emits this class's own signal.
      vision->setup(this);
      if (!vision->zombies_detected.is_connected(this, &Player::_on_zombies_detected))
        vision->zombies_detected.connect(this, &Player::_on_zombies_detected);
    }
  }
  // 11.
  if (auto* t = child<Timer>("timers/bleed_timer")) t->timeout.connect(this, &Player::_apply_bleed_damage);
  if (auto* t = child<Timer>("timers/pre_sick")) t->timeout.connect(this, &Player::_on_pre_sick_timeout);
  // 12.
  if (owner && !components_exist) _find_missing_components();
  // 13. The door probe at the feet.
  if (auto* door = child<Area2D>("body/door_collision")) {
    // Y grows downwards, so this lies 23 units below the body's origin.
    door->set_position(Vector2(0, 23));
    door->set_monitoring(true);
    door->set_monitorable(true);
  }
  // 16. Camera.
  if (player_camera) {
    // Each survivor brings a camera of its own. Only the owner's may be active, or another
    // player's arrival could take over the view.
    if (owner) {
      player_camera->set_enabled(true);
      player_camera->make_current();
    } else {
      player_camera->set_enabled(false);
    }
  }
  // 17. Remote copies keep the fixed-rate step; it returns at once there.
  set_physics_process(true);
  // The per-frame step is for the owner alone, unlike the fixed-rate one above.
  set_process(owner);
  // 18.
  _connect_hand_signals();
  // The death screen's button and its timer; the faint and sleep trials.
  if (owner) {
    // Each path is paired with its handler so that both trials go through the same steps: connect
    // once, then start. A trial whose timer is missing from the scene is skipped.
    const std::pair<const char*, void (Player::*)()> trials[] = {
        {"timers/faint_bleed_try", &Player::_on_faint_bleed_try_timeout},
        {"timers/faint_sleep_try", &Player::_on_faint_try_timeout}};
    for (auto [path, handler] : trials)
      if (auto* t = child<Timer>(path)) {
        if (!t->timeout.is_connected(this, handler)) t->timeout.connect(this, handler);
        t->start();
      }
    if (auto* button = child<BaseButton>("ui/death_screen_continer/death_screen/respawn_button"))
      if (!button->pressed.is_connected(this, &Player::_on_respawn_button_pressed))
        button->pressed.connect(this, &Player::_on_respawn_button_pressed);
    if (auto* t = child<Timer>("ui/death_screen_continer/respawn_timer"))
      if (!t->timeout.is_connected(this, &Player::_on_respawn_timer_timeout))
        t->timeout.connect(this, &Player::_on_respawn_timer_timeout);
  }
  // 20. The attack press timers (the combat step drives them).
  auto press = std::make_unique<Timer>(0.2, true);
  press->set_name("short_press_timer");
  // The tree takes ownership of the timer here and the member merely refers to it, so the timer
  // goes away with this node.
  short_press_timer_ = add_child(std::move(press));
  auto charge = std::make_unique<Timer>(1.0, true);
  charge->set_name("long_charge_timer");
  long_charge_timer_ = add_child(std::move(charge));
  // Comes after both press timers have been added, because the weapons' start-up works with them.
  _setup_combat();
  // 21.
  if (TextureProgressBar* bar = texture_progress_bar_.get()) {
    // The bar starts empty and hidden, on a scale of 0 to 100, until something fills it.
    bar->set_max(100.0);
    bar->set_value(0.0);
    bar->set_visible(false);
  }
  // 22. The fast tick runs on every copy; its handler returns on remote ones.
  auto* fast = child<Timer>("timers/fast_update");
  // A scene without this timer still gets its fast tick: the timer, and its parent if needed, are
  // created under the names that the lookup above uses, so a later lookup finds them too.
  if (!fast) {
    Node* timers = get_node_or_null("timers");
    if (!timers) timers = create_child<Node>("timers");
    fast = timers->create_child<Timer>();
    fast->set_name("fast_update");
  }
  fast->set_wait_time(0.2);
  if (!fast->timeout.is_connected(this, &Player::_on_fast_update_timeout))
    fast->timeout.connect(this, &Player::_on_fast_update_timeout);
  fast->start();
  if (auto* slow = child<Timer>("timers/slow_update")) {
    if (!slow->timeout.is_connected(this, &Player::_on_slow_update_timeout))
      slow->timeout.connect(this, &Player::_on_slow_update_timeout);
    // Started only when it is not already running, so that a timer the scene started itself keeps
    // its current count. The fast timer, in contrast, is always restarted with its new interval.
    if (slow->is_stopped()) slow->start();
  }
}

// Waits two frames so that nodes entering the tree along with the survivor can join their groups
// first. The result is only logged; start-up does not wait for it.
Routine<> Player::setup_moodle_system() {
  co_await get_tree()->next_frame();
  co_await get_tree()->next_frame();
  if (!first_in_group("moodle_system"))
    print("Aviso: Sistema de moodles não encontrado na cena");
  else
    print("Sistema de moodles encontrado e configurado");
}

Routine<> Player::_connect_to_weather_system() {
  // The weather arrives with the match scene; a tree without one (a test
  // of the survivor alone) is given two seconds and then a warning.
  co_await get_tree()->next_frame();
  // Tested again after each wait, since the survivor may have left the tree meanwhile and the next
  // wait needs get_tree().
  while (is_inside_tree()) {
    // Counted before the search, so passes 1 to 120 each look once and pass 121 gives up. The
    // counter goes back to 0 on both exits, which lets a later call start with the full number of
    // tries.
    if (++_weather_connect_attempts > 120) {
      print_warning("Weather system não encontrado após 120 tentativas.");
      _weather_connect_attempts = 0;
      co_return;
    }
    if (Node* weather = first_in_group("weather_system")) {
      _weather_connect_attempts = 0;
      // Known by name: the weather lives in a library above the survivor.
      if (const SignalInfo* info = weather->get_class_info().find_signal("rain_intensity_changed"))
        if (auto* rain = dynamic_cast<Signal<double>*>(info->get(weather)))
          if (!rain->is_connected(this, &Player::_on_rain_intensity_changed))
            rain->connect(this, &Player::_on_rain_intensity_changed);
      // The signal tells of changes only, so rain that was already falling is read once here;
      // without this it would count as 0 until the next change.
      _current_rain_intensity = float(weather->get("_current_rain").as_float(0.0));
      co_return;
    }
    co_await get_tree()->next_frame();
  }
}

void Player::_on_rain_intensity_changed(double intensity) { _current_rain_intensity = float(intensity); }

// --- hand slots ---

void Player::_connect_hand_signals() {
  // The slot is found as a node but used through the HeldItemSlot interface, which need not be a
  // base of Node, hence the dynamic_cast. Only the first hand is kept in hand_slot; the second is
  // connected and not stored.
  hand_slot = dynamic_cast<HeldItemSlot*>(first_in_group("slot_hand_1"));
  auto connect_slot = [this](HeldItemSlot* slot) {
    if (!slot) return;
    if (!slot->on_hammer_hand.is_connected(this, &Player::_on_hammer_equipped))
      slot->on_hammer_hand.connect(this, &Player::_on_hammer_equipped);
    if (!slot->off_hammer_hand.is_connected(this, &Player::_on_hammer_unequipped))
      slot->off_hammer_hand.connect(this, &Player::_on_hammer_unequipped);
    if (!slot->on_shotgun_hand.is_connected(this, &Player::_on_shotgun_equipped))
      slot->on_shotgun_hand.connect(this, &Player::_on_shotgun_equipped);
    if (!slot->off_shotgun_hand.is_connected(this, &Player::_on_shotgun_unequipped))
      slot->off_shotgun_hand.connect(this, &Player::_on_shotgun_unequipped);
    // A weapon that was in the hand before the connection sent its signal unheard, so its handler
    // is called directly. An axe passes the weapon check but matches neither type below, so
    // nothing is sent for it.
    std::string path = slot->get_item_path();
    if (!slot->is_weapon_item(path)) return;
    std::string type = slot->get_weapon_effects(path).get("weapon_type", "").as_string();
    if (type == "Hammer") _on_hammer_equipped();
    if (type == "Shotgun") _on_shotgun_equipped();
  };
  connect_slot(hand_slot);
  connect_slot(dynamic_cast<HeldItemSlot*>(first_in_group("slot_hand_2")));
}

// The slots are found by group, so every client copy of a survivor may listen to the same ones.
// The owner check in these four handlers makes sure that one change in the hand is sent for the
// local survivor only, and the remote call then shows it on all peers.
void Player::_on_hammer_equipped() {
  if (is_owner()) rpc("rpc_equip_hammer");
}
void Player::_on_hammer_unequipped() {
  if (is_owner()) rpc("rpc_unequip_hammer");
}
void Player::_on_shotgun_equipped() {
  if (is_owner()) rpc("rpc_equip_shotgun");
}
void Player::_on_shotgun_unequipped() {
  if (is_owner()) rpc("rpc_unequip_shotgun");
}

// --- vision ---

void Player::_on_zombies_detected(const Array& targets) {
  // Anything in sight (a zombie, a chicken, another survivor) wakes a sleeper.
  if (sleeping && !targets.empty()) wake_up_from_shock_sleep();
  // Passed on even when the list is empty, so that listeners also learn when nothing is in sight.
  zombies_detected.emit(targets);
}

void Player::toggle_player_state(bool state) {
  if (!is_owner()) return;
  // The flag is stored even when there is no tile vision to forward it to.
  player_in_area = state;
  if (TileVisionSystem* tiles = tile_vision_system.get()) tiles->toggle_player_state(state);
}

void Player::debug_darkness_tiles() {
  if (!is_owner()) return;
  if (TileVisionSystem* tiles = tile_vision_system.get()) tiles->debug_darkness_tiles();
}

}  // namespace game
