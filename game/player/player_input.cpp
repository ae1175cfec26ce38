// The survivor's duties around the local user and its node's life: the
// attack and cancel input, the in-game menu that the cancel action or a
// phone's back button opens over the running match, the HUD panels hidden
// meanwhile, its own parts looked up, the house flag, whether another
// survivor is in the local one's sight, and what leaving the tree undoes.
#include "engine/canvas/camera_2d.h"
#include "engine/canvas/point_light_2d.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "engine/input/input.h"
#include "game/core/global.h"
#include "game/player/chat_bubble.h"
#include "game/player/player.h"
#include "game/player/player_body.h"
#include "game/player/player_debug_panel.h"
#include "game/player/vision_system.h"

namespace game {
using namespace engine;

// --- input ---

void Player::_input(InputEvent& event) {
  // The developer's panel answers dead or alive.
  if (is_owner() && event.is_action_pressed(PlayerDebugPanel::ACTION)) {
    get_tree()->set_input_as_handled();
    toggle_debug_panel();
    return;
  }
  if (!is_owner() || !player_alive || is_pumping) return;
  if (event.is_action_pressed("ui_cancel")) {
    get_tree()->set_input_as_handled();
    _toggle_gameplay_menu();
    return;
  }
  Input* input = Input::of(this);
  if (!input || !input->has_action("attack")) return;
  // Taken whether or not the menu is open.
  bool press = event.is_action_pressed("attack"), release = event.is_action_released("attack");
  if (is_shotgun_equipped) {
    if (press) start_charge_shotgun();
    if (release) release_charge_shotgun();
  } else {
    if (press) start_charge();
    if (release) release_charge();
  }
}

void Player::_notification(int what) {
  // A phone's back button toggles the menu, dead or not, pumping or not.
  if (what != NOTIFICATION_WM_GO_BACK_REQUEST || !is_owner()) return;
  get_tree()->set_input_as_handled();
  _toggle_gameplay_menu();
}

// --- in-game menu ---

void Player::_toggle_gameplay_menu() {
  if (!is_owner()) return;
  if (_gameplay_menu_open) {
    Node* menu = _gameplay_menu_instance.get();
    // A menu that is on its way back to the main menu finishes that way.
    if (menu && menu->get("is_disconnecting").as_bool()) return;
    if (menu) menu->queue_free();
    _gameplay_menu_instance.reset();
    _gameplay_menu_open = false;
    _set_ui_visibility(true);
    return;
  }
  std::unique_ptr<Node> made = get_tree()->instantiate(GAMEPLAY_MENU_SCENE);
  if (!made) return;
  Node* menu = get_tree()->get_root()->add_child_node(std::move(made));
  _gameplay_menu_instance = menu;
  _gameplay_menu_open = true;
  _set_ui_visibility(false);
  if (const SignalInfo* info = menu->get_class_info().find_signal("community_closed"))
    if (auto* closed = dynamic_cast<Signal<>*>(info->get(menu)))
      closed->connect(this, &Player::_on_gameplay_menu_closed);
}

void Player::_on_gameplay_menu_closed() {
  if (!is_owner()) return;
  _gameplay_menu_instance.reset();
  _gameplay_menu_open = false;
  _set_ui_visibility(true);
}

void Player::_set_ui_visibility(bool visible) {
  // Each panel comes back as it was: a closed inventory or a chat bar that
  // the lobby's mode hides stays hidden.
  const char* panels[] = {"joystick_container", "chat_container", "button_container",
                          "hand_container",     "moodle_container", "inventory_container"};
  if (!visible && !_panels_shown_before_menu) _panels_shown_before_menu.emplace();
  for (const char* panel : panels) {
    auto* item = get_node<CanvasItem>(std::string("ui/") + panel);
    if (!item) continue;
    if (!visible) {
      if (item->is_visible()) _panels_shown_before_menu->insert(panel);
      item->set_visible(false);
    } else {
      item->set_visible(!_panels_shown_before_menu || _panels_shown_before_menu->count(panel));
    }
  }
  if (visible) _panels_shown_before_menu.reset();
}

// --- own parts ---

void Player::_find_missing_components() {
  if (!is_owner()) return;
  print_debug("Os componentes do jogador não foram referenciados. Tentando encontrar.");
  if (auto* body = find_child_of_type<PlayerBody>()) player_body = body;
  if (auto* cam = find_child_of_type<Camera2D>()) player_camera = cam;
  fov_de_visao = nullptr;
  for (const char* path : {"body/view_fov", "body/FOV", "view_fov", "FOV"})
    if (auto* light = get_node<PointLight2D>(path)) {
      fov_de_visao = light;
      return;
    }
  if (auto* light = dynamic_cast<PointLight2D*>(get_tree()->get_first_node_in_group("fov"))) {
    fov_de_visao = light;
    return;
  }
  if (player_body) {
    print("ATENÇÃO: fov_de_visão não encontrado. Criando fallback.");
    fov_de_visao = player_body->create_child<PointLight2D>("TempFOV");
  }
}

// --- house flag and sight ---

void Player::set_inside_house(bool inside) {
  if (!is_owner()) return;
  _is_inside_house = inside;
  if (auto* flash = get_node<PointLight2D>("body/fire_light")) {
    flash->set_enabled(false);
    flash->set_energy(0);
  }
}

bool Player::_is_player_visible_to_local() const {
  if (!is_inside_tree()) return false;
  if (is_multiplayer_authority()) return true;
  for (Node* n : get_tree()->get_nodes_in_group("players")) {
    auto* local = dynamic_cast<Player*>(n);
    VisionSystem* vision = local && local->is_multiplayer_authority() ? local->vision_system.get() : nullptr;
    if (!vision) continue;
    if (player_body && vision->get_target_state(player_body) == VisionSystem::VISIBLE) return true;
    for (Node* c : get_children())
      if (dynamic_cast<Node2D*>(c) && vision->get_target_state(c) == VisionSystem::VISIBLE) return true;
  }
  return false;
}

// --- teardown ---

void Player::_exit_tree() {
  // With the start line, the server's log tells who is in the match.
  if (announced_on_server_) print("[SERVER] Player {} left the server", get_name());
  // 1.
  if (Global* g = get_global(this)) g->unregister_player_status(this);
  // 2. Effects still running.
  for (std::shared_ptr<Tween>* t : {&current_eye_tween, &_heart_stop_tween, &_slowdown_tween, &_remote_consume_tween})
    if (*t && (*t)->is_running()) (*t)->kill();
  // 3. Bleeding, sickness and the attack press.
  for (const char* path : {"timers/bleed_timer", "timers/pre_sick"})
    if (auto* t = get_node<Timer>(path)) t->stop();
  if (Timer* t = short_press_timer_.get()) t->stop();
  if (Timer* t = long_charge_timer_.get()) t->stop();
  // 4.
  _nearby_players_for_virus.clear();
  // 5. The lines this survivor said go with it.
  const std::string path = get_path_string();
  for (Node* n : get_tree()->get_nodes_in_group(ChatBubble::GROUP))
    if (n->get_meta("owner_path").as_string() == path) n->queue_free();
  // 6.
  if (Node* weather = get_tree()->get_first_node_in_group("weather_system"))
    if (const SignalInfo* info = weather->get_class_info().find_signal("rain_intensity_changed"))
      if (SignalBase* rain = info->get(weather)) rain->disconnect_object(this);
  // 7.
  if (VisionSystem* vision = vision_system.get()) vision->cleanup();
  // 8. The state stream to the other peers ends.
  body_sync_stopped_ = true;
}

}  // namespace game
