// The survivor's side of the developer's status panel: built hidden on the
// owner's copy, shown and hidden by the "player_debug" action, refreshed
// every half second while shown.
#include "engine/canvas/canvas_layer.h"
#include "engine/core/log.h"
#include "engine/core/timer.h"
#include "engine/ui/text_label.h"
#include "game/player/player.h"
#include "game/player/player_debug_panel.h"

namespace game {
using namespace engine;

// The label doubles as the mark that the panel exists, so a second call builds nothing. An
// existing "debug_ui" layer is used again.
void Player::_setup_debug_panel() {
  if (!is_owner() || _debug_label) return;
  Node* layer = get_node_or_null("debug_ui");
  if (!layer) layer = create_child<CanvasLayer>("debug_ui");
  auto* panel = layer->create_child<PlayerDebugPanel>();
  _debug_label = panel->get_label();
  _debug_panel_visible = false;
  auto* refresh = panel->create_child<Timer>(PlayerDebugPanel::REFRESH_SECONDS, false);
  // `toggle_debug_panel` finds the timer by this name.
  refresh->set_name("refresh");
  refresh->timeout.connect(this, &Player::_update_debug_panel);
}

void Player::_update_debug_panel() {
  TextLabel* label = _debug_label.get();
  if (!label) return;
  label->set_text(PlayerDebugPanel::compose(*this));
}

std::string Player::_get_sick_status_label() const { return PlayerDebugPanel::sick_trend(*this); }

void Player::toggle_debug_panel() {
  TextLabel* label = _debug_label.get();
  if (!label) return;
  // The panel is reached through the label, which must therefore stay its direct child.
  auto* panel = dynamic_cast<PlayerDebugPanel*>(label->get_parent());
  if (!panel) return;
  _debug_panel_visible = !_debug_panel_visible;
  panel->set_visible(_debug_panel_visible);
  auto* refresh = panel->get_node<Timer>("refresh");
  if (_debug_panel_visible) {
    // Fills the text at once; the timer's first tick comes only half a second later, and until
    // then old text would show.
    _update_debug_panel();
    if (refresh) refresh->start();
  } else if (refresh) {
    // No text is composed while the panel is hidden.
    refresh->stop();
  }
}

}  // namespace game
