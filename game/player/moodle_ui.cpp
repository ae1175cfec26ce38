/*
 * Shows the latest announced moodle in a single popup that hides itself again. Setup caches the
 * timer and subscribes to Global's signal; an announcement overwrites the popup and restarts the
 * timer, and the timeout hides it. The two handlers share current_moodle_bg, which holds the grade
 * on show, or -1 after hiding.
 */
#include "game/player/moodle_ui.h"

#include "engine/canvas/animation_player.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/io/content.h"
#include "engine/ui/box_container.h"
#include "game/core/global.h"
#include "game/player/moodle_element.h"

namespace game {
using namespace engine;

MoodleUi::MoodleUi(std::string name) : Control(std::move(name)) { set_mouse_filter(MouseFilter::IGNORE); }

void MoodleUi::_bind_members(ClassInfo& info) {
  info.bind_method("_on_moodle_appeared", &MoodleUi::_on_moodle_appeared);
  info.bind_field("current_moodle_bg", &MoodleUi::current_moodle_bg);
}

std::unique_ptr<MoodleUi> MoodleUi::build() {
  auto ui = std::make_unique<MoodleUi>();
  auto* list = ui->create_child<VBoxContainer>("VBoxContainer");
  list->set_mouse_filter(MouseFilter::IGNORE);
  // The same look as an icon of the column, twice the size (the grade
  // animations pulse the sprites' own scale).
  auto node = MoodleElement::build_moodle_node("moodle_UI", false);
  node->set_scale(Vector2(2, 2));
  // The name matters: _ready finds the timer by it, and without the timer the popup would never
  // hide.
  node->create_child<Timer>(SHOW_SECONDS, true, false)->set_name("Timer");
  list->add_child(std::move(node));
  return ui;
}

void MoodleUi::register_scene() {
  content().register_scene(SCENE, [] { return std::unique_ptr<Node>(build()); });
}

Control* MoodleUi::popup() const { return get_node<Control>("VBoxContainer/moodle_UI"); }

void MoodleUi::_ready() {
  if (Control* p = popup()) {
    p->set_visible(false);
    timer_ = p->get_node<Timer>("Timer");
  }
  if (Timer* t = timer_.get())
    if (!t->timeout.is_connected(this, &MoodleUi::_on_timer_timeout))
      t->timeout.connect(this, &MoodleUi::_on_timer_timeout);
  if (Global* g = get_global(this))
    if (!g->moodle_appeared.is_connected(this, &MoodleUi::_on_moodle_appeared))
      g->moodle_appeared.connect(this, &MoodleUi::_on_moodle_appeared);
}

void MoodleUi::_exit_tree() {
  if (Global* g = get_global(this)) g->moodle_appeared.disconnect(this, &MoodleUi::_on_moodle_appeared);
}

void MoodleUi::_on_moodle_appeared(int icon, int grade) {
  if (!is_multiplayer_authority()) return;
  Control* p = popup();
  if (!p) return;
  p->set_visible(true);
  MoodleElement::set_moodle_bg(p, grade);
  MoodleElement::set_moodle_icon(p, icon);
  // Compared before the new grade is stored. Two moodles of grade 5 in a row change the icon
  // without a second pulse, while going from 5 to 6 pulses.
  if (grade != current_moodle_bg) play_gradual_animation(grade);
  current_moodle_bg = grade;
  // Starting again gives the newest moodle its full time, so the wait begun for the one before
  // does not hide it early.
  if (Timer* t = timer_.get()) t->start(SHOW_SECONDS);
}

void MoodleUi::play_gradual_animation(int grade) {
  Control* p = popup();
  auto* ap = p ? p->get_node<AnimationPlayer>("AnimationPlayer") : nullptr;
  const char* name = MoodleElement::grade_animation(grade);
  if (!ap || !ap->has_animation(name)) return;
  ap->play(name);
  print("Tocando animação gradual: {}", name);
}

void MoodleUi::_on_timer_timeout() {
  if (Control* p = popup()) p->set_visible(false);
  // No grade is -1, so the next moodle pulses even if it has the grade just hidden.
  current_moodle_bg = -1;
}

}  // namespace game
