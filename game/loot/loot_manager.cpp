/*
 * Runs the hold-to-open interaction of a searchable area. The body signals keep players_inside
 * current, and _input() reacts only while this peer's id is in it. A press leads to
 * _start_opening(), whose tween fills the player's bar and ends in _on_open_completed(); releasing
 * the key or leaving the area goes to _cancel_opening() instead. open_container() and
 * close_container() then fade the panels. _is_opening and is_container_visible hold the state
 * between these calls, and subclasses vary the behaviour through the virtual functions.
 */
#include "game/loot/loot_manager.h"

#include <algorithm>

#include "engine/canvas/silhouette.h"
#include "engine/core/input_event.h"
#include "engine/core/log.h"
#include "engine/core/multiplayer.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/io/content.h"
#include "engine/io/texture.h"
#include "engine/ui/control.h"
#include "engine/ui/progress_bar.h"
#include "game/items/hand_slot.h"
#include "game/player/player.h"
#include "game/player/player_body.h"

namespace game {
using namespace engine;

void LootManager::_bind_members(ClassInfo& info) {
  info.bind_field("_is_opening", &LootManager::_is_opening);
  info.bind_field("is_container_visible", &LootManager::is_container_visible);
  info.bind_method("open_container", &LootManager::open_container);
  info.bind_method("close_container", &LootManager::close_container);
}

LootManager::LootManager(std::string name) : Area2D(std::move(name)) {}
LootManager::~LootManager() = default;

Control* LootManager::panel(const std::string& name) const { return get_node<Control>(name); }

void LootManager::_init_container(const std::string& name) {
  Control* p = panel(name);
  if (!p) {
    if (reports_missing_panels()) print_warning("Stove: {} é null em _init_container", name);
    return;
  }
  p->hide();
  Color m = p->get_modulate();
  // Only the alpha drops to 0. A fade starts from the current opacity, so without this the first
  // opening would show the panel fully at once.
  p->set_modulate(Color(m.r, m.g, m.b, 0));
  p->set_mouse_filter(Control::MouseFilter::IGNORE);
  for (Node* c : p->get_children())
    if (auto* control = dynamic_cast<Control*>(c)) control->set_mouse_filter(Control::MouseFilter::PASS);
}

void LootManager::_ready() {
  add_to_group(group_name());
  if (!body_entered.is_connected(this, &LootManager::_on_area_player_body_entered))
    body_entered.connect(this, &LootManager::_on_area_player_body_entered);
  if (!body_exited.is_connected(this, &LootManager::_on_area_player_body_exited))
    body_exited.connect(this, &LootManager::_on_area_player_body_exited);
  for (const std::string& name : panel_names()) _init_container(name);
  // When burns() is false, "object_check" is never connected and fire has no effect on the node.
  if (burns())
    if (auto* check = get_node<Area2D>("object_check"))
      check->area_entered.connect(this, &LootManager::_on_object_check_area_entered);
}

void LootManager::_exit_tree() {
  // The tween callbacks hold a plain pointer to this node, so both tweens are stopped before it
  // leaves the tree.
  if (open_tween_) open_tween_->kill();
  if (fade_tween_) fade_tween_->kill();
  Area2D::_exit_tree();
}

// --- who is inside ---

void LootManager::_on_area_player_body_entered(Node* body) {
  if (!body || !body->is_in_group("player")) return;
  // Bodies are tracked by their owning peer, and an id is stored once however often it enters.
  int64_t id = body->get_multiplayer_authority();
  if (std::find(players_inside.begin(), players_inside.end(), id) == players_inside.end())
    players_inside.push_back(id);
}

void LootManager::_on_area_player_body_exited(Node* body) {
  if (!body || !body->is_in_group("player")) return;
  int64_t id = body->get_multiplayer_authority();
  players_inside.erase(std::remove(players_inside.begin(), players_inside.end(), id), players_inside.end());
  // Another survivor leaving changes only the list; this peer's own exit also ends its opening or
  // closes its grid.
  if (id == get_multiplayer()->get_unique_id()) {
    _cancel_opening();
    if (is_container_visible) close_container();
  }
}

bool LootManager::local_inside() const {
  int64_t me = get_multiplayer()->get_unique_id();
  return std::find(players_inside.begin(), players_inside.end(), me) != players_inside.end();
}

void LootManager::_input(InputEvent& event) {
  if (!local_inside()) return;
  if (is_container_visible) {
    if (event.is_action_pressed("interact")) close_container();
    // Returning here keeps the press that closed the grid from also starting a new opening.
    return;
  }
  if (event.is_action_pressed("interact") && !_is_opening) {
    _start_opening();
  } else if (event.is_action_released("interact") && _is_opening) {
    _cancel_opening();
  }
}

// --- the local survivor and its bar ---

Player* LootManager::_get_local_player() const {
  SceneTree* tree = get_tree();
  if (!tree) return nullptr;
  // A player owned by this peer is preferred. If there is none, the first one in the group stands
  // in, and with an empty group the result is null.
  Player* first = nullptr;
  for (Node* n : tree->get_nodes_in_group("player")) {
    auto* p = dynamic_cast<Player*>(n);
    if (!p) continue;
    if (p->is_multiplayer_authority()) return p;
    if (!first) first = p;
  }
  return first;
}

TextureProgressBar* LootManager::_get_player_progress_bar() const {
  Player* p = _get_local_player();
  if (!p) return nullptr;
  // The bar may sit inside a "box" node or directly under "progress_bar"; the boxed place is tried
  // first.
  for (const char* path : {"body/progress_bar/box/bar", "body/progress_bar/bar"})
    if (auto* bar = p->get_node<TextureProgressBar>(path)) return bar;
  return nullptr;
}

std::shared_ptr<Texture> LootManager::_create_black_texture(const std::shared_ptr<const Texture>& t) {
  return t ? make_silhouette(*t, Color(0, 0, 0, 1)) : nullptr;
}

void LootManager::stop_consuming(bool log) {
  auto* hand = dynamic_cast<HandSlot*>(get_tree()->get_first_node_in_group("slot_hand_1"));
  if (!hand || !(hand->is_consuming || hand->has_consume_tween())) return;
  if (log) print("{}", consume_cancel_line());
  hand->cancel_consuming();
}

void LootManager::reset_bar() {
  if (TextureProgressBar* bar = _get_player_progress_bar()) {
    bar->set_visible(false);
    bar->set_value(0);
    // The bar belongs to the player, so the pictures set for the opening are taken off again.
    bar->texture_under.reset();
    bar->texture_progress.reset();
  }
  if (Player* p = _get_local_player()) p->set_progress_box_size(false);
}

// --- the hold ---

void LootManager::_start_opening() {
  if (_is_opening) return;
  stop_consuming(true);
  TextureProgressBar* bar = _get_player_progress_bar();
  if (!bar) {
    // Nothing to fill: the grid opens at once, and nobody else sees a bar.
    open_container();
    return;
  }
  bar->set_visible(false);
  bar->set_value(0);
  // An older tween would go on driving the same bar and could call _on_open_completed() a second
  // time.
  if (open_tween_) open_tween_->kill();
  // Set only once a bar is found: without one the grid is already open and there is no hold to
  // cancel.
  _is_opening = true;
  Player* player = _get_local_player();
  if (player) player->set_progress_box_size(true);
  std::shared_ptr<Texture> fill = content().load_known_texture(PROGRESS_TEX);
  bar->texture_under = _create_black_texture(fill);
  bar->texture_progress = fill;
  if (fill) Player::place_use_bar(bar, fill->get_size());
  bar->set_value(0);
  bar->set_visible(true);
  // One call covers the whole hold, as it carries the picture's path and the duration instead of
  // the running value.
  if (player) player->rpc("rpc_sync_loot_open_start", std::string(PROGRESS_TEX), OPEN_DURATION);
  open_tween_ = create_tween();
  open_tween_->tween_property(bar, "value", 100.0, OPEN_DURATION);
  // Queued behind the value step, so it runs when the bar reaches 100; killing the tween earlier
  // means it never runs.
  open_tween_->tween_callback([this] { _on_open_completed(); });
}

void LootManager::_cancel_opening() {
  // Does nothing unless an opening is running, so the exit handler can call it without checking.
  if (!_is_opening) return;
  _is_opening = false;
  if (open_tween_) open_tween_->kill();
  open_tween_.reset();
  reset_bar();
  if (Player* p = _get_local_player()) p->rpc("rpc_sync_loot_open_cancel");
  stop_consuming(false);
}

void LootManager::_on_open_completed() {
  // Cleared first, so letting go of the key after this point no longer counts as a cancel.
  _is_opening = false;
  reset_bar();
  if (Player* p = _get_local_player()) p->rpc("rpc_sync_loot_open_complete");
  open_container();
}

// --- showing the grid ---

void LootManager::_show_container(const std::string& name) {
  Control* p = panel(name);
  if (!p) {
    if (reports_missing_panels()) print_warning("Stove: {} é null em _show_container", name);
    return;
  }
  p->set_visible(true);
  p->set_mouse_filter(Control::MouseFilter::PASS);
  // With several panels each call takes the focus in turn, and the last one named keeps it.
  p->grab_focus();
}

void LootManager::_disable_container_input() {
  for (const std::string& name : panel_names())
    if (Control* p = panel(name)) p->set_mouse_filter(Control::MouseFilter::IGNORE);
}

void LootManager::fade_panels(float alpha, double seconds, EaseType ease) {
  // Stopping the old fade also drops its queued finalize_close(). Otherwise reopening during a
  // fade-out would show the panels and then hide them again.
  if (fade_tween_) fade_tween_->kill();
  fade_tween_ = create_tween();
  fade_tween_->set_parallel(true);
  for (const std::string& name : panel_names())
    if (Control* p = panel(name)) {
      // The colour stays and only the alpha moves, starting from where it is now, so a fade
      // reversed halfway does not jump.
      Color m = p->get_modulate();
      fade_tween_->tween_property(p, "modulate", Color(m.r, m.g, m.b, alpha), seconds)
          .set_trans(TransitionType::QUINT)
          .set_ease(ease);
    }
}

void LootManager::open_container() {
  // The flag changes at the start of the fade, not at its end, so a press during the fade-in
  // already closes the grid.
  is_container_visible = true;
  for (const std::string& name : panel_names()) _show_container(name);
  fade_panels(1.0f, FADE_IN, EaseType::OUT);
}

void LootManager::close_container() {
  is_container_visible = false;
  // The panels stay visible until the fade is over, so their mouse input has to be switched off
  // right away.
  _disable_container_input();
  fade_panels(0.0f, FADE_OUT, EaseType::IN);
  // chain() makes the callback wait for the parallel fades; hiding the panels now would cut them
  // short.
  fade_tween_->chain().tween_callback([this] { finalize_close(); });
}

void LootManager::finalize_close() {
  for (const std::string& name : panel_names())
    if (Control* p = panel(name)) p->hide();
}

// --- fire ---

void LootManager::_on_object_check_area_entered(Area2D* area) {
  if (!area || !area->is_in_group("fire")) return;
  print("[LootManager] fogo em {}: o móvel e o que guarda se vão", get_path_string());
  // The removal is deferred, so this signal handler finishes while the node still exists.
  queue_free();
}

}  // namespace game
