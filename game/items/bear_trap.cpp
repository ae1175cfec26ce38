/*
 * Runs a trap from waiting to armed, sprung and picked up. _ready registers it and starts a wait,
 * after which it arms as soon as nothing tracked overlaps it. The peer owning a victim's body then
 * asks the TrapRoad to spring it and hurts the victim only if granted; apply_activated_state marks
 * the trap sprung and later opens it for pickup. Road requests name the trap by its cell, and with
 * no road the trap acts on this peer alone.
 */
#include "game/items/bear_trap.h"

#include <algorithm>

#include "engine/audio/audio_stream_player_2d.h"
#include "engine/canvas/sprite_2d.h"
#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/random.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/io/image.h"
#include "engine/io/texture.h"
#include "engine/physics/area_2d.h"
#include "engine/physics/circle_shape_2d.h"
#include "engine/tiles/tile_map_layer.h"
#include "game/core/game_mode.h"
#include "game/core/trap_road.h"
#include "game/player/player.h"
#include "game/player/player_body.h"

namespace game {
using namespace engine;

BearTrap::BearTrap() : Node2D("bear_trap") {}

void BearTrap::_bind_members(ClassInfo& info) {
  info.bind_field("cell", &BearTrap::cell);
  info.bind_field("activated", &BearTrap::activated);
  info.bind_field("is_functional", &BearTrap::is_functional);
  info.bind_field("safe_time_elapsed", &BearTrap::safe_time_elapsed);
  info.bind_field("can_pickup", &BearTrap::can_pickup);
  info.bind_method("apply_activated_state", &BearTrap::apply_activated_state);
  // Sounds only; nothing sends them (every peer plays its own), and only the
  // host's word would count.
  info.bind_rpc("play_bear_trap_on", &BearTrap::play_bear_trap_on, {RpcCaller::HOST, true, RpcTransfer::RELIABLE});
  info.bind_rpc("play_bear_trap_actived", &BearTrap::play_bear_trap_actived,
                {RpcCaller::HOST, true, RpcTransfer::RELIABLE});
}

std::unique_ptr<BearTrap> BearTrap::build() {
  auto trap = std::make_unique<BearTrap>();
  // Flat on the ground: over the floors (whose layers draw below 0), under
  // everyone standing on it.
  trap->set_z_index(-1);
  // Traps on layers 4 and 12, watching survivors (1) and zombies (2); its
  // reach covers the cell it stands on.
  auto* area = trap->create_child<Area2D>("area");
  area->set_collision_layer(layer_bit(4) | layer_bit(12));
  area->set_collision_mask(layer_bit(1) | layer_bit(2));
  area->add_shape(std::make_shared<CircleShape2D>(12.0f));
  // Connecting through the raw pointer holds after the return, since moving the unique_ptr does
  // not move the trap.
  area->body_entered.connect(trap.get(), &BearTrap::_on_area_2d_body_entered);
  area->body_exited.connect(trap.get(), &BearTrap::_on_area_2d_body_exited);
  trap->create_child<Sprite2D>("trap_open")->set_texture(
      content().load_known_texture("map/placemente/bear_trap/trap_open.png"));
  auto* closed = trap->create_child<Sprite2D>("trap_closed");
  closed->set_texture(content().load_known_texture("map/placemente/bear_trap/trap_closed.png"));
  closed->set_visible(false);
  for (const char* name : {"bear_trap_on", "bear_trap_actived"})
    trap->create_child<AudioStreamPlayer2D>(name)->set_stream(
        content().load_audio(std::string("audio/objects/") + name + ".wav"));
  return trap;
}

// Without a GameMode node this answers false, so the sounds still play.
bool BearTrap::is_server() const {
  auto* mode = get_tree()->get_root()->get_node<GameMode>("GameMode");
  return mode && mode->is_server;
}

TrapRoad* BearTrap::road() const { return dynamic_cast<TrapRoad*>(get_tree()->get_first_node_in_group("World")); }

void BearTrap::_ready() {
  add_to_group("bear_trap");
  if (auto* layer = dynamic_cast<TileMapLayer*>(get_parent())) {
    // The cell is worked out before registering below, because spring and pickup requests use it
    // to say which trap is meant.
    cell = layer->local_to_map(get_position());
  } else {
    print_warning("[BearTrap] {}: o pai não é uma camada de tiles; célula (0, 0)", get_name());
  }
  if (auto* open = get_node<Sprite2D>("trap_open")) open->set_visible(true);
  if (auto* closed = get_node<Sprite2D>("trap_closed")) closed->set_visible(false);
  if (TrapRoad* r = road()) {
    r->register_bear_trap(this);
  } else {
    print_warning("[BearTrap] World não encontrada: armadilha em {} sem registro para sincronização",
                  cell.to_string());
  }
  // The clank is this peer's own; a trap that arrives sprung makes none.
  if (!activated) play_bear_trap_on();
  run_safe_time().is_valid();
}

Routine<> BearTrap::run_safe_time() {
  is_functional = false;
  safe_time_elapsed = false;
  co_await get_tree()->wait(SAFE_TIME);
  safe_time_elapsed = true;
  // Bodies freed or about to be freed during the wait are dropped, or they would keep the trap
  // from arming.
  std::erase_if(players_overlapping, [](const Ref<Node>& n) { return !n.get() || n.get()->is_queued_for_deletion(); });
  // A trap sprung during the wait must not become functional again.
  if (activated) co_return;
  // If someone still stands here, the exit handler arms the trap when the last one leaves.
  if (players_overlapping.empty()) {
    arm("Armadilha armada e funcional!");
  } else {
    print("Armadilha aguardando jogador sair da área para ficar funcional.");
  }
}

void BearTrap::arm(const char* line) {
  is_functional = true;
  print("{}", line);
}

// A survivor is recognised by its character body having a Player as parent, so the body and the
// Player are two nodes; hurt goes through the parent again. Zombies are known by their group, and
// anything else is ignored.
BearTrap::Victim BearTrap::victim_kind(const Node* body) {
  if (!body) return Victim::NONE;
  if (dynamic_cast<const CharacterBody2D*>(body) && dynamic_cast<const Player*>(body->get_parent()))
    return Victim::PLAYER;
  if (body->is_in_group("zombie_ai")) return Victim::ZOMBIE;
  return Victim::NONE;
}

bool BearTrap::is_dead(const Node* zombie) { return zombie && zombie->get("is_dead").as_bool(false); }

void BearTrap::_on_area_2d_body_entered(Node* body) {
  Victim kind = victim_kind(body);
  if (kind == Victim::NONE || (kind == Victim::ZOMBIE && is_dead(body))) return;
  if (!activated) {
    // A body reported twice is listed once. Entering before the trap is armed only records the
    // body, and arming needs an empty list, so no tracked body is inside at the moment it goes
    // live.
    auto same = [body](const Ref<Node>& n) { return n.get() == body; };
    if (std::none_of(players_overlapping.begin(), players_overlapping.end(), same))
      players_overlapping.push_back(body);
    // Only the victim's owner springs it.
    if (is_functional && body->is_multiplayer_authority()) trigger_trap(body, kind);
    return;
  }
  // Once sprung, the trap only notes this peer's own survivor, as the one who may pick it up.
  if (kind == Victim::PLAYER && body->is_multiplayer_authority()) player_in_area = dynamic_cast<PlayerBody*>(body);
}

void BearTrap::_on_area_2d_body_exited(Node* body) {
  if (victim_kind(body) == Victim::NONE) return;
  std::erase_if(players_overlapping, [body](const Ref<Node>& n) { return !n.get() || n.get() == body; });
  if (player_in_area.get() == body) player_in_area.reset();
  // Before the wait is over run_safe_time decides instead. With two bodies inside after it, the
  // first to leave changes nothing and the second arms the trap.
  if (!activated && safe_time_elapsed && !is_functional && players_overlapping.empty())
    arm("Armadilha ficou funcional após jogador/zumbi sair da área!");
}

void BearTrap::trigger_trap(Node* body, Victim kind) {
  // spring_requested_ blocks a second request while the first is unanswered, for instance when
  // another victim steps in.
  if (activated || !is_functional || spring_requested_) return;
  TrapRoad* r = road();
  if (!r) {
    // Without a match root the victim is still hurt here, and only here.
    print_warning("[BearTrap] trigger_trap: World não encontrada, som não será reproduzido.");
    apply_activated_state();
    hurt(body, kind);
    print_warning("[BearTrap] trigger_trap: World não encontrada, estado não propagado.");
    return;
  }
  // Raised before the call, so an answer that arrives before spring_bear_trap returns can clear
  // it; raised afterwards it would stay set and block the trap.
  spring_requested_ = true;
  Ref<BearTrap> self(this);
  Ref<Node> victim(body);
  // Trap and victim may both be gone when the answer comes, so each is held by Ref and checked. A
  // refusal hurts no one and only lets a later entry ask again.
  bool sent = r->spring_bear_trap(cell, [self, victim, kind](bool granted) {
    BearTrap* trap = self.get();
    if (!trap) return;
    trap->spring_requested_ = false;
    if (granted) trap->hurt(victim.get(), kind);
  });
  // With nothing sent, no answer is awaited, so the request is reopened here.
  if (!sent) spring_requested_ = false;
}

void BearTrap::hurt(Node* body, Victim kind) {
  if (!body || body->is_queued_for_deletion()) return;
  if (kind == Victim::PLAYER) {
    auto* player = dynamic_cast<Player*>(body->get_parent());
    if (!player) return;
    // The survivor's own calls, where it offers them.
    if (player->has_method("take_damage"))
      player->call("take_damage", {Variant(DAMAGE), Variant(int64_t(-1)), Variant(false)});
    if (player->has_method("increase_bleed")) player->call("increase_bleed", {Variant(BLEED)});
    print("Armadilha disparada! Dano de 20 e sangramento aplicado ao {}", player->get_name());
    if (player->has_method("force_faint")) player->call("force_faint");
    // The victim is already inside and need not enter again, so it is noted here; otherwise it
    // would have to step out and back in before it could pick up the trap.
    player_in_area = dynamic_cast<PlayerBody*>(body);
    return;
  }
  // The zombie may have died of something else while the request was pending.
  if (is_dead(body)) return;
  // The call that takes a direction is preferred; a zombie without it gets the plain one.
  if (body->has_method("rpc_die_with_dir")) {
    body->rpc("rpc_die_with_dir", Vector2(0, 1), false);
  } else if (body->has_method("rpc_die")) {
    body->rpc("rpc_die");
  }
  print("Armadilha disparada! Zumbi morto: {}", body->get_name());
}

void BearTrap::apply_activated_state() {
  // Repeated calls change nothing and start no second pickup delay.
  if (activated) return;
  activated = true;
  is_functional = false;
  can_pickup = false;
  if (auto* open = get_node<Sprite2D>("trap_open")) open->set_visible(false);
  if (auto* closed = get_node<Sprite2D>("trap_closed")) closed->set_visible(true);
  // The delay needs the scene tree's timer, so it starts only for a trap inside the tree.
  if (is_inside_tree()) allow_pickup_later().is_valid();
}

Routine<> BearTrap::allow_pickup_later() {
  co_await get_tree()->wait(PICKUP_DELAY_AFTER_ACTIVATION);
  can_pickup = true;
}

void BearTrap::play_bear_trap_on() {
  if (is_server()) return;
  print_debug("[BearTrap] armando em {} no peer {}", cell.to_string(), get_multiplayer()->get_unique_id());
  if (auto* a = get_node<AudioStreamPlayer2D>("bear_trap_on")) a->play();
}

void BearTrap::play_bear_trap_actived() {
  if (is_server()) return;
  print_debug("[BearTrap] disparo em {} no peer {}", cell.to_string(), get_multiplayer()->get_unique_id());
  if (auto* a = get_node<AudioStreamPlayer2D>("bear_trap_actived")) a->play();
}

void BearTrap::_unhandled_input(InputEvent& event) {
  // The press goes on to whatever else listens.
  if (event.is_action_pressed("interact")) try_pickup();
}

// Needs a sprung trap past its delay and this peer's own survivor standing in it. True means the
// item was added here or the road took the request; after false the trap stays where it is.
bool BearTrap::try_pickup() {
  PlayerBody* body = player_in_area.get();
  if (!activated || !can_pickup || !body || !body->is_multiplayer_authority()) return false;
  // No free slot (or a survivor fainted, asleep or dead): nothing happens.
  if (!body->can_add_item(BEAR_TRAP_TEXTURE_PATH)) return false;
  // Closed before asking, so a second press meanwhile cannot take the trap twice; each failure
  // below opens it again.
  can_pickup = false;
  TrapRoad* r = road();
  if (!r) {
    print_warning("[BearTrap] World não encontrada: armadilha removida só neste peer");
    PickupRecord p;
    p.texture = content().load_known_texture(BEAR_TRAP_TEXTURE_PATH);
    // When the texture cannot be loaded, a 1x1 image carrying the same path stands in, so the
    // record still names its item.
    if (!p.texture) p.texture = Texture::from_image(Image::create(1, 1), BEAR_TRAP_TEXTURE_PATH);
    RandomNumberGenerator rng;
    rng.randomize();
    p.item_id = int(rng.randi_range(0, 999999));
    // The trap is freed only after the inventory has taken the item, so a refusal loses nothing.
    if (!body->add_item_inventory(p)) {
      can_pickup = true;
      return false;
    }
    queue_free();
    return true;
  }
  // On success nothing is added or freed here; both are left to the road.
  if (!r->pick_up_bear_trap(cell)) {
    can_pickup = true;
    return false;
  }
  return true;
}

}  // namespace game
