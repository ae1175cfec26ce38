/*
 * Cooks one item through raw, baked and burnt, with the stage read from the item's texture path.
 * Synced data reaches _update_cooking_from_current_texture(), which sets cooking_state, and
 * _retomar_cozimento() then starts the clock for that stage. A clock that runs out publishes the
 * next path, and a burnt item is cleared after a further wait. Clocks run only where is_authority
 * is true; other peers derive the stage from what they receive. The signals tell the listening
 * stove button to choose its sound again.
 */
#include "game/loot/stove_slot.h"

#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/io/content.h"
#include "engine/ui/texture_rect.h"
#include "game/core/game_mode.h"
#include "game/lobby/lobby_system.h"

namespace game {
using namespace engine;

namespace {
bool dedicated_server(const Node* n) {
  auto* mode = n->get_tree()->get_root()->get_node<GameMode>("GameMode");
  return mode && mode->is_server;
}
}  // namespace

void StoveSlot::_bind_members(ClassInfo& info) {
  info.bind_method("set_stove_active", &StoveSlot::set_stove_active);
  info.bind_method("is_cookable", &StoveSlot::is_cookable);
  info.bind_field("stove_active", &StoveSlot::stove_active);
  info.bind_field("is_authority", &StoveSlot::is_authority);
  info.bind_field("baked_time_remaining", &StoveSlot::baked_time_remaining);
  info.bind_field("burnt_time_remaining", &StoveSlot::burnt_time_remaining);
  info.bind_signal("cooking_timer_started", &StoveSlot::cooking_timer_started);
  info.bind_signal("cooking_timer_stopped", &StoveSlot::cooking_timer_stopped);
  info.bind_signal("burning_timer_started", &StoveSlot::burning_timer_started);
  info.bind_signal("burning_timer_stopped", &StoveSlot::burning_timer_stopped);
  info.bind_signal("state_changed_to_burnt", &StoveSlot::state_changed_to_burnt);
  info.bind_signal("force_audio_update", &StoveSlot::force_audio_update);
}

// The EMPTY type means a loot draw gives this slot nothing. The 1.0 given to the timers is a
// placeholder, as each start() call passes its own time.
StoveSlot::StoveSlot(std::string name) : LootSlot(std::move(name), LootSlotType::EMPTY) {
  auto* bg = create_child<TextureRect>("background");
  bg->set_mouse_filter(MouseFilter::IGNORE);
  bg->set_ignore_texture_size(true);
  move_child(bg, 0);  // behind the item
  background_ = bg;
  auto timer = [this](const char* name, void (StoveSlot::*fn)()) {
    auto* t = create_child<Timer>(1.0, true, false);
    t->set_name(name);
    t->timeout.connect(this, fn);
    return Ref<Timer>(t);
  };
  baked_ = timer("BakedTimer", &StoveSlot::_on_baked_timeout);
  burnt_ = timer("BurntTimer", &StoveSlot::_on_burnt_timeout);
  queue_free_ = timer("QueueFreeTimer", &StoveSlot::_on_queue_free_timeout);
}

void StoveSlot::_ready() {
  LootSlot::_ready();
  LobbySystem* lobby = get_lobby_system(this);
  // Must be set before the stage is read below: a burnt item starts its removal timer there only
  // if this peer runs the clocks.
  is_authority = dedicated_server(this) || (lobby && lobby->is_local_player_host());
  _update_cooking_from_current_texture();
  redraw_background();
}

void StoveSlot::_layout_children() {
  LootSlot::_layout_children();
  if (auto* bg = background_.get()) bg->_set_layout_rect(Rect2(Vector2(), get_size()));
}

// Maps the three stages of the one dish to its raw path. Null means the stove cannot take the
// item.
const char* StoveSlot::raw_of(const std::string& path) {
  return path == RAW || path == BAKED || path == BURNT ? RAW : nullptr;
}

bool StoveSlot::can_accept_item(const std::string& path) const { return path.empty() || raw_of(path); }

bool StoveSlot::is_cookable() const {
  // A baked item still counts as cookable, since it goes on towards burnt.
  return !synced_is_empty && cooking_state != CookingState::BURNT && raw_of(synced_texture_path);
}

bool StoveSlot::runs_clocks() const { return is_authority; }

// --- what the slot shows ---

void StoveSlot::show_state(const SlotState& s) {
  LootSlot::show_state(s);
  shown_filled_ = !s.is_empty && !s.texture_path.empty();
  redraw_background();
}

void StoveSlot::redraw_background() {
  TextureRect* bg = background_.get();
  if (!bg) return;
  const char* path = stove_active ? (shown_filled_ ? ITEM_BG_STOVE_ON_ITEM_ON : ITEM_BG_STOVE_ON_ITEM_OFF)
                                  : (shown_filled_ ? ITEM_BG_STOVE_OFF_ITEM_ON : ITEM_BG_STOVE_OFF_ITEM_OFF);
  if (path == background_path_) return;
  background_path_ = path;
  bg->set_texture(content().load_known_texture(path));
}

void StoveSlot::_apply_synced_data() {
  LootSlot::_apply_synced_data();
  // The stage comes first because is_cookable() reads cooking_state. Food laid on a hot stove
  // starts its clock here; on a cold one it waits for set_stove_active().
  _update_cooking_from_current_texture();
  redraw_background();
  if (runs_clocks() && stove_active && is_cookable()) _retomar_cozimento();
}

void StoveSlot::set_empty_slot() {
  LootSlot::set_empty_slot();
  _cancel_cooking();
  redraw_background();
}

// --- the stage, from the item ---

void StoveSlot::_update_cooking_from_current_texture() {
  const char* raw = synced_is_empty ? nullptr : raw_of(synced_texture_path);
  if (!raw) {
    // Cancels only if something was on the stove, so a slot that merely stays empty does not emit
    // signals on each sync.
    if (!entry_.empty() || !stage_item_.empty()) _cancel_cooking();
    return;
  }
  // The key joins path and id, so the same item with id 7 gets a new key when its path goes from
  // RAW to BAKED. That counts as a new stage and clears the old times.
  std::string item = synced_texture_path + "#" + std::to_string(synced_item_id);
  if (item != stage_item_) {
    // A new item starts its stage from the beginning; the same item shown
    // again (a refused offer, a repeated broadcast) keeps its time.
    baked_->stop();
    burnt_->stop();
    queue_free_->stop();
    baked_time_remaining = burnt_time_remaining = 0;
    stage_item_ = item;
  }
  entry_ = raw;
  if (synced_texture_path == RAW) {
    cooking_state = CookingState::RAW;
  } else if (synced_texture_path == BAKED) {
    cooking_state = CookingState::BAKED;
  } else {
    cooking_state = CookingState::BURNT;
    baked_->stop();
    burnt_->stop();
    baked_time_remaining = burnt_time_remaining = 0;
    // The is_stopped() test keeps a repeated broadcast from starting the removal countdown over.
    if (runs_clocks() && queue_free_->is_stopped()) queue_free_->start(TIME_TO_QUEUE_FREE);
  }
  force_audio_update.emit();
}

void StoveSlot::_retomar_cozimento() {
  if (!runs_clocks() || !is_cookable()) return;
  if (cooking_state == CookingState::RAW) {
    if (baked_->is_stopped()) {
      // Zero means no saved time. A stage paused with 4 left resumes with 4; the saved value is
      // then cleared so that a later fresh start gets the full time. The is_stopped() test leaves
      // a running clock alone.
      baked_->start(baked_time_remaining > 0 ? baked_time_remaining : TIME_RAW_TO_BAKED);
      baked_time_remaining = 0;
      cooking_timer_started.emit();
    }
  } else if (cooking_state == CookingState::BAKED) {
    if (burnt_->is_stopped()) {
      burnt_->start(burnt_time_remaining > 0 ? burnt_time_remaining : TIME_BAKED_TO_BURNT);
      burnt_time_remaining = 0;
      burning_timer_started.emit();
    }
  }
  force_audio_update.emit();
}

// Saves what is left of the running clock before stopping it. The removal timer is not touched, so
// a burnt item still disappears while the stove is off.
void StoveSlot::_pausar_cozimento() {
  if (!runs_clocks()) return;
  print("[StoveSlot] Pausando cozimento ({})", get_name());
  if (!baked_->is_stopped()) {
    baked_time_remaining = baked_->get_time_left();
    baked_->stop();
    cooking_timer_stopped.emit();
  }
  if (!burnt_->is_stopped()) {
    burnt_time_remaining = burnt_->get_time_left();
    burnt_->stop();
    burning_timer_stopped.emit();
  }
}

// Returns the slot to its blank state. Both stop signals go out even if no clock was running; the
// button only uses them to choose its sound again.
void StoveSlot::_cancel_cooking() {
  baked_->stop();
  burnt_->stop();
  queue_free_->stop();
  baked_time_remaining = burnt_time_remaining = 0;
  cooking_state = CookingState::RAW;
  entry_.clear();
  stage_item_.clear();
  cooking_timer_stopped.emit();
  burning_timer_stopped.emit();
  force_audio_update.emit();
  print_debug("[StoveSlot] Cozimento cancelado");
}

void StoveSlot::set_stove_active(bool active) {
  if (active == stove_active) return;
  print("[StoveSlot] set_stove_active: {} {}", active, get_name());
  stove_active = active;
  redraw_background();
  if (active) {
    _retomar_cozimento();
  } else {
    _pausar_cozimento();
  }
}

// --- the clocks, on the host ---

void StoveSlot::_on_baked_timeout() {
  // A clock that ends counts only if the slot still holds raw food on a hot stove.
  if (!stove_active || synced_is_empty || cooking_state != CookingState::RAW || entry_.empty()) return;
  // Only the path changes; amount, id, ammo, cocked and colour carry over. No burning clock is
  // started here: _apply_synced_data() does that through _retomar_cozimento() once the slot holds
  // the BAKED state.
  publish(SlotState{BAKED, synced_amount, synced_item_id, false, synced_ammo, synced_cocked, synced_color});
  cooking_timer_stopped.emit();
  force_audio_update.emit();
}

void StoveSlot::_on_burnt_timeout() {
  if (!stove_active || synced_is_empty || cooking_state != CookingState::BAKED || entry_.empty()) return;
  publish(SlotState{BURNT, synced_amount, synced_item_id, false, synced_ammo, synced_cocked, synced_color});
  burning_timer_stopped.emit();
  state_changed_to_burnt.emit();
  force_audio_update.emit();
}

void StoveSlot::_on_queue_free_timeout() {
  // Unlike the two cooking clocks, this one does not ask whether the stove is on.
  if (synced_is_empty || cooking_state != CookingState::BURNT) return;
  print("[StoveSlot] Item queimado removido automaticamente por abandono ({})", get_name());
  set_empty_slot();
}

void StoveSlot::update_host_id(int64_t new_host) {
  LootSlot::update_host_id(new_host);
  bool auth = dedicated_server(this) || own_id() == new_host;
  // With the role unchanged, running clocks keep their time.
  if (auth == is_authority) return;
  is_authority = auth;
  if (!auth) {
    baked_->stop();
    burnt_->stop();
    queue_free_->stop();
    return;
  }
  // The clocks come here; what was left of them went with the old host, so
  // the current stage starts again.
  stage_item_.clear();
  // With the key cleared the item looks new. A burnt one gets its removal timer in this call, a
  // raw or baked one its clock on the next line if the stove is on.
  _update_cooking_from_current_texture();
  if (stove_active && is_cookable()) _retomar_cozimento();
}

void StoveSlot::_execute_swap(LootSlot& source, LootSlot& target) {
  // An item moved between slots starts its stage afresh.
  for (LootSlot* s : {&source, &target})
    if (auto* stove = dynamic_cast<StoveSlot*>(s)) stove->_cancel_cooking();
  LootSlot::_execute_swap(source, target);
  for (LootSlot* s : {&source, &target})
    if (auto* stove = dynamic_cast<StoveSlot*>(s)) stove->redraw_background();
}

}  // namespace game
