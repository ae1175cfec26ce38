#include "game/player/player_scene.h"

#include <string>

#include "engine/audio/audio_stream_player.h"
#include "engine/audio/audio_stream_player_2d.h"
#include "engine/canvas/animated_sprite_2d.h"
#include "engine/canvas/canvas_layer.h"
#include "engine/canvas/label.h"
#include "engine/canvas/point_light_2d.h"
#include "engine/canvas/shader_material.h"
#include "engine/core/timer.h"
#include "engine/io/content.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/circle_shape_2d.h"
#include "engine/physics/collision_shape_2d.h"
#include "engine/physics/ray_cast_2d.h"
#include "engine/canvas/sprite_2d.h"
#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "engine/ui/margin_container.h"
#include "engine/ui/progress_bar.h"
#include "engine/ui/text_label.h"
#include "engine/ui/touch_screen_button.h"
#include "game/lobby/comms/chat_bar.h"
#include "game/lobby/comms/comms_services.h"
#include "game/lobby/comms/lobby_feed.h"
#include "game/lobby/comms/voice_chat.h"
#include "game/player/adaptive_hud.h"
#include "game/player/eye_overlay.h"
#include "game/player/footstep_detector.h"
#include "game/player/moodle_element.h"
#include "game/player/moodle_ui.h"
#include "game/player/player.h"
#include "game/player/player_body.h"
#include "game/player/player_camera.h"
#include "game/player/responsive_ui_system.h"
#include "game/player/tile_vision_system.h"
#include "game/player/vision_system.h"
#include "game/tools/fps_counter.h"

namespace game {
using namespace engine;

namespace {
// The layers in drawing order (back to front); the code visits them in its
// own fixed order by name.
constexpr const char* DRAW_ORDER[] = {"shoes", "legs", "body",         "backpack", "hands",
                                      "head",  "hair", "head_overlay", "weapons",  "backpack_weapon"};

// Sets that the scene gives a layer; head_overlay, backpack, backpack_weapon
// and weapons start without one.
const char* default_set(std::string_view layer) {
  if (layer == "body") return "player/sprites/body/default/body.sprites.json";
  if (layer == "head") return "player/sprites/head/default/head.sprites.json";
  if (layer == "hair") return "player/sprites/hair/default/hair.sprites.json";
  if (layer == "legs") return "player/sprites/legs/default/legs.sprites.json";
  if (layer == "shoes") return "player/sprites/shoes/default/shoes.sprites.json";
  if (layer == "hands") return "player/sprites/hands/default/hands.sprites.json";
  return nullptr;
}

Timer* add_timer(Node* parent, const char* name, double seconds, bool one_shot, bool autostart) {
  auto* t = parent->create_child<Timer>(seconds, one_shot, autostart);
  t->set_name(name);
  return t;
}

Node2D* add_overlay(Node* ui, const char* name, const char* shader) {
  auto* o = ui->create_child<Node2D>(name);
  if (shader) o->set_material(std::make_shared<ShaderMaterial>(shader));
  return o;
}

// A HUD holder: a point on the screen's edge (anchors) that its panel's
// contents hang from, so the HUD's scale shrinks them toward that edge.
Control* add_holder(Node* ui, const char* name, Vector2 anchor, Vector2 at = {}) {
  auto* c = ui->create_child<Control>(name);
  c->set_mouse_filter(Control::MouseFilter::IGNORE);
  c->set_anchor(SIDE_LEFT, anchor.x);
  c->set_anchor(SIDE_RIGHT, anchor.x);
  c->set_anchor(SIDE_TOP, anchor.y);
  c->set_anchor(SIDE_BOTTOM, anchor.y);
  c->set_offset(SIDE_LEFT, at.x);
  c->set_offset(SIDE_RIGHT, at.x);
  c->set_offset(SIDE_TOP, at.y);
  c->set_offset(SIDE_BOTTOM, at.y);
  return c;
}
}  // namespace

std::unique_ptr<Player> build_player_scene(std::unique_ptr<Player> root) {
  auto player = root ? std::move(root) : std::make_unique<Player>();
  // The moving body sorts among the world's standing things, not the Player.
  player->set_y_sort_enabled(true);
  auto* body = player->create_child<PlayerBody>("body");
  for (const char* name : DRAW_ORDER) {
    auto* layer = body->create_child<AnimatedSprite2D>(name);
    if (const char* set = default_set(name)) {
      if (auto frames = content().load_sprite_frames(set)) {
        layer->set_sprite_frames(frames);
        layer->play("idle_down");
      }
    }
    std::string_view n = name;
    if (n == "weapons" || n == "backpack_weapon" || n == "backpack" || n == "head_overlay")
      layer->set_visible(false);
  }
  // Players on layer 1; they collide with solid tiles (layer 8).
  body->set_collision_layer(layer_bit(1));
  body->set_collision_mask(layer_bit(8));
  body->add_shape(std::make_shared<CircleShape2D>(6.0f), Vector2(0, 23));
  // The door probe: doors look for it on layer 25.
  auto* door = body->create_child<Area2D>("door_collision");
  door->set_collision_layer(Player::DOOR_COLLISION_LAYER_MASK);
  door->set_collision_mask(0);
  door->add_to_group("wall_raycast");
  door->add_shape(std::make_shared<CircleShape2D>(8.0f))->set_name("wall_area_raycast_collision");
  // Hit areas: blows of other survivors and zombies look for layer 5,
  // bullets for bit 3.
  auto* hitbox = body->create_child<Area2D>("player_hitbox");
  hitbox->add_to_group("player_hitbox");
  hitbox->set_collision_layer(layer_bit(5));
  hitbox->set_collision_mask(layer_bit(5));
  hitbox->add_shape(std::make_shared<CircleShape2D>(10.0f), Vector2(0, 8))->set_name("collision");
  auto* bullets = body->create_child<Area2D>("bullet_hitbox");
  bullets->set_collision_layer(1u << 3);
  bullets->set_collision_mask(0);
  bullets->set_monitoring(false);
  bullets->add_shape(std::make_shared<CircleShape2D>(10.0f), Vector2(0, 8))->set_name("collision");
  // Fear and the airborne virus: zombies' panic areas (layer 6) and other
  // survivors' (layer 7) that reach this one.
  auto* panic_zone = body->create_child<Area2D>("panic_area");
  panic_zone->set_collision_layer(layer_bit(7));
  panic_zone->set_collision_mask(layer_bit(6) | layer_bit(7));
  panic_zone->add_shape(std::make_shared<CircleShape2D>(48.0f), Vector2(0, 16))->set_name("panic_collision");
  // Hits, deaths, eating and steps; steps also take the second one, and
  // more of their own when both are busy.
  body->create_child<AudioStreamPlayer2D>("audio_stream_player_2d");
  body->create_child<AudioStreamPlayer2D>("audio_stream_player_scream");
  body->create_child<AudioStreamPlayer2D>("audio_stream_player_2d_2");
  // The shot has a player of its own, so a pump or a click never cuts it.
  body->create_child<AudioStreamPlayer2D>("audio_stream_player_shot");
  // The swing's reach over the hit areas (not bullets' or doors'), and the
  // shotgun's over hit areas (layer 4) and solid tiles: both cast on demand.
  auto* melee = body->create_child<RayCast2D>("meele_raycast");
  melee->set_enabled(false);
  melee->set_collide_with_areas(true);
  melee->set_collide_with_bodies(false);
  melee->set_collision_mask(PlayerMelee::RAY_MASK);
  auto* bullet = body->create_child<RayCast2D>("bullet_raycast");
  bullet->set_enabled(false);
  bullet->set_collide_with_areas(true);
  bullet->set_collide_with_bodies(true);
  bullet->set_collision_mask(PlayerShotgun::BULLET_RAY_MASK);
  auto* fire = body->create_child<PointLight2D>("fire_light");
  fire->set_enabled(false);
  fire->set_color(Color(1, 0.7f, 0.3f, 1));
  // The field of view: a cone that the movement turns toward the travel;
  // only the owner's copy switches it on. It lights the world (bit 0) and
  // the upper floor's layers (bits 17 to 19).
  auto* fov = body->create_child<PointLight2D>("view_fov");
  fov->set_enabled(false);
  fov->set_texture(content().load_texture("ui/lights/cone.png"));
  fov->set_texture_scale(2.0f);
  fov->set_item_cull_mask(1u | (1u << 17) | (1u << 18) | (1u << 19));
  // Until the first step turns it, it points where the sight starts: up the keys.
  fov->set_rotation(VisionSystem::_apply_isometric_transform(Vector2(0, -1)).angle() + float(PI / 2));
  // Sight over creatures: bodies on players, zombies, chickens and solid tiles.
  auto* sight = body->create_child<RayCast2D>("vision_raycast");
  sight->set_enabled(false);
  sight->set_collide_with_areas(false);
  sight->set_collide_with_bodies(true);
  sight->set_collision_mask(layer_bit(1) | layer_bit(2) | layer_bit(3) | layer_bit(8));
  // Sight over walls: solid tiles only.
  auto* tiles = body->create_child<RayCast2D>("tile_raycast");
  tiles->set_enabled(false);
  tiles->set_collide_with_areas(false);
  tiles->set_collide_with_bodies(true);
  tiles->set_collision_mask(layer_bit(8));
  auto* bars = body->create_child<Node2D>("progress_bar");
  bars->set_position(Vector2(0, -40));
  auto* tag = bars->create_child<Label>("name_tag_label");
  tag->set_horizontal_alignment(HAlign::CENTER);
  tag->set_font_size(10);
  tag->set_outline_size(2);
  tag->set_outline_color(Color(0, 0, 0, 1));
  tag->set_position(Vector2(-40, -12));
  tag->set_size(Vector2(80, 12));
  // Hidden until a timed use shows it (a dedicated server's copies never do).
  auto* bar = bars->create_child<TextureProgressBar>("bar");
  bar->set_step(0);
  bar->set_visible(false);
  // Taller while no timed use runs; it holds nothing that shows.
  auto* box = bars->create_child<VBoxContainer>("box");
  box->set_mouse_filter(Control::MouseFilter::IGNORE);
  box->set_custom_minimum_size(Vector2(64, 192));
  box->set_size(Vector2(64, 192));
  box->set_visible(false);
  // Over the name while this survivor's voice arrives (names differ in
  // length; above them it stays in one place).
  auto* voip = bars->create_child<Sprite2D>("voip_texture");
  voip->set_texture(content().load_known_texture("ui/voip_texture.png"));
  voip->set_position(Vector2(0, -22));
  voip->set_visible(false);
  auto* voice = body->add_child(VoiceChat::build());

  player->create_child<PlayerCamera>("camera");

  // The table scaler stands before the HUD, so at start the HUD's own
  // scaling by the window's size has the last word on the panels both set.
  Node* scripts = player->create_child<Node>("scripts");
  scripts->create_child<TileVisionSystem>()->ray_count = 12;
  scripts->create_child<FootstepDetector>();
  scripts->create_child<ResponsiveUiSystem>();

  auto* ui = player->create_child<AdaptiveHud>("ui");
  add_overlay(ui, "blood", "player/shaders/screen_fx");
  ui->add_child(std::make_unique<EyeOverlay>("faint"));
  ui->add_child(std::make_unique<EyeOverlay>("eyes"));
  add_overlay(ui, "drunk", nullptr)->set_visible(false);
  auto* fps = ui->add_child(FpsCounter::build());
  fps->set_position(Vector2(12, 12));
  auto* life = ui->create_child<TextureProgressBar>("life_bar");
  life->set_step(0);
  life->add_to_group("life_bar");
  // The panels the other parts fill (the hands and the inventory come with
  // the items): holders are points on the screen's edges.
  add_holder(ui, "joystick_container", Vector2(0, 1));
  // The status column hangs down from the top-right corner, its popup to its left.
  Control* moodles = add_holder(ui, "moodle_container", Vector2(1, 0), Vector2(-12, 12));
  moodles->add_child(MoodleElement::build())->set_position(Vector2(-36, 0));
  moodles->add_child(MoodleUi::build())->set_position(Vector2(-36 - 12 - 72, 0));
  // The death screen, shown once the eyes have closed; its button can be
  // pressed 5 s later.
  Control* death = add_holder(ui, "death_screen_continer", Vector2(0.5f, 0.5f));
  death->set_visible(false);
  death->create_child<Timer>(5.0, true, false)->set_name("respawn_timer");
  auto* panel = death->create_child<Panel>("death_screen");
  panel->set_position(Vector2(-180, -90));
  panel->set_size(Vector2(360, 180));
  auto* dead = panel->create_child<TextLabel>("title");
  dead->set_text("Você morreu");
  dead->set_font_size(32);
  dead->set_font_color(Color(0.85f, 0.15f, 0.12f, 1));
  dead->set_position(Vector2(0, 24));
  dead->set_size(Vector2(360, 48));
  dead->set_horizontal_alignment(HAlign::CENTER);
  auto* again = panel->create_child<Button>("Renascer", "respawn_button");
  again->set_position(Vector2(100, 110));
  again->set_size(Vector2(160, 44));
  again->set_disabled(true);
  ui->add_child(LobbyFeed::build());
  ui->add_child(ChatBar::build());
  Control* buttons = add_holder(ui, "button_container", Vector2(1, 1));
  auto* talk = buttons->add_child(make_talk_button());
  talk->pressed.connect(voice, &VoiceChat::_on_touch_screen_button_6_pressed);
  talk->released.connect(voice, &VoiceChat::_on_touch_screen_button_6_released);
  player->create_child<CanvasLayer>("debug_ui");

  auto* timers = player->create_child<Node>("timers");
  add_timer(timers, "fast_update", 0.2, false, false);
  add_timer(timers, "slow_update", 1.0, false, false);
  add_timer(timers, "bleed_timer", 1.0, false, false);
  add_timer(timers, "pre_sick", 10.0, true, false);
  add_timer(timers, "faint_sleep_try", 5.0, false, false);
  add_timer(timers, "faint_bleed_try", 5.0, false, false);
  // The eating and drinking loops; other peers hear them from the body. The
  // hit, fall, scream and feeding sounds are played on the body's players,
  // the heartbeat and the start ("Stab1") only for the survivor's owner.
  auto* sounds = player->create_child<Node>("sounds");
  for (const char* name : {"Eat", "Drinking", "Impact", "ImpactBleed1", "ImpactBleed2", "Swing", "FallBody",
                           "ImpactPunch", "Heart", "Scream1", "Scream2", "Scream3", "ZombieEating", "Stab1"}) {
    auto* p = sounds->create_child<AudioStreamPlayer>(name);
    p->set_stream(content().load_audio(std::string("audio/player/") + name + ".wav"));
  }
  // The shotgun's sounds, played on the body's players.
  auto* shotgun = player->create_child<Node>("shotgun");
  for (const char* name : {"ShotgunFire", "ShotgunPump", "ShotgunPump2", "ShotgunPump3", "ShotgunReload1",
                           "ShotgunReload2", "ShotgunReload3", "ShotgunUnloaded1", "ShotgunUnloaded2"})
    shotgun->create_child<AudioStreamPlayer>(name)->set_stream(
        content().load_audio(std::string("audio/shotgun/") + name + ".wav"));
  player->create_child<Node2D>("scripts2D")->create_child<VisionSystem>();
  // The chat line's template: bubbles are built anew, only its presence counts.
  auto* chat = player->create_child<Control>("chat_box");
  chat->set_visible(false);
  chat->set_mouse_filter(Control::MouseFilter::IGNORE);
  chat->create_child<VBoxContainer>("VBoxContainer")->create_child<TextLabel>("text_chat");

  // Every copy knows its own parts, so hits on other survivors find them.
  player->player_body = body;
  player->player_camera = player->get_node<PlayerCamera>("camera");
  player->fov_de_visao = fov;
  return player;
}

}  // namespace game
