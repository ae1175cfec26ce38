/*
 * Builds the interactive pieces of a house and runs their behaviour: bed, window, clock, alarm and
 * a decorative fly. Each static build() assembles a node with its shapes, pictures and sounds
 * before it enters the tree, and _ready then connects the area signals and looks up what lies
 * around it. From there play is driven by bodies and areas entering or leaving, with the checks in
 * houses telling survivors from other bodies. The bed alone also listens to input and runs a
 * routine over many frames.
 */
#include "game/houses/house_fixtures.h"

#include <algorithm>

#include "engine/audio/audio_stream_player.h"
#include "engine/audio/audio_stream_player_2d.h"
#include "engine/canvas/sprite_2d.h"
#include "engine/core/class_info.h"
#include "engine/core/input_event.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/physics/convex_polygon_shape_2d.h"
#include "engine/tiles/tile_data.h"
#include "engine/tiles/tile_map_layer.h"
#include "game/houses/house_marker.h"
#include "game/player/player.h"

namespace game {
using namespace engine;

namespace {
// A cell's floor diamond around the node, grown by `grow` units.
std::shared_ptr<ConvexPolygonShape2D> cell_diamond(float grow = 0) {
  // Width grows twice as fast as height, which keeps the cell's 2:1 form: grow 4 gives half sizes
  // of 24 and 12.
  float w = 16 + grow * 2, h = 8 + grow;
  return std::make_shared<ConvexPolygonShape2D>(std::vector<Vector2>{{0, -h}, {w, 0}, {0, h}, {-w, 0}});
}

// A furniture picture standing with its bottom centre on the cell's bottom
// corner, `shift` along the picture for pieces wider than a cell.
void add_picture(Node* root, const std::string& path, Vector2 shift = {}) {
  // Created before the texture is loaded, so a missing picture leaves an empty sprite and the
  // fixture still works.
  auto* sprite = root->create_child<Sprite2D>("sprite");
  auto tex = content().load_texture(path);
  if (!tex) return;
  sprite->set_texture(tex);
  // With the sprite centred on its offset, a picture 64 high gets y = 8 - 32 = -24 and its lower
  // edge lies at 8, the cell's bottom corner.
  sprite->set_offset(Vector2(0, 8 - float(tex->get_size().y) * 0.5f) + shift);
}
}  // namespace

// --- bed ---

Bed::Bed(std::string name) : Area2D(std::move(name)) {
  // On no layer, the bed is not found by other areas; it only watches for survivors' bodies.
  set_collision_layer(0);
  set_collision_mask(layer_bit(1));
}

void Bed::_bind_members(ClassInfo& info) {
  info.bind_field("recovery_rate", &Bed::recovery_rate);
  info.bind_field("player_in_area", &Bed::player_in_area);
  info.bind_field("sleep_active", &Bed::sleep_active);
}

std::unique_ptr<Bed> Bed::build() {
  auto bed = std::make_unique<Bed>();
  // Two cells along j: this one and the one to its lower left.
  bed->add_shape(
      std::make_shared<ConvexPolygonShape2D>(std::vector<Vector2>{{0, -9}, {18, 0}, {-16, 17}, {-34, 8}}));
  add_picture(bed.get(), "map/house/bed/bed.png", {-16, 8});
  return bed;
}

void Bed::_ready() {
  body_entered.connect(this, &Bed::_on_body_entered);
  body_exited.connect(this, &Bed::_on_body_exited);
  set_process_input(true);
}

void Bed::_on_body_entered(Node* body) {
  if (!houses::is_local_player_body(body)) return;
  player_in_area = true;
  // The body is a child of the Player, so the sleeper is its parent.
  sleeper_ = dynamic_cast<Player*>(body->get_parent());
}

void Bed::_on_body_exited(Node* body) {
  // sleeper_ stays set after leaving; player_in_area is what stops try_sleep. Leaving does not end
  // a sleep already running.
  if (houses::is_local_player_body(body)) player_in_area = false;
}

// Every "interact" press counts, also one the interface took.
void Bed::_input(InputEvent& event) {
  if (event.is_action_pressed("interact")) try_sleep();
}

bool Bed::try_sleep() {
  Player* p = sleeper_.get();
  // tired counts upward to rested: sleep raises it to 100, and at 40 or more the survivor is
  // refused. A sleeper freed since entering resolves to null and is refused as well.
  if (!player_in_area || sleep_active || !p || p->tired >= 40) return false;
  // Sleep also needs bleed and panic at 1 or below and pain at 50 or above.
  if (p->bleed > 1 || p->panic > 1 || p->pain < 50) return false;
  sleep(sleeper_).is_valid();
  return true;
}

Routine<> Bed::sleep(Ref<Player> who) {
  // However the sleep ends (the sleeper or this bed freed mid-wait drops
  // this routine), the bed is free again.
  struct Free {
    // A Ref and not a raw pointer, because the bed itself may be gone when the destructor runs.
    Ref<Bed> bed;
    ~Free() {
      if (Bed* b = bed.get()) b->sleep_active = false;
    }
  } free_again{Ref<Bed>(this)};
  sleep_active = true;
  if (Player* p = who.get()) co_await p->close_eyes();
  // Read after the eyes have closed, so that time brings no recovery.
  double last = get_tree()->get_time();
  for (;;) {
    // Looked up anew each round, since the survivor may be freed during the wait for the next
    // frame. Clearing sleep_active or the survivor's sleeping flag also ends the loop.
    Player* p = who.get();
    if (!p || !sleep_active || !p->sleeping || p->tired >= 100) break;
    double now = get_tree()->get_time();
    // Scaled by the time passed and not by frames, so the frame rate does not change how fast a
    // survivor recovers.
    float gain = float(recovery_rate * (now - last));
    last = now;
    p->tired = std::min(100.0f, p->tired + gain);
    p->stamina = std::min(120.0f, p->stamina + gain);
    co_await get_tree()->next_frame();
    // Above 98.5 the value jumps to 100, which ends the loop on its next check.
    if (Player* q = who.get(); q && q->tired > 98.5f) q->tired = 100;
  }
  Player* p = who.get();
  // A survivor whose sleeping flag was cleared elsewhere is already being woken or awake, so the
  // eyes are not opened again here.
  if (p && sleep_active && p->sleeping) co_await p->open_eyes();
}

// --- window ---

BreakWindow::BreakWindow(std::string name) : Area2D(std::move(name)) {
  // Any attack area may hit it; it is seen by nothing.
  set_collision_layer(0);
  // Every layer is watched, and _on_area_entered then keeps only areas in the "damage" group.
  set_collision_mask(~0u);
}

void BreakWindow::_bind_members(ClassInfo& info) {
  info.bind_field("broken", &BreakWindow::broken);
}

std::unique_ptr<BreakWindow> BreakWindow::build() {
  auto window = std::make_unique<BreakWindow>();
  // The hit area is slightly larger than the inner cut_self diamond: half sizes of 24 by 12
  // against 20 by 10.
  window->add_shape(cell_diamond(4));
  auto* cut = window->create_child<Area2D>("cut_self");
  cut->set_collision_layer(0);
  cut->set_collision_mask(layer_bit(1));
  cut->add_shape(cell_diamond(2));
  auto* smash = window->create_child<AudioStreamPlayer>("Bottlesmash");
  smash->set_stream(content().load_audio("audio/objects/Bottlesmash.wav"));
  return window;
}

void BreakWindow::_ready() {
  area_entered.connect(this, &BreakWindow::_on_area_entered);
  if (auto* cut = get_node<Area2D>("cut_self")) cut->body_exited.connect(this, &BreakWindow::_on_cut_self_body_exited);
  // The path expects frames_layer beside the window's parent. Without it the window stays
  // unbroken, because _on_area_entered returns on a null layer.
  frames_layer_ = get_node<TileMapLayer>("../../frames_layer");
  TileMapLayer* layer = frames_layer_.get();
  if (!layer) return;
  Node* tilemaps = layer->get_parent();
  // Both positions are taken under the same node, so their difference is the window's place inside
  // the layer, as local_to_map needs it.
  frames_cell_position =
      layer->local_to_map(houses::position_under(this, tilemaps) - houses::position_under(layer, tilemaps));
  // (0, 0, 0) names a real broken tile (atlas (0, 0) of the broken source);
  // only a frame tile that does not carry the value cannot break.
  if (const TileData* d = layer->get_cell_tile_data(frames_cell_position); d && d->has_custom_data("broken_window"))
    if (auto t = houses::read_int_triple(d->get_custom_data("broken_window"))) {
      broken_coords = *t;
      has_broken_tile_ = true;
    }
}

void BreakWindow::_on_area_entered(Area2D* area) {
  if (broken || !area || !area->is_in_group("damage")) return;
  TileMapLayer* layer = frames_layer_.get();
  if (!layer) return;
  if (!has_broken_tile_) {
    print_warning("Custom data 'broken_window' não foi definido no tile atual!");
    return;
  }
  // The triple's x and y pick the atlas tile and z goes in as the last argument.
  layer->set_cell(frames_cell_position, BROKEN_SOURCE, Vector2i(broken_coords.x, broken_coords.y), broken_coords.z);
  if (auto* smash = get_node<AudioStreamPlayer>("Bottlesmash")) smash->play();
  // Set once the tile has been swapped, so a hit that returned early leaves the window breakable,
  // while later hits on a broken one neither swap nor play again.
  broken = true;
}

void BreakWindow::_on_cut_self_body_exited(Node* body) {
  if (!houses::is_player_body(body)) return;
  // Acts on the survivor's own peer only, so exactly that survivor bleeds.
  if (auto* p = dynamic_cast<Player*>(body->get_parent())) p->increase_bleed(CUT_BLEED);
}

// --- clock ---

HouseClock::HouseClock(std::string name) : Area2D(std::move(name)) {
  // Survivors (1) and fires (11).
  set_collision_layer(0);
  set_collision_mask(layer_bit(1) | layer_bit(11));
}

void HouseClock::_bind_members(ClassInfo& info) {
  info.bind_signal("clock_area", &HouseClock::clock_area);
  info.bind_signal("clock_off_area", &HouseClock::clock_off_area);
}

std::unique_ptr<HouseClock> HouseClock::build() {
  auto clock = std::make_unique<HouseClock>();
  // The clock hangs on a wall: a survivor reads it from the room around it.
  clock->add_shape(cell_diamond(24));
  add_picture(clock.get(), "map/house/clock/clock.png");
  return clock;
}

void HouseClock::_ready() {
  add_to_group("clock_area");
  body_entered.connect(this, &HouseClock::_on_body_entered);
  body_exited.connect(this, &HouseClock::_on_body_exited);
  area_entered.connect(this, &HouseClock::_on_area_entered);
}

void HouseClock::_on_body_entered(Node* body) {
  if (houses::is_player_body(body)) clock_area.emit();
}

void HouseClock::_on_body_exited(Node* body) {
  if (houses::is_player_body(body)) clock_off_area.emit();
}

void HouseClock::_on_area_entered(Area2D* area) {
  // Fire destroys the clock. The check keeps a second fire arriving before the deletion from
  // queueing it again.
  if (area && area->is_in_group("fire") && !is_queued_for_deletion()) queue_free();
}

// --- alarm ---

HouseAlarm::HouseAlarm(std::string name) : Area2D(std::move(name)) {
  set_collision_layer(0);
  set_collision_mask(layer_bit(1));
}

void HouseAlarm::_bind_members(ClassInfo& info) {
  info.bind_field("alarm_chance", &HouseAlarm::alarm_chance);
  info.bind_field("has_triggered", &HouseAlarm::has_triggered);
  info.bind_signal("alarm_triggered", &HouseAlarm::alarm_triggered);
}

std::unique_ptr<HouseAlarm> HouseAlarm::build() {
  auto alarm = std::make_unique<HouseAlarm>();
  alarm->add_shape(cell_diamond(8));
  add_picture(alarm.get(), "map/house/alarm_house/alarm_house.png");
  alarm->create_child<AudioStreamPlayer2D>("alarm_sound")
      ->set_stream(content().load_audio("audio/objects/alarm_sound.wav"));
  return alarm;
}

void HouseAlarm::_ready() {
  // A number in the node's metadata overrides the default chance and is clamped, so 1.7 becomes 1;
  // any other kind of value leaves alarm_chance alone.
  Variant chance = get_meta("alarm_chance");
  if (chance.is(VariantType::FLOAT) || chance.is(VariantType::INT))
    alarm_chance = std::clamp(chance.as_float(0.0), 0.0, 1.0);
  body_entered.connect(this, &HouseAlarm::_on_body_entered);
  for (Node* n : get_tree()->get_nodes_in_group("enemies")) {
    if (!n->has_method("_on_alarm_triggered")) continue;
    // The connection holds a Ref, so an enemy freed before the alarm sounds is skipped instead of
    // called.
    Ref<Node> ref(n);
    alarm_triggered.connect(n, [ref](Vector2 where) {
      if (Node* e = ref.get()) e->call("_on_alarm_triggered", {Variant(where)});
    });
    // Remembered so that _on_body_entered does not call the same enemy a second time after the
    // signal.
    told_by_signal_.insert(n->get_instance_id());
  }
}

void HouseAlarm::_on_body_entered(Node* body) {
  if (has_triggered || !houses::is_player_body(body)) return;
  // Each entry rolls anew until the alarm goes off: with a chance of 0.3, a draw of 0.45 stays
  // silent and one of 0.2 sets it off.
  if (get_tree()->rng().randf() > alarm_chance) return;
  // Set before the siren and the calls to enemies, so another entry during them cannot start the
  // alarm twice.
  has_triggered = true;
  if (auto* siren = get_node<AudioStreamPlayer2D>("alarm_sound")) siren->play();
  const Vector2 where = get_global_position();
  alarm_triggered.emit(where);
  // Zombies mostly spawn after the house was built: those that came since
  // hear the siren too, once each.
  for (Node* n : get_tree()->get_nodes_in_group("enemies"))
    if (!told_by_signal_.count(n->get_instance_id()) && n->has_method("_on_alarm_triggered"))
      n->call("_on_alarm_triggered", {Variant(where)});
}

// --- fly ---

Fly::Fly(std::string name) : AnimatedSprite2D(std::move(name)) {}

std::unique_ptr<Fly> Fly::build() {
  auto fly = std::make_unique<Fly>();
  // If the frames cannot be loaded, the fly is still built, just without a picture.
  if (auto frames = content().load_sprite_frames("map/details/fly/sprites/fly.sprites.json"))
    fly->set_sprite_frames(frames);
  // Negative y is up, so the fly is drawn 28 units above its node's position.
  fly->set_offset({0, -28});
  return fly;
}

void Fly::_ready() { play("default"); }

}  // namespace game
