/*
 * Drives one survivor through a blow and a respawn, and reports life as this client sees it. The
 * first half acts on and reports the local player, and runs only while this client owns it; the
 * second half reports the other players in the world's container. A line goes out only when it
 * differs from the last one of its kind.
 */
#include "tests/apps/hollowtown/driver/life_steps.h"

#include <cmath>
#include <cstdio>

#include "engine/canvas/animated_sprite_2d.h"
#include "engine/canvas/canvas_item.h"
#include "engine/ui/base_button.h"
#include "game/player/player.h"
#include "game/world/world.h"

using namespace engine;
using namespace game;

void LifeSteps::after_frame(World* world, Player* local, bool ready) {
  if (local && local->is_owner()) {
    if (ready && hurt_ > 0 && !hurt_done_) {
      hurt_done_ = true;
      local->take_damage(hurt_);
    }
    auto* button = local->get_node<BaseButton>("ui/death_screen_continer/death_screen/respawn_button");
    // Pressed once per run, and only when the button is both enabled and visible, as a player
    // would need it to be.
    if (respawn_ && respawns_ == 0 && local->is_dead && button && !button->is_disabled() &&
        button->is_visible_in_tree()) {
      ++respawns_;
      button->pressed.emit();
    }
    char line[160];
    // Rounded to whole numbers, so small drifts don't flood the log: 99.6 and 100 both print 100.
    std::snprintf(line, sizeof line, "vitals health=%.0f blood=%.0f bleed=%.0f panic=%.0f alive=%d",
                  std::round(double(local->health)), std::round(double(local->get_blood())),
                  std::round(double(local->bleed)), std::round(double(local->panic)), local->player_alive ? 1 : 0);
    if (line != last_vitals_) {
      last_vitals_ = line;
      report_(line);
    }
    auto* screen = local->get_node<CanvasItem>("ui/death_screen_continer");
    std::string shown = std::string("death_screen ") + (screen && screen->is_visible() ? "1" : "0");
    if (shown != last_screen_) {
      last_screen_ = shown;
      report_(shown);
    }
  }
  Node* container = world ? world->get_node_or_null("player_container") : nullptr;
  if (!container) return;
  for (Node* c : container->get_children()) {
    auto* p = dynamic_cast<Player*>(c);
    if (!p || p->is_owner() || p->is_queued_for_deletion()) continue;
    std::string line = "life " + p->get_name() + " alive=" + (p->player_alive ? "1" : "0") + " dead=" +
                       (p->is_dead ? "1" : "0") + " pose=" + p->layer(Player::BODY)->get_animation();
    // A name seen for the first time gets an empty string here, so its first line is reported.
    std::string& last = last_life_[p->get_name()];
    if (line != last) {
      last = line;
      report_(line);
    }
  }
}
