/*
 * Fades an overlay's panel in when ready and out on close, then lets the derived screen emit its
 * closing signal.
 */
#include "game/menu/info_screen.h"

#include "engine/core/tween.h"
#include "engine/ui/control.h"

namespace game {
using namespace engine;

void InfoScreen::_bind_members(ClassInfo& info) { info.bind_field("fade_time", &InfoScreen::fade_time); }

InfoScreen::InfoScreen(std::string name) : MenuScreen(std::move(name)) {}

void InfoScreen::_ready() {
  MenuScreen::_ready();
  Control* panel = get_panel();
  if (panel) panel->set_modulate(Color(1, 1, 1, 0));
  play_open_sound();
  if (panel) fade(panel, 1.0, fade_time, true);
}

void InfoScreen::on_close() { close_sequence().is_valid(); }

Routine<> InfoScreen::close_sequence() {
  if (Control* panel = get_panel()) co_await fade(panel, 0.0, fade_time, false)->finished;
  // Emitted before queue_free, so listeners still find a live screen.
  emit_closed();
  queue_free();
}

}  // namespace game
