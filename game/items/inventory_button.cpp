/*
 * Drives the inventory panel in step with the camera, using zoom_travado as the shared state for
 * "open or opening". A press sets the flag and asks the camera to zoom; the camera's signal then
 * shows and fades in the container. Closing runs the other way, either at once or through a short
 * fade when the player zooms. Death and fainting set flags that block presses until the survivor
 * comes to.
 */
#include "game/items/inventory_button.h"

#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "game/player/player.h"
#include "game/player/player_camera.h"

namespace game {
using namespace engine;

void InventoryButton::_bind_members(ClassInfo& info) {
  info.bind_method("_on_pressed", &InventoryButton::_on_pressed);
  info.bind_field("zoom_travado", &InventoryButton::zoom_travado);
  info.bind_field("player_died", &InventoryButton::player_died);
  info.bind_field("player_fainted", &InventoryButton::player_fainted);
}

InventoryButton::InventoryButton(std::string name) : TouchScreenButton(std::move(name)) {}

// These lookups depend on the tree layout: the button sits two levels below the player's "ui"
// node, beside the branch that holds the inventory container.
Player* InventoryButton::player() const { return get_node<Player>("../../.."); }
PlayerCamera* InventoryButton::camera() const {
  Player* p = player();
  return p ? p->get_node<PlayerCamera>("camera") : nullptr;
}
Control* InventoryButton::container() const { return get_node<Control>("../../inventory_container"); }
bool InventoryButton::is_open() const {
  Control* c = container();
  return c && c->is_visible();
}

// The container starts hidden with zero alpha, because on_zoom_reached fades in from whatever
// alpha it finds.
void InventoryButton::_ready() {
  if (Control* c = container()) {
    c->hide();
    Color m = c->get_modulate();
    c->set_modulate(Color(m.r, m.g, m.b, 0));
  }
  if (PlayerCamera* cam = camera()) {
    cam->zoom_completo_atingido.connect(this, &InventoryButton::on_zoom_reached);
    cam->painel_deve_fechar.connect(this, &InventoryButton::on_must_close);
    cam->zoom_alterado_com_painel_aberto.connect(this, &InventoryButton::on_zoomed_while_open);
  }
  if (Player* p = player()) {
    p->player_died.connect(this, &InventoryButton::on_died);
    p->player_fainted_changed.connect(this, &InventoryButton::on_fainted_changed);
  }
}

// The fade-out callback captures this button, so the tween is killed before the button leaves the
// tree.
void InventoryButton::_exit_tree() {
  if (fade_) fade_->kill();
  fade_.reset();
  TouchScreenButton::_exit_tree();
}

void InventoryButton::_unhandled_input(InputEvent& event) {
  if (!event.is_action_pressed("inventory")) return;
  _on_pressed();
  get_tree()->set_input_as_handled();
}

void InventoryButton::_on_pressed() {
  Player* p = player();
  if (player_died || player_fainted || (p && p->is_fainted)) return;
  if (zoom_travado) {
    close();
    return;
  }
  // The panel shows once the camera reports the zoom.
  if (PlayerCamera* cam = camera()) cam->abrir_painel_zoom();
  // Set before the zoom has finished, so a second press during the zoom closes instead of opening
  // again.
  zoom_travado = true;
}

void InventoryButton::on_zoom_reached() {
  // A press may have cancelled the opening before the camera arrived; the panel must then stay
  // hidden.
  if (!zoom_travado) return;
  Control* c = container();
  if (!c) return;
  c->show();
  if (fade_) fade_->kill();
  fade_ = create_tween();
  fade_->tween_property(c, "modulate:a", 1.0, FADE_IN)
      .set_trans(TransitionType::SINE)
      .set_ease(EaseType::OUT);
}

void InventoryButton::on_must_close() {
  if (zoom_travado) close();
}

// The flag stays true until the fade-out ends, so a press during those 0.2 s still counts as a
// close. Another zoom signal in that time kills the running fade and starts a new one.
void InventoryButton::on_zoomed_while_open() {
  if (!zoom_travado) return;
  Control* c = container();
  if (fade_) fade_->kill();
  if (!c) {
    zoom_travado = false;
    return;
  }
  fade_ = create_tween();
  fade_->tween_property(c, "modulate:a", 0.0, FADE_OUT_ON_ZOOM)
      .set_trans(TransitionType::SINE)
      .set_ease(EaseType::OUT);
  fade_->tween_callback([this] {
    if (Control* box = container()) box->hide();
    zoom_travado = false;
  });
}

// Alpha goes back to zero along with hiding, so the next opening fades in from nothing. Killing
// the fade first stops a running tween from changing the alpha afterwards.
void InventoryButton::hide_container() {
  if (fade_) fade_->kill();
  fade_.reset();
  if (Control* c = container()) {
    Color m = c->get_modulate();
    c->set_modulate(Color(m.r, m.g, m.b, 0));
    c->hide();
  }
  zoom_travado = false;
}

void InventoryButton::close() {
  if (PlayerCamera* cam = camera()) cam->fechar_painel_zoom();
  hide_container();
}

// Unlike close, this does nothing when the panel is not open, so dying or fainting with it closed
// sends the camera no request. The panel is hidden before the camera is told.
void InventoryButton::close_at_once() {
  if (!zoom_travado) return;
  hide_container();
  if (PlayerCamera* cam = camera()) cam->fechar_painel_zoom();
}

void InventoryButton::on_died() {
  player_died = true;
  close_at_once();
}

void InventoryButton::on_fainted_changed(bool fainted) {
  player_fainted = fainted;
  if (fainted) {
    close_at_once();
  } else {
    // Coming to and respawning both end here.
    player_died = false;
  }
}

}  // namespace game
