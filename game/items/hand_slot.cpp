/*
 * Turns the "action" press into a punch, a weapon charge or a timed use of the held item, and
 * signals when a hammer or shotgun enters or leaves the hand. press_action chooses between the
 * Player's attack methods and start_consuming. A timed use is driven by a tween that fills the bar
 * and ends in complete_consuming, while one timer mirrors the progress to the peers and another
 * cancels the use if the item changes. Completion and cancellation of a running use both end in
 * reset_use, which clears the state they share.
 */
#include "game/items/hand_slot.h"

#include "engine/audio/audio_stream_player.h"
#include "engine/canvas/silhouette.h"
#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "engine/input/input.h"
#include "engine/io/content.h"
#include "engine/io/texture.h"
#include "engine/ui/progress_bar.h"
#include "engine/ui/text_label.h"
#include "engine/ui/texture_rect.h"
#include "game/items/item_catalogue.h"
#include "game/player/player.h"

namespace game {
using namespace engine;

void HandSlot::_bind_members(ClassInfo& info) {
  info.bind_method("start_consuming", &HandSlot::start_consuming);
  info.bind_method("cancel_consuming", &HandSlot::cancel_consuming);
  info.bind_method("consume_shotgun_ammo", &HandSlot::consume_shotgun_ammo);
  info.bind_method("spawn_green_shell", &HandSlot::spawn_green_shell);
  info.bind_method("pump_shotgun", &HandSlot::pump_shotgun);
  info.bind_method("_on_attack_timer_timeout", &HandSlot::_on_attack_timer_timeout);
  info.bind_rpc("_rpc_place_bear_trap", &HandSlot::_rpc_place_bear_trap,
                {RpcCaller::ANY_PEER, false, RpcTransfer::RELIABLE});
  info.bind_field("is_consuming", &HandSlot::is_consuming);
  info.bind_field("consume_item_path", &HandSlot::consume_item_path);
  info.bind_field("spent_shell_available", &HandSlot::spent_shell_available);
  info.bind_field("can_attack", &HandSlot::can_attack);
  info.bind_signal<HandSlot, Signal<>>("on_hammer_hand", &HandSlot::on_hammer_hand);
  info.bind_signal<HandSlot, Signal<>>("off_hammer_hand", &HandSlot::off_hammer_hand);
  info.bind_signal<HandSlot, Signal<>>("on_shotgun_hand", &HandSlot::on_shotgun_hand);
  info.bind_signal<HandSlot, Signal<>>("off_shotgun_hand", &HandSlot::off_shotgun_hand);
}

HandSlot::HandSlot(std::string name, SlotType type) : InventorySlot(std::move(name), type) {}
HandSlot::~HandSlot() = default;

bool HandSlot::is_weapon_item(const std::string& path) const {
  return ItemCatalogue::get().is_weapon_item(path);
}
Dictionary HandSlot::get_weapon_effects(const std::string& path) const {
  return ItemCatalogue::get().get_weapon_effects(path);
}

// The call goes out through the Player, not this slot, because the survivor's remote copies lose
// their interface. Without a Player or a network peer it does nothing, so callers need no check.
template <class... A>
void HandSlot::mirror(const char* method, A&&... args) {
  Player* p = get_player();
  if (p && get_multiplayer()->has_multiplayer_peer()) p->rpc(method, std::forward<A>(args)...);
}

// Null without a Player or without a sound of that name, so callers test the result.
AudioStreamPlayer* HandSlot::sound(const char* name) const {
  Player* p = get_player();
  return p ? p->get_node<AudioStreamPlayer>(std::string("sounds/") + name) : nullptr;
}

// --- start-up and the per-frame step ---

void HandSlot::_ready() {
  // A remote survivor's copy loses its interface this frame.
  if (!is_multiplayer_authority()) return;
  if (get_player()) {
    find_progress_bar();
  } else {
    print_error("Player não encontrado na cena atual!");
  }
  current_item_id = has_item() ? get_item_id() : -1;
  if (current_item_id == 0 && !has_item()) current_item_id = -1;
  // With the cached path set here, _process sees no change for an item already in the hand, so
  // refresh_weapon_kind has to be called directly.
  cached_path_ = item_path_;
  refresh_weapon_kind();
  update_frame();
  // The second hand only holds an item.
  set_process(slot_type != SlotType::Hand2);
  set_process_unhandled_input(slot_type == SlotType::Hand);
}

void HandSlot::_exit_tree() {
  // The tween's callback uses this slot and must not fire after the slot has left the tree.
  if (consume_tween_) consume_tween_->kill();
  InventorySlot::_exit_tree();
}

// The first bar found on the Player wins; otherwise a plain one is added to the Player. Either way
// it ends up hidden and at 0. start_consuming calls this again while there is no bar.
void HandSlot::find_progress_bar() {
  Player* p = get_player();
  if (!p) return;
  for (const char* path :
       {"body/progress_bar/box/bar", "body/progress_bar/bar", "progress_bar/box/bar", "progress_bar/bar"})
    if (auto* r = p->get_node<Range>(path)) {
      bar_ = r;
      break;
    }
  if (!bar_) {
    auto* fallback = p->create_child<ProgressBar>("FallbackProgressBar");
    fallback->set_min(0);
    // The tween in start_consuming fills to 100, so the range has to reach that.
    fallback->set_max(100);
    fallback->set_size(Vector2(100, 20));
    fallback->set_position(Vector2(50, -50));
    bar_ = fallback;
  }
  bar_->set_visible(false);
  bar_->set_value(0);
}

void HandSlot::_process(double) {
  // A change is noticed by the path alone; a new amount of the same item does not run this.
  if (item_path_ != cached_path_) {
    cached_path_ = item_path_;
    current_item_id = has_item() ? get_item_id() : -1;
    refresh_weapon_kind();
  }
  Player* p = get_player();
  Input* in = Input::of(get_tree());
  if (p && in && in->is_action_just_released("action")) {
    // The method is chosen by what is equipped at the release, not by what began the charge.
    const char* release = p->is_shotgun_equipped ? "release_charge_shotgun" : "release_charge";
    if (p->has_method(release)) p->call(release);
  }
}

// The was_ flags remember what was last announced, so repeated calls with the same item emit
// nothing. The off signals come before the on signals: swapping a hammer for a shotgun emits
// off_hammer_hand, then on_shotgun_hand.
void HandSlot::refresh_weapon_kind() {
  const ItemCatalogue& cat = ItemCatalogue::get();
  bool hammer = cat.get_weapon_type(item_path_) == "Hammer";
  bool shotgun = cat.is_shotgun(item_path_);
  if (was_hammer && !hammer) {
    was_hammer = false;
    off_hammer_hand.emit();
  }
  if (was_shotgun && !shotgun) {
    was_shotgun = false;
    off_shotgun_hand.emit();
  }
  if (!was_hammer && hammer) {
    was_hammer = true;
    on_hammer_hand.emit();
  }
  if (!was_shotgun && shotgun) {
    was_shotgun = true;
    on_shotgun_hand.emit();
  }
  update_ammo_display();
}

void HandSlot::set_empty_slot() {
  show_item("", item_color);
  amount_ = 0;
  if (TextureRect* s = sprite()) {
    s->set_texture(nullptr);
    // The id lives on the picture node. Left there, press_action could take it for the id of the
    // next item.
    s->remove_meta("item_id");
  }
  if (TextLabel* l = amount_label()) {
    l->set_text("");
    l->hide();
  }
  if (auto* id = get_node<TextLabel>("ID")) id->set_text("");
  current_item_id = -1;
  // With an empty cached path, _process sees no change when the item path is empty too, so the off
  // signals must be emitted below.
  cached_path_.clear();
  // A charge begun with the item must not go on once the hand is empty.
  if (slot_type == SlotType::Hand)
    if (Player* p = get_player(); p && p->has_method("cancel_charge")) p->call("cancel_charge");
  if (was_hammer) {
    // The flag drops before the signal, so a listener that leads back into refresh_weapon_kind
    // does not cause a second one.
    was_hammer = false;
    off_hammer_hand.emit();
  }
  if (was_shotgun) {
    was_shotgun = false;
    off_shotgun_hand.emit();
  }
  current_ammo = 0;
  update_ammo_display();
  update_frame();
}

// --- the press of "action" ---

void HandSlot::_unhandled_input(InputEvent& event) {
  // The touch button's action event and the keys bound to "action" alike.
  if (slot_type == SlotType::Hand && event.is_action_pressed("action")) press_action();
}

// One loot manager that is opening is enough to block both a press and the start of a use.
bool HandSlot::loot_is_opening() const {
  for (Node* loot : get_tree()->get_nodes_in_group("loot_manager"))
    if (loot->get("_is_opening").as_bool(false)) return true;
  return false;
}

// The order of the tests matters. A press during a use cancels it before the item is looked at, an
// empty hand punches, and a trap, medicine or food is dealt with before the weapon branch.
void HandSlot::press_action() {
  if (slot_type != SlotType::Hand || loot_is_opening() || is_locked()) return;
  Player* p = get_player();
  if (p && (p->sleeping || p->is_fainted || p->is_dead)) return;
  if (is_consuming) {
    cancel_consuming();
    return;
  }
  if (!has_item()) {
    unarmed_attack();
    return;
  }
  const ItemCatalogue& cat = ItemCatalogue::get();
  if (cat.is_trap_item(item_path_)) {
    start_consuming(item_path_);
    return;
  }
  Dictionary effects = cat.get_consumable_effects(item_path_);
  // A negative restore_bleed lowers bleeding. Medicine with -30 is refused at bleed 0 and goes on
  // at bleed 10; medicine without a negative value is not held back here.
  if (cat.is_medical_item(item_path_) && effects.get("restore_bleed").as_float(0) < 0 && p && p->bleed <= 0) {
    print("Você não está sangrando, não precisa usar isso.");
    return;
  }
  if (cat.is_consumable_item(item_path_)) {
    start_consuming(item_path_);
    return;
  }
  if (!cat.is_weapon_item(item_path_)) return;  // clothes and shells do nothing here
  int64_t id = current_item_id;
  if (id == -1) id = has_item() && sprite()->has_meta("item_id") ? get_item_id() : -1;
  if (id == -1) {
    // A weapon without an id gets one from the clock plus a random number. It is kept in
    // current_item_id, so later presses reuse it.
    id = int64_t(get_tree()->get_ticks_usec()) + int64_t(get_tree()->rng().randi());
    current_item_id = id;
    show_id(id);
  }
  handle_weapon_attack(id);
}

void HandSlot::unarmed_attack() {
  Player* p = get_player();
  if (!p || !can_attack || p->is_hammer_equipped || p->is_shotgun_equipped) return;
  // The punch comes with the survivor's attacks; until it offers them there is nothing to start.
  if (!p->has_method("start_charge")) return;
  p->call("start_charge");
  // The cooldown begins only after the Player was really called; a press turned away above costs
  // nothing.
  can_attack = false;
  if (auto* t = get_node<Timer>("../attack_timer")) t->start();
}

void HandSlot::handle_weapon_attack(int64_t) {
  Player* p = get_player();
  if (!p || !has_item() || !can_attack) return;
  const std::string& type = ItemCatalogue::get().get_weapon_type(item_path_);
  // The axe has no attack of its own: its press does nothing and starts no cooldown.
  const char* call = type == "Hammer" ? "start_charge" : type == "Shotgun" ? "start_charge_shotgun" : nullptr;
  if (!call || !p->has_method(call)) return;
  p->call(call);
  can_attack = false;
  if (auto* t = get_node<Timer>("../attack_timer")) t->start();
}

// --- timed use ---

bool HandSlot::has_consume_tween() const { return consume_tween_ && consume_tween_->is_running(); }

// The path is taken by value: callers pass item_path_, which may change during the use, and the
// tween's callback needs the path as it was at the start.
void HandSlot::start_consuming(std::string path) {
  if (loot_is_opening()) return;
  if (!bar_) find_progress_bar();
  Range* bar = bar_.get();
  if (!bar) return;
  // A use still running is cancelled in full first, so the peers hear of its end before the new
  // start.
  if (is_consuming || has_consume_tween()) reset_use(true);
  if (consume_tween_) consume_tween_->kill();
  // The tween starts from the bar's current value, and a completed use leaves the bar full, since
  // reset_use sets it to 0 only on a cancel.
  bar->set_value(0);
  bar->set_visible(false);
  const ItemCatalogue& cat = ItemCatalogue::get();
  is_consuming = true;
  consume_item_path = path;
  Player* p = get_player();
  if (p) p->is_consuming = true;
  // The item's picture fills over its black silhouette.
  if (auto* tb = dynamic_cast<TextureProgressBar*>(bar)) {
    std::shared_ptr<const Texture> picture = sprite() ? sprite()->get_texture() : nullptr;
    tb->texture_under = picture ? make_silhouette(*picture, Color(0, 0, 0, 1)) : nullptr;
    tb->texture_progress = picture;
    tb->texture_over.reset();
    if (picture) Player::place_use_bar(tb, picture->get_size());
  }
  bar->set_visible(true);
  if (p) p->set_progress_box_size(true);
  mirror("rpc_sync_vbox_size", true);
  Dictionary effects = cat.get_consumable_effects(path);
  // Medicine makes no sound, whether it is known by its kind or by a medicated effect; traps are
  // left out in the test below.
  bool silent = cat.is_medical_item(path) || effects.get("restore_medicated").as_float(0) > 0 ||
                effects.get("restore_immunity_medicated").as_float(0) > 0;
  if (!silent && !cat.is_trap_item(path)) {
    bool drink = cat.is_drink_item(path);
    if (AudioStreamPlayer* s = sound(drink ? "Drinking" : "Eat"); s && s->get_stream()) {
      double length = s->get_stream()->get_length();
      // The clip may be shorter than the use, so it loops until reset_use fades it out.
      s->get_stream()->set_loop(true);
      s->stop();
      // Starting within the first 80% keeps the start away from the clip's end: a 5 s clip begins
      // somewhere from 0 to 4 s. The peers get a draw of their own, so their offset differs.
      s->play(get_tree()->rng().randf_range(0.0, 0.8 * length));
      mirror(drink ? "rpc_play_drinking_sound" : "rpc_play_eat_sound",
             get_tree()->rng().randf_range(0.0, 0.8 * length));
    }
  }
  consume_tween_ = create_tween();
  // The bar's value is also the clock of the use: the callback follows once it has reached 100
  // after consume_time.
  consume_tween_->tween_property(bar, "value", 100.0, consume_time);
  consume_tween_->tween_callback([this, path] { complete_consuming(path); });
  mirror("rpc_sync_consume_start", path, consume_time);
  // A progress timer left from before is kept, while the check timer below is replaced at each
  // start.
  if (!progress_timer_) {
    auto* t = create_child<Timer>(0.1, false, false);
    t->set_name("ProgressSyncTimer");
    t->timeout.connect(this, &HandSlot::sync_progress);
    t->start();
    progress_timer_ = t;
  }
  if (Timer* old = check_timer_.get()) old->queue_free();
  auto* check = create_child<Timer>(0.1, false, false);
  check->set_name("ConsumeCheckTimer");
  check->timeout.connect(this, &HandSlot::check_consuming);
  check->start();
  check_timer_ = check;
}

// Runs every 0.1 s, so a 3 s use sends about 30 updates. It removes its own timer when the use is
// over or the bar is gone.
void HandSlot::sync_progress() {
  Range* bar = bar_.get();
  if (!is_consuming || !bar) {
    if (Timer* t = progress_timer_.get()) t->queue_free();
    progress_timer_.reset();
    return;
  }
  mirror("rpc_sync_consume_progress", bar->get_value());
}

// Cancels when the hand was emptied, holds another path than the one being used, or the survivor
// fell asleep.
void HandSlot::check_consuming() {
  if (!is_consuming) return;
  Player* p = get_player();
  if (!has_item() || item_path_ != consume_item_path || (p && p->sleeping)) cancel_consuming();
}

void HandSlot::fade_out_sounds() {
  for (const char* name : {"Eat", "Drinking"}) {
    AudioStreamPlayer* s = sound(name);
    if (!s || !s->is_playing()) continue;
    // The fade outlasts this call, so its callback holds a Ref and checks that the player still
    // exists.
    Ref<AudioStreamPlayer> alive(s);
    auto fade = s->create_tween();
    fade->tween_property(s, "volume_db", -60.0, 0.3);
    fade->tween_callback([alive] {
      if (AudioStreamPlayer* a = alive.get()) {
        a->stop();
        // The volume goes back to 0 dB after the stop, or the next use would play at -60 dB.
        a->set_volume_db(0);
      }
    });
  }
}

// Ends a use for this peer and the others. The flag picks the message the peers get, and only a
// cancel kills the tween and empties the bar.
void HandSlot::reset_use(bool cancelled) {
  if (cancelled) {
    mirror("rpc_sync_consume_cancel");
  } else {
    mirror("rpc_sync_consume_complete");
  }
  mirror("rpc_sync_vbox_size", false);
  mirror("rpc_stop_eat_sound");
  mirror("rpc_stop_drinking_sound");
  if (Timer* t = progress_timer_.get()) t->queue_free();
  progress_timer_.reset();
  // On completion this runs inside the tween's own last callback, so there is nothing left to
  // kill.
  if (cancelled && consume_tween_) consume_tween_->kill();
  Player* p = get_player();
  if (p) p->set_progress_box_size(false);
  if (Range* bar = bar_.get()) {
    bar->set_visible(false);
    if (cancelled) bar->set_value(0);
    if (auto* tb = dynamic_cast<TextureProgressBar*>(bar)) {
      tb->texture_under.reset();
      tb->texture_progress.reset();
    }
  }
  fade_out_sounds();
  is_consuming = false;
  consume_item_path.clear();
  if (p) p->is_consuming = false;
  if (Timer* t = check_timer_.get()) t->queue_free();
  check_timer_.reset();
}

// With no use running it only hides and empties the bar, and the peers are told nothing.
void HandSlot::cancel_consuming() {
  if (!is_consuming && !has_consume_tween()) {
    if (Range* bar = bar_.get()) {
      bar->set_visible(false);
      bar->set_value(0);
    }
    return;
  }
  reset_use(true);
  // Nothing of the item is used up.
}

void HandSlot::complete_consuming(const std::string& path) {
  // The check timer looks only every 0.1 s, so a swap just before the end can get this far. The
  // item must still be the one the use began with, or nothing is spent.
  if (!has_item() || item_path_ != consume_item_path || path != consume_item_path) {
    cancel_consuming();
    return;
  }
  const ItemCatalogue& cat = ItemCatalogue::get();
  std::string used = consume_item_path;
  if (cat.is_trap_item(used)) {
    place_bear_trap(used);
  } else {
    consume_item();
  }
  reset_use(false);
}

// The effects are read before spend_one, which may empty the slot. An effect the item does not
// list counts as 0.
void HandSlot::consume_item() {
  Dictionary e = ItemCatalogue::get().get_consumable_effects(item_path_);
  if (Player* p = get_player()) {
    p->restore_player_hunger(float(e.get("restore_hunger").as_float(0)));
    p->restore_player_thirst(float(e.get("restore_thirst").as_float(0)));
    p->restore_player_bleed(float(e.get("restore_bleed").as_float(0)));
    double medicated = e.get("restore_medicated").as_float(0);
    if (medicated > 0) p->restore_player_medicated(float(medicated));
    double immunity = e.get("restore_immunity_medicated").as_float(0);
    // Unlike the other conditional effects, which need a value above 0, immunity may also be
    // negative.
    if (immunity != 0) {
      if (p->is_owner()) {
        p->restore_player_immunity_medicated(float(immunity));
      } else {
        // Immunity, like sickness below, is changed by the survivor's owner; any other peer sends
        // the value there.
        p->rpc_id(p->get_multiplayer_authority(), "rpc_restore_immunity_medicated", immunity);
      }
    }
    double drunk = e.get("restore_pre_drunk").as_float(0);
    if (drunk > 0) p->restore_player_pre_drunk(float(drunk));
    double sick = e.get("restore_pre_sick").as_float(0);
    if (sick > 0) {
      if (p->is_owner()) {
        p->restore_player_pre_sick(float(sick));
      } else {
        p->rpc_id(p->get_multiplayer_authority(), "rpc_restore_pre_sick", sick);
      }
    }
  }
  spend_one();
}

void HandSlot::spend_one() {
  // The last unit empties the slot: 3 becomes 2, while 1 or less clears the hand and its weapon
  // signals.
  if (amount_ - 1 <= 0) {
    set_empty_slot();
  } else {
    set_amount(amount_ - 1);
  }
}

}  // namespace game
