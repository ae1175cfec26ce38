#pragma once

#include <array>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/canvas/node_2d.h"
#include "engine/core/color.h"
#include "engine/core/routine.h"
#include "engine/io/sprite_frames.h"
#include "game/lobby/comms/speaker.h"
#include "game/player/player_animator.h"
#include "game/player/player_appearance.h"
#include "game/player/player_death.h"
#include "game/player/player_eyes.h"
#include "game/player/player_melee.h"
#include "game/player/player_panic.h"
#include "game/player/player_respawn.h"
#include "game/player/player_sickness.h"
#include "game/player/player_shotgun.h"
#include "game/player/player_wounds.h"

namespace engine {
class AnimatedSprite2D;
class Area2D;
class Camera2D;
class Label;
class Timer;
class TextLabel;
class PointLight2D;
class TextureProgressBar;
class Tween;
}  // namespace engine

namespace game {

class PlayerBody;
class HeldItemSlot;
class TileVisionSystem;
class VisionSystem;

// The survivor: one node per peer of a match, named after the peer id and
// owned by that peer. Every peer holds a copy of every survivor; only the
// owner's copy changes its state, the others show what the owner sends.
//
// One class over several sources: player.cpp (data, start-up, name tag,
// hand signals), player_vitals.cpp (needs, ticks, damage, restores),
// player_movement.cpp (the fixed-rate step), player_animation.cpp (the
// owner's animation step), player_presentation.cpp (remote calls that show
// things and the owner's state stream), player_clothing.cpp (the looks'
// remote calls, the back shotgun and the replay to a joining peer), player_input.cpp (input, the
// in-game menu, the house flag, teardown), player_consume.cpp (timed uses
// seen by the other peers), player_chat.cpp (chat lines and bubbles, and
// what the match's chat and voice ask of it), player_debug.cpp (the
// developer's status panel), player_harm.cpp and player_life.cpp (the
// remote calls of hits, bleeding, fear, the airborne virus, death and
// respawn, over the parts PlayerWounds, PlayerPanic, PlayerSickness,
// PlayerDeath, PlayerRespawn and PlayerEyes).
class Player : public engine::Node2D, public Speaker {
  HT_OBJECT(Player, engine::Node2D)
 public:
  // --- constants ---
  static constexpr uint32_t BULLET_HITBOX_LAYER_MASK = 8;
  static constexpr uint32_t DOOR_COLLISION_LAYER_MASK = 16777216;
  static constexpr float speed = 60.0f;
  static constexpr float JOYSTICK_DEADZONE = 0.25f;
  static constexpr double ZOMBIE_HIT_SCREAM_WINDOW = 15.0;
  static constexpr double AIM_WOBBLE_INTERVAL = 0.1;
  static constexpr const char* SCENE_PATH = "player/player";
  static constexpr const char* GAMEPLAY_MENU_SCENE = "menu_gameplay/gameplay_menu";
  static constexpr const char* HAMMER_SPRITES = "player/sprites/weapons/hammer/hammer";
  static constexpr const char* SHOTGUN_SPRITES = "player/sprites/weapons/shotgun/shotgun";
  static constexpr const char* BACKPACK_WEAPON_SHOTGUN =
      "player/sprites/backpack_weapon/backpack_weapon/backpack_weapon";
  // Sprite sets that peers may name: only these, and only when the content
  // library knows them.
  static constexpr const char* SPRITE_SET_PREFIX = PlayerAppearance::SPRITE_SET_PREFIX;

  // The ten layers, in the order every "play on all layers" visits them.
  enum Layer {
    LEGS,
    BODY,
    HEAD,
    HAIR,
    HEAD_OVERLAY,
    SHOES,
    HANDS,
    BACKPACK,
    BACKPACK_WEAPON,
    WEAPONS,
    LAYER_COUNT
  };
  static constexpr std::array<const char*, LAYER_COUNT> LAYER_NAMES = PlayerAppearance::LAYER_NAMES;
  static int layer_index(std::string_view name);

  enum class ChargeState { NONE, SHORT_PRESS, CHARGING, FULLY_CHARGED };

  Player();
  ~Player() override;
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;
  void _exit_tree() override;
  void _physics_process(double delta) override;
  void _input(engine::InputEvent& event) override;
  void _notification(int what) override;

  // --- signals ---
  engine::Signal<> player_died;
  engine::Signal<> player_respawned;
  engine::Signal<engine::Vector2> joystick_input_updated;
  engine::Signal<> joystick_released;
  engine::Signal<engine::Array> zombies_detected;
  engine::Signal<bool> player_fainted_changed;

  // --- status values (changed on the owner's copy only) ---
  float health = 100, hunger = 100, thirst = 100, stamina = 120, immunity = 50, panic = 0;
  float bleed = 0, tired = 100, pain = 100, wet = 0, medicated = 0, immunity_medicated = 0;
  float sick = 0, pre_sick = 0, air_virus = 0, pre_drunk = 0, drunk_value = 0, weight = 0;
  float damage = 20, weapon_damage = 0, panic_damage = 0, hunger_damage = 0, hunger_damage_buff = 0;
  int panic_area = 0, panic_area_max = 12, last_panic_state = 0;
  float panic_decay = 0.8f, recovery_sleeping_status = 0.4f, charged_damage_multiplier = 10.0f;
  float get_blood() const { return blood_; }
  void set_blood(float value);

  // --- state flags ---
  bool player_alive = true, is_dead = false, is_moving = false, is_sprinting = false, is_consuming = false;
  bool is_fainted = false, sleeping = false, closing_eyes = false, is_closing_eyes = false;
  bool is_sleep_fainting = false, is_blood_fainting = false, death_animation_played = false;
  bool player_in_area = false, backpack_weapon_has_shotgun = false, is_using_joystick = false;
  bool is_hammer_equipped = false, is_shotgun_equipped = false, attack_ip = false, is_pumping = false;
  bool _is_inside_house = false, _pre_sick_accumulating = false, _air_virus_delivery_pending = false;
  bool _air_virus_receiving_this_tick = false, _blood_visible = false, _screen_fx_active = false;
  bool _drunk_fx_active = false, _aim_dirty = false;
  // What took the last of the life: read by the death, cleared by a respawn.
  bool _death_from_zombie = false, _death_from_unarmed_punch = false, _slowdown_active = false;

  engine::Vector2 previous_motion, joystick_input, charge_direction, _last_aim_direction;
  ChargeState charge_state = ChargeState::NONE;
  double charge_start_time = 0;
  float _current_rain_intensity = 0, blood_cooldown_timer = 0;
  int _weather_connect_attempts = 0;
  float _last_saturation = 1, _last_brightness = 1, _last_contrast = 1;

  // --- tuning (a scene may override each) ---
  float sprint = 2, attack_slowdown_factor = 0.1f, attack_charged_animation_speed = 1.5f;
  float attack_animation_speed = 2.0f, walk_animation_speed = 0.8f, run_animation_speed = 1.2f;
  float animation_speed_multiplier = 1.0f, bleed_chance = 0.45f;
  float BLOOD_WALL_MIN_DISTANCE = 10.0f, BLOOD_COOLDOWN = 0.0f;
  engine::Vector2 BLOOD_WALL_POSITION_OFFSET{0, -20}, BLOOD_WALL_FLOOR_OFFSET{0, 30};
  float camera_smoothing_when_moving = 5.0f, camera_smoothing_when_stopped = 10.0f;
  float camera_smoothing_transition_speed = 20.0f;
  float current_camera_smoothing = 0, target_camera_smoothing = 0;
  bool debug_status = false;
  // Steps between two state messages of the owner to the other peers.
  int sync_interval_steps = 2;

  // --- components ---
  // Nothing sets it: the components are looked up on entering the tree.
  bool components_exist = false;
  PlayerBody* player_body = nullptr;
  engine::Camera2D* player_camera = nullptr;
  engine::PointLight2D* fov_de_visao = nullptr;
  HeldItemSlot* hand_slot = nullptr;
  // What the local survivor sees ("scripts2D/vision_system") and its cone
  // over the walls ("scripts/tile_vision_system"); set up on the owner only.
  engine::Ref<VisionSystem> vision_system;
  engine::Ref<TileVisionSystem> tile_vision_system;
  void _on_zombies_detected(const engine::Array& targets);
  // Forwards to the tile vision (owner only).
  void toggle_player_state(bool state);
  void debug_darkness_tiles();

  // --- name tag ---
  const std::string& get_player_name() const { return player_name_; }
  void set_player_name(std::string name);
  engine::Color get_player_color() const { return player_color_; }
  void set_player_color(engine::Color color);

  // --- flip of the layers (replicated to the other peers) ---
  bool get_current_flip() const { return current_flip_; }
  void set_current_flip(bool flip);

  // --- combat (player_combat.cpp, over the parts PlayerMelee and PlayerShotgun) ---
  // The attack press: "attack" and the hand slot's action call these by name.
  void start_charge() { melee_.start_charge(); }
  void release_charge() { melee_.release_charge(); }
  void cancel_charge() { melee_.cancel_charge(); }
  void reset_charge_state() { melee_.reset_charge_state(); }
  void start_charge_shotgun() { shotgun_.start_charge_shotgun(); }
  void release_charge_shotgun() { shotgun_.release_charge_shotgun(); }
  void _on_short_press_timeout() { melee_.on_short_press_timeout(); }
  void _on_long_charge_timeout() { melee_.on_long_charge_timeout(); }
  void _on_frame_changed_hammer() { melee_.on_body_frame_changed(); }
  PlayerMelee& melee() { return melee_; }
  PlayerShotgun& shotgun() { return shotgun_; }
  // Under the aim while a shotgun press is held (nothing in the game reads them).
  engine::Ref<Player> aimed_player;
  engine::Ref<engine::Node> aimed_zombie;
  bool _is_charged_unarmed_attack = false;
  // Only from the survivor's owner; they play (or flash) on every peer but a
  // dedicated server.
  void rpc_play_shotgun_fire();
  void rpc_play_shotgun_pump(int64_t variant);
  void rpc_play_shotgun_reload(int64_t variant);
  void rpc_play_shotgun_unloaded();
  void rpc_trigger_fire_flash();
  void _trigger_fire_flash() { rpc("rpc_trigger_fire_flash"); }
  // The axe has no attack: the call is known and does nothing.
  void rpc_attack_axe() {}
  // Owner: a shell loaded into the gun (the hand slot calls it).
  void play_shotgun_reload_sound();
  // From any peer, never run by the sender: the host alerts the zombies for
  // the sender's own shot only.
  void _server_alert_zombies_to_gunshot(std::string shooter_name, engine::Vector2 shooter_pos);
  float get_dynamic_shotgun_spread() const { return shotgun_.get_dynamic_shotgun_spread(); }
  engine::Timer* short_press_timer() const { return short_press_timer_.get(); }
  engine::Timer* long_charge_timer() const { return long_charge_timer_.get(); }
  engine::TextureProgressBar* texture_progress_bar() const { return texture_progress_bar_.get(); }
  // Start-up of both weapons (rays, press timers); every copy.
  void _setup_combat();
  static void _bind_combat(engine::ClassInfo& info);

  // --- house flag and what the local survivor sees of this one ---
  // Owner only; the house's light area calls it as a survivor's body comes and goes.
  void set_inside_house(bool inside);
  bool _is_player_visible_to_local() const;

  // --- running effects, stopped when the survivor leaves the tree ---
  std::shared_ptr<engine::Tween> current_eye_tween, _heart_stop_tween, _slowdown_tween;
  // The fill of the bar that mirrors another peer's timed use.
  std::shared_ptr<engine::Tween> _remote_consume_tween;
  // Survivors near enough to catch the air virus from this one.
  std::vector<engine::Ref<Player>> _nearby_players_for_virus;

  // --- the developer's status panel (player_debug.cpp, PlayerDebugPanel) ---
  // Owner only: builds the hidden panel on "debug_ui".
  void _setup_debug_panel();
  // Writes the panel's text; nothing without its label.
  void _update_debug_panel();
  std::string _get_sick_status_label() const;
  // The "player_debug" action: shows or hides the panel, refreshed every 0.5 s while shown.
  void toggle_debug_panel();
  engine::Ref<engine::TextLabel> _debug_label;
  bool _debug_panel_visible = false;

  // --- chat and voice (player_chat.cpp) ---
  static constexpr size_t CHAT_LIMIT = 100;
  bool can_talk() const override;
  bool can_type() const override;
  // On the owner: the text, cut to CHAT_LIMIT characters, as a bubble above
  // this survivor on every peer (through the match root).
  void send_chat_message(const std::string& text) override;
  // Draws one bubble above this survivor on this peer.
  void _create_chat_message(std::string msg, engine::Color sender_color = engine::Color(1, 1, 1, 1));
  void rpc_show_chat_message(std::string msg, double red, double green, double blue);
  // The template the scene holds ("chat_box", its box, the label "text_chat").
  engine::Ref<engine::Node> chat_box, chat_vbox, chat_template;
  static void _bind_chat(engine::ClassInfo& info);

  // --- in-game menu (under the root, over the match, which runs on) ---
  bool _gameplay_menu_open = false;
  engine::Ref<engine::Node> _gameplay_menu_instance;
  void _toggle_gameplay_menu();
  void _on_gameplay_menu_closed();
  void _set_ui_visibility(bool visible);
  // The HUD panels that showed when the in-game menu hid them (none kept
  // while nothing is hidden: then showing the HUD shows every panel).
  std::optional<std::set<std::string>> _panels_shown_before_menu;

  // --- roles ---
  bool is_owner() const;
  bool is_dedicated_server() const;

  // --- the parts that draw the survivor ---
  // What each layer wears, its names cache and the colours.
  PlayerAppearance& appearance() { return appearance_; }
  const PlayerAppearance& appearance() const { return appearance_; }
  // One pose on every layer.
  const PlayerAnimator& animator() const { return animator_; }
  void _build_animation_cache() { appearance_.rebuild_cache(); }
  bool _has_anim(const std::string& layer, const std::string& animation) const;
  bool has_anim(int layer, const std::string& animation) const { return appearance_.has_anim(layer, animation); }
  engine::AnimatedSprite2D* layer(int index) const { return appearance_.layer(index); }

  // --- start-up pieces ---
  void _ready_server();
  void _ready_client();
  void _connect_hand_signals();
  void _on_hammer_equipped();
  void _on_hammer_unequipped();
  void _on_shotgun_equipped();
  void _on_shotgun_unequipped();
  engine::Routine<> setup_moodle_system();
  engine::Routine<> _connect_to_weather_system();
  void _on_rain_intensity_changed(double intensity);
  void _find_missing_components();
  // The saved hair and skin colours on the owner's own copy, then once to
  // every peer (which otherwise would only learn them from the host's replay).
  void _apply_saved_appearance();
  void _announce_saved_appearance();

  // --- vitals ---
  void _on_slow_update_timeout();
  void _on_fast_update_timeout();
  void _on_pre_sick_timeout();
  void _apply_bleed_damage();
  void _update_damage_calculations();
  void check_vital_status();
  int calculate_hunger_damage() const;
  int calculate_hunger_buff() const;
  int calculate_panic_damage() const;
  float get_hunger_knockback_multiplier() const;
  void update_life_progress_bar();
  void _update_drunk_ui();
  void _update_blood_visibility();
  void update_screen_effects();
  void _start_pre_sick();
  void _debug_print_status() const;
  // Food, drink and medicine. Direct forms act on the owner only.
  void restore_player_hunger(float amount);
  void restore_player_thirst(float amount);
  void restore_player_bleed(float amount);
  void restore_player_medicated(float amount);
  void restore_player_immunity_medicated(float amount);
  void restore_player_pre_drunk(float amount);
  void restore_player_pre_sick(float amount);
  // Remote forms: any peer may send them; the owner applies checked amounts.
  void rpc_restore_hunger(double amount);
  void rpc_restore_thirst(double amount);
  void rpc_restore_immunity_medicated(double amount);
  void rpc_restore_pre_sick(double amount);
  // Send the restore to the owner (the caller itself when it owns the player).
  void remote_restore_hunger(float amount);
  void remote_restore_thirst(float amount);
  // The largest amount a peer may send in one restore.
  static constexpr double MAX_REMOTE_RESTORE = 200.0;
  // Largest coordinate (and speed) a streamed body state may carry: the maps
  // span a few tens of thousands of units, so anything past this is as
  // meaningless as a non-finite value and would only fling the copy away.
  static constexpr float MAX_STREAMED_COORDINATE = 1.0e6f;

  // --- movement (fixed-rate step, owner only) ---
  void _physics_client(double delta);
  void _physics_server(double delta);
  void player_movement(double delta, float movement_speed);
  float get_adjusted_speed() const;
  static float stamina_speed_factor(float stamina);
  // Keys (x = right - left, y = down - up) to the ground plane.
  static engine::Vector2 isometric_direction(float x, float y);
  engine::Vector2 read_movement_input() const;
  void update_wall_area_raycast_direction(engine::Vector2 motion);
  void _on_virtual_joystick_2_analogic_chage(engine::Vector2 deflection);
  void _on_virtual_joystick_analogic_released();
  void update_panic(double delta) { fear_.update(delta); }
  void update_meele_raycast_direction() { melee_.update_ray_direction(); }
  void update_aim_raycast(double delta = 1.0 / 60.0) { shotgun_.update_aim_raycast(delta); }
  // The owner's death, the step after life ran out (PlayerDeath).
  void player_die() { death_.die(); }

  // --- animation choice ---
  using BaseAndFlip = PlayerAnimator::Direction;
  static BaseAndFlip base_for_motion(engine::Vector2 motion) { return PlayerAnimator::direction_of(motion); }
  BaseAndFlip get_base_animation_and_flip(engine::Vector2 motion) const;
  std::string get_walk_animation(engine::Vector2 motion) const;
  std::string get_run_animation(engine::Vector2 motion) const;
  std::string get_idle_animation() const;
  std::string get_shotgun_attack_animation(engine::Vector2 direction) const;
  void play_parts_animation(const std::string& name, bool flip = false);
  void update_animation(engine::Vector2 motion, float movement_speed = 0);
  float get_tired_animation_speed() const;
  void _update_camera_smoothing(double delta);
  using AnimationState = PlayerAnimator::State;
  // What the animator reads of this survivor now.
  PlayerAnimator::Motion animation_motion() const;
  AnimationState _compute_animation_state() const;
  void _paint_body_parts(const std::string& new_animation, const std::string& body_animation, bool flip,
                         float speed = -1);
  // The body animation from the velocity alone, without asking the layers.
  std::string _get_current_body_animation() const;
  // One name at one frame (clamped to the animation) on every layer.
  void _apply_synced_animation(const std::string& anim, int frame = 0);
  void update_charge_animation() { melee_.update_charge_animation(); }
  void update_charge_animation_shotgun() { shotgun_.update_charge_animation_shotgun(); }
  void apply_attack_speed(float factor = 1.0f, float base_speed = -1);
  bool sprint_held() const;

  // --- hits, bleeding, fear and the airborne virus (player_harm.cpp) ---
  PlayerWounds& wounds() { return wounds_; }
  PlayerPanic& fear() { return fear_; }
  PlayerSickness& sickness() { return sickness_; }
  // Damage acts on the owner; any peer may send it, with an amount that is
  // a number from 0 to PlayerWounds::MAX_REMOTE_DAMAGE.
  void take_damage(double amount, int64_t attacker_id = -1, bool is_unarmed_punch = false);
  void rpc_take_damage(double amount, int64_t attacker_id, bool is_unarmed_punch);
  // The owner applies it at once; elsewhere it goes to the owner.
  void remote_take_damage(double amount, int64_t attacker_id, bool is_unarmed_punch = false);
  void take_damage_zombie(double amount, int64_t attacker_id = -1);
  void take_damage_zombie_critical(double amount, int64_t attacker_id = -1);
  void increase_bleed(int64_t amount);
  void increase_bleed_rpc(int64_t amount);
  // Only from the owner, shown on every peer but a dedicated server.
  void rpc_play_hit_sound(std::string sound_type);
  void rpc_apply_slowdown_effect(double duration);
  void rpc_add_blood_hit(engine::Vector2 pos, engine::Vector2 dir);
  void rpc_add_blood_floor(engine::Vector2 position);
  void rpc_spawn_blood_splash(engine::Vector2 pos, engine::Vector2 dir);
  void rpc_start_zombie_eating();
  void rpc_stop_zombie_eating();
  void receive_air_virus(float amount) { sickness_.receive(amount); }
  void receive_air_virus_rpc(double amount);
  float calculate_panic(int areas) const { return PlayerPanic::calculate_panic(areas); }
  void update_heart_sound() { fear_.update_heart_sound(); }
  void _slow_down_heart_and_stop(double duration = 3.0) { fear_.slow_down_heart_and_stop(duration); }
  // A hit or a zombie in sight wakes the survivor with a start (PlayerEyes).
  void wake_up_from_shock_faint() { eyes_.wake_from_faint(); }
  void wake_up_from_shock_sleep() { eyes_.wake_from_sleep(); }
  // Fainting and sleep (PlayerEyes): the trials' timeouts, the bear trap's
  // faint, the bed's eyes.
  PlayerEyes& eyes() { return eyes_; }
  void _on_faint_bleed_try_timeout() { eyes_.blood_faint_trial(); }
  void _on_faint_try_timeout() { eyes_.sleep_trial(); }
  void force_faint() { eyes_.force_faint(); }
  engine::Routine<> close_eyes() { co_await PlayerEyes::close_eyes(this); }
  engine::Routine<> open_eyes() { co_await PlayerEyes::open_eyes(this); }
  void _on_player_hitbox_area_entered(engine::Area2D* area);
  void _on_panic_area_area_entered(engine::Area2D* area);
  void _on_panic_area_area_exited(engine::Area2D* area);
  void _connect_harm_areas();
  static void _bind_harm(engine::ClassInfo& info);

  // --- death, drops and respawn (player_life.cpp) ---
  PlayerDeath& death() { return death_; }
  PlayerRespawn& respawn() { return respawn_; }
  // From the owner only; every peer (a dedicated server too) lays its copy down.
  void rpc_die();
  void rpc_play_scream_sound();
  // The zombies' feeding sound fades out here (no sender check).
  void rpc_stop_zombie_eating_here();
  void drop_hand_item_on_faint() { respawn_.drop_hand_items(); }
  void drop_head_item_on_faint() { respawn_.drop_head_item(); }
  void drop_item_from_slot(engine::Node* slot) { respawn_.drop_from_slot(slot, false); }
  void drop_all_items_on_death() { respawn_.drop_all(); }
  void _on_respawn_button_pressed() { respawn_.request(); }
  void _on_respawn_timer_timeout();
  // From the host only; acts on the owner.
  void rpc_respawn(engine::Vector2 position);
  void rpc_sync_respawn_hitboxes();
  void _respawn_local(engine::Vector2 position) { respawn_.respawn_local(position); }
  engine::Routine<> _wait_for_animation_or_timeout(engine::AnimatedSprite2D* sprite, double longest = 2.5);
  void stop_press_timers();
  static void _bind_life(engine::ClassInfo& info);

  // --- presentation and replication ---
  void rpc_equip_hammer();
  void rpc_unequip_hammer();
  void rpc_equip_shotgun();
  void rpc_unequip_shotgun();
  // --- worn clothing and looks (player_clothing.cpp) ---
  // Owner only: each sends its layer's call to every peer, this one
  // included; an empty path brings the layer's default back (or hides it).
  void equip_clothing(std::string sprite_equipped_path, engine::Color color = engine::Color(1, 1, 1, 1));
  void unequip_clothing();
  void equip_head_clothing(std::string sprite_path, engine::Color color = engine::Color(1, 1, 1, 1));
  void unequip_head_clothing();
  void equip_legs_clothing(std::string sprite_path, engine::Color color = engine::Color(1, 1, 1, 1));
  void unequip_legs_clothing();
  void equip_shoes_clothing(std::string sprite_path, engine::Color color = engine::Color(1, 1, 1, 1));
  void unequip_shoes_clothing();
  void equip_backpack_clothing(std::string sprite_equipped_path, engine::Color color = engine::Color(1, 1, 1, 1));
  void unequip_backpack_clothing();
  // From the owner, or the host replaying the owner's looks. An unknown path
  // is logged with the layer and changes nothing.
  void rpc_set_body_sprite(std::string path, engine::Color tint);
  void rpc_set_head_sprite(std::string path, engine::Color tint);
  void rpc_set_legs_sprite(std::string path, engine::Color tint);
  void rpc_set_shoes_sprite(std::string path, engine::Color tint);
  void rpc_set_head_overlay_sprite(std::string path, engine::Color tint);
  void rpc_set_backpack_sprite(std::string path, engine::Color tint);
  void rpc_set_backpack_weapon_visual(bool has_shotgun, std::string sync_anim);
  void rpc_sync_appearance(engine::Color hair_color, engine::Color skin_color);
  // Owner, every fast tick (and forced when the shotgun goes in or out of
  // the hand): the gun slot's shotgun on the back, sent only on a change.
  void _update_backpack_weapon_visual(bool force = false, const std::string& sync_anim = "");
  bool _backpack_weapon_active = false;
  // Host: this survivor's looks, to the joining `peer` alone, in order: the
  // plain layers, the head overlay, the weapon in hand, the back shotgun,
  // hair and skin, and the backpack.
  void send_clothing_replay(int peer);
  static void _bind_clothing(engine::ClassInfo& info);
  // --- timed uses seen by the other peers (player_consume.cpp) ---
  // Owner only to send; the owner and a dedicated server ignore them.
  void rpc_sync_consume_start(std::string texture_path, double duration);
  void rpc_sync_consume_progress(double value);
  void rpc_sync_consume_cancel();
  void rpc_sync_consume_complete();
  void rpc_sync_vbox_size(bool expanded);
  void rpc_play_eat_sound(double offset);
  void rpc_play_drinking_sound(double offset);
  void rpc_stop_eat_sound();
  void rpc_stop_drinking_sound();
  // A loot container's or stove's hold of "interact", as the other peers see it.
  void rpc_sync_loot_open_start(std::string texture_path, double duration);
  void rpc_sync_loot_open_cancel();
  void rpc_sync_loot_open_complete();
  static void _bind_consume(engine::ClassInfo& info);
  // The only pictures a peer may name for the bar: items' and this one.
  static constexpr const char* GENERIC_PROGRESS_PICTURE = "wip/progress_bar/progress_new.png";
  static bool is_progress_picture(const std::string& path);
  // The bar over the character (timed uses and charges).
  engine::TextureProgressBar* progress_bar_node() const;
  // Its box: 64 by 132 while a timed use runs, 64 by 192 otherwise.
  void set_progress_box_size(bool expanded);
  static void place_use_bar(engine::TextureProgressBar* bar, engine::Vector2i picture);
  // The owner's position, velocity, animations, speed and flip, sent to the
  // other peers every few steps. A position or velocity past
  // MAX_STREAMED_COORDINATE on either axis is dropped with a log line.
  void _sync_body_state(engine::Vector2 position, engine::Vector2 velocity, std::string animation,
                        std::string body_animation, double speed_scale, bool flip);
  void send_body_state();
  static std::shared_ptr<engine::SpriteFrames> load_own_sprite_set(const char* path);
  // Whether the running call came from this survivor's owner (or is a direct call).
  bool from_owner(const char* what) const;
  // The same, or from the host (its replay of the owner's looks).
  bool from_owner_or_host(const char* what) const;

 private:
  void fill_pending_defaults();
  bool shows_mirror() const;
  void start_use_bar(const char* what, const std::string& texture_path, double duration);
  void hide_use_bar();
  void play_use_loop(const char* sound, double offset);
  void stop_use_loop(const char* sound);
  void set_weapon_layer(const char* sprites, bool visible);
  void repaint_after_weapon_change();
  bool gun_slot_holds_shotgun() const;
  engine::Node* first_in_group(std::string_view group) const;
  template <class T>
  T* child(std::string_view path) const;

  float blood_ = 100;
  std::string player_name_;
  engine::Color player_color_ = engine::Color(1, 1, 1, 1);
  bool current_flip_ = false;
  PlayerAppearance appearance_;
  PlayerAnimator animator_{appearance_};
  PlayerWounds wounds_{*this};
  PlayerPanic fear_{*this};
  PlayerSickness sickness_{*this};
  PlayerDeath death_{*this};
  PlayerRespawn respawn_{*this};
  PlayerEyes eyes_{*this};
  PlayerMelee melee_{*this};
  PlayerShotgun shotgun_{*this};
  engine::Ref<engine::TextureProgressBar> life_progress_bar_;
  engine::Ref<engine::Label> name_tag_;
  engine::Ref<engine::Timer> long_charge_timer_;
  engine::Ref<engine::Timer> short_press_timer_;
  engine::Ref<engine::TextureProgressBar> texture_progress_bar_;
  int steps_since_sync_ = 0;
  // Once the survivor has left the tree, its state stream is over.
  bool body_sync_stopped_ = false;
  bool server_copy_ = false;
  bool announced_on_server_ = false;
};

}  // namespace game
