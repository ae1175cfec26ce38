/*
 * Keeps a column of status icons in step with the local player's values. Once a player owned by
 * this peer is found, the frame pass turns its values into shown flags and grades and compares
 * them with those stored before, so nodes, animations and signals are touched only on a change.
 * Flags are stored by state key, but nodes and grades by icon number, so adding or removing an
 * icon has to keep both sides in step. The static builders and setters use no column state, which
 * lets the popup share them.
 */
#include "game/player/moodle_element.h"

#include "engine/canvas/animation_player.h"
#include "engine/canvas/sprite_2d.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/ui/box_container.h"
#include "game/core/global.h"
#include "game/player/player.h"

namespace game {
using namespace engine;

namespace {
constexpr float CELL = 32;
constexpr float BOX = 36;
constexpr double RETRY_SECONDS = 0.5;

AnimationPlayer::Track scale_track(const char* node, std::vector<std::pair<double, float>> keys) {
  AnimationPlayer::Track t{node, "scale", {}, false};
  for (auto [time, s] : keys) t.keys.push_back({time, Variant(Vector2(s, s))});
  return t;
}
}  // namespace

// Good and bad grades of equal strength share an animation. Other numbers give an empty name,
// which play_gradual_animation leaves to its has_animation test.
const char* MoodleElement::grade_animation(int grade) {
  switch (grade) {
    case LOW_GOOD:
    case LOW_BAD:
      return "low_anim";
    case GOOD:
    case BAD:
      return "normal_anim";
    case HIGH_GOOD:
    case HIGH_BAD:
      return "high_anim";
    case VERY_HIGH_GOOD:
    case VERY_HIGH_BAD:
      return "very_high_anim";
    default:
      return "";
  }
}

MoodleElement::MoodleElement(std::string name) : Control(std::move(name)) {
  set_mouse_filter(MouseFilter::IGNORE);
}

void MoodleElement::_bind_members(ClassInfo& info) {
  info.bind_method("find_local_player", &MoodleElement::find_local_player);
  info.bind_method("update_moodles", &MoodleElement::update_moodles);
}

void MoodleElement::add_moodle_animations(Node* node, bool with_comes) {
  auto* ap = dynamic_cast<AnimationPlayer*>(node);
  if (!ap) return;
  if (with_comes) {
    // Grows out of nothing with a small overshoot.
    AnimationPlayer::Animation comes;
    comes.length = 0.35;
    for (const char* part : {"moodle_bg", "moodle_icon"})
      comes.tracks.push_back(scale_track(part, {{0.0, 0.0f}, {0.25, 1.15f}, {0.35, 1.0f}}));
    ap->add_animation("moodle_comes", comes);
  }
  // The stronger the grade, the wider and longer the pulse.
  const std::pair<const char*, float> grades[] = {
      {"low_anim", 1.06f}, {"normal_anim", 1.12f}, {"high_anim", 1.2f}, {"very_high_anim", 1.3f}};
  // Lengths run 0.3, 0.4, 0.5 and 0.6 seconds with the peak halfway, so very_high_anim reaches 1.3
  // at 0.3 s. Pulses end at 1.0, where they began, and leave the sprite at its normal size.
  double length = 0.3;
  for (auto [name, peak] : grades) {
    AnimationPlayer::Animation a;
    a.length = length;
    for (const char* part : {"moodle_bg", "moodle_icon"})
      a.tracks.push_back(scale_track(part, {{0.0, 1.0f}, {length / 2, peak}, {length, 1.0f}}));
    ap->add_animation(name, a);
    length += 0.1;
  }
}

// The setters and the animation tracks find the children by these names. Region mode must be on,
// because set_moodle_bg and set_moodle_icon skip a sprite without it; until they run, both sprites
// show their sheet's first cell.
std::unique_ptr<Control> MoodleElement::build_moodle_node(const std::string& name, bool with_comes) {
  auto node = std::make_unique<Control>(name);
  node->set_mouse_filter(MouseFilter::IGNORE);
  node->set_custom_minimum_size(Vector2(BOX, BOX));
  node->set_size(Vector2(BOX, BOX));
  for (const char* part : {"moodle_bg", "moodle_icon"}) {
    auto* s = node->create_child<Sprite2D>(part);
    s->set_texture(content().load_known_texture(std::string(part) == "moodle_bg" ? BG_SHEET : ICON_SHEET));
    s->set_region_enabled(true);
    s->set_region_rect(Rect2(0, 0, CELL, CELL));
    s->set_position(Vector2(BOX / 2, BOX / 2));
  }
  add_moodle_animations(node->create_child<AnimationPlayer>("AnimationPlayer"), with_comes);
  return node;
}

std::unique_ptr<MoodleElement> MoodleElement::build() {
  auto column = std::make_unique<MoodleElement>();
  auto* container = column->create_child<Control>("container");
  container->set_mouse_filter(MouseFilter::IGNORE);
  auto* list = container->create_child<VBoxContainer>("VBoxContainer");
  list->set_mouse_filter(MouseFilter::IGNORE);
  list->add_child(build_moodle_node("moodle"));
  return column;
}

void MoodleElement::register_scene() {
  content().register_scene(SCENE, [] { return std::unique_ptr<Node>(build()); });
}

Node* MoodleElement::list() const { return get_node_or_null("container/VBoxContainer"); }

// The template is hidden and never enters active_moodles_, so shown_icons does not report it.
// set_moodle builds fresh nodes and does not copy this one.
void MoodleElement::_ready() {
  add_to_group(GROUP);
  if (Node* l = list()) template_ = dynamic_cast<Control*>(l->get_node_or_null("moodle"));
  if (Control* t = template_.get()) t->set_visible(false);
  find_local_player();
}

void MoodleElement::find_local_player() {
  if (!get_tree() || player_) return;
  for (Node* n : get_tree()->get_nodes_in_group("player")) {
    auto* p = dynamic_cast<Player*>(n);
    if (!p || !p->is_multiplayer_authority()) continue;
    player_ = p;
    // Read before it is cleared, since the flag is what tells a second look from a first one in
    // the message.
    const bool retry = search_pending_;
    search_pending_ = false;
    if (retry)
      print("Moodle System: Encontrou jogador local (tentativa 2) {}", p->get_name());
    else
      print("Moodle System: Encontrou jogador local {}", p->get_name());
    return;
  }
  // One search at a time: the next look comes 0.5 s later, and a failed
  // second look lets the next frame start afresh.
  if (search_pending_) {
    search_pending_ = false;
    return;
  }
  search_pending_ = true;
  search_wait_ = RETRY_SECONDS;
}

void MoodleElement::_process(double delta) {
  // If the reference reads null again later, the search starts over by itself. A look that
  // succeeds here also updates the icons in the same frame.
  if (!player_) {
    if (!search_pending_) {
      find_local_player();
    } else if ((search_wait_ -= delta) <= 0) {
      find_local_player();
    }
    if (!player_) return;
  }
  if (player_->is_multiplayer_authority()) update_moodles();
}

// --- the states ---

int MoodleElement::rising_bad(float v, float a, float b, float c) {
  // The bounds must rise from a to c, as the highest is tested first. A value on a bound takes the
  // stronger grade: wet 60 with bounds 40, 60, 80 gives HIGH_BAD, 59 gives BAD.
  return v >= c ? VERY_HIGH_BAD : v >= b ? HIGH_BAD : v >= a ? BAD : LOW_BAD;
}
int MoodleElement::rising_good(float v, float a, float b, float c) {
  return v >= c ? VERY_HIGH_GOOD : v >= b ? HIGH_GOOD : v >= a ? GOOD : LOW_GOOD;
}
int MoodleElement::falling(float v, float a, float b, float c) {
  // For values that get worse as they drop. A value on a bound takes the milder grade: stamina 30
  // with bounds 30, 50, 70 gives HIGH_BAD, 29 gives VERY_HIGH_BAD.
  return v < a ? VERY_HIGH_BAD : v < b ? HIGH_BAD : v < c ? BAD : LOW_BAD;
}
// Two scales meet at 100: above it a higher value is better, up to it a lower value is worse. 165
// gives GOOD and 45 gives BAD. update_moodles hides the icon from 80 to 150, so LOW_BAD is seen
// from 60 to just under 80 and LOW_GOOD between 150 and 160.
int MoodleElement::get_moodle_bg_for_hunger(float v) {
  if (v > 100) return v >= 180 ? VERY_HIGH_GOOD : v >= 170 ? HIGH_GOOD : v >= 160 ? GOOD : LOW_GOOD;
  return v < 20 ? VERY_HIGH_BAD : v < 40 ? HIGH_BAD : v < 60 ? BAD : LOW_BAD;
}

void MoodleElement::update_moodles() {
  const Player* p = player_.get();
  if (!p) return;
  // The key comes from the order of the calls below, so that order must match STATE_KEYS, and a
  // call must run even when its state is off. The key is not the icon number: hunger has key 0 but
  // icon 11.
  int key = 0;
  auto state = [&](bool shown, int icon, int grade) { update_moodle(key++, shown, icon, grade); };
  state(p->hunger < 80 || p->hunger > 150, HUNGRY, get_moodle_bg_for_hunger(p->hunger));
  state(p->thirst < 80 || p->thirst > 150, THIRST, get_moodle_bg_for_thirst(p->thirst));
  state(p->stamina < 90, ENDURANCE, get_moodle_bg_for_stamina(p->stamina));
  state(p->pain < 90, PAIN, get_moodle_bg_for_pain(p->pain));
  state(p->health <= 0, DEAD, VERY_HIGH_BAD);
  state(p->sick >= 20, SICK, get_moodle_bg_for_sick(p->sick));
  state(p->panic >= 20, PANIC, get_moodle_bg_for_panic(p->panic));
  state(p->bleed >= 20, BLEEDING, get_moodle_bg_for_bleeding(p->bleed));
  state(p->weight >= 20, HEAVY_LOAD, get_moodle_bg_for_weight(p->weight));
  state(p->tired < 40, TIRED, get_moodle_bg_for_tired(p->tired));
  state(p->wet >= 20, WET, get_moodle_bg_for_wet(p->wet));
  state(p->medicated >= 10, MEDICATED, get_moodle_bg_for_medicated(p->medicated));
  state(p->immunity_medicated >= 10, IMMUNITY_MEDICATED,
        get_moodle_bg_for_immunity_medicated(p->immunity_medicated));
  state(p->drunk_value >= 20, DRUNK, get_moodle_bg_for_drunk(p->drunk_value));
}

// A flipped flag adds or removes the icon; a state that stays on is regraded only when its grade
// differs. Without that test the pulse would restart and the signal go out every frame. Stamina
// falling from 55 to 45 goes from BAD to HIGH_BAD and passes; from 45 to 35 it stays HIGH_BAD and
// does not.
void MoodleElement::update_moodle(int key, bool shown, int icon, int grade) {
  if (key < 0 || key >= STATE_COUNT) return;
  if (shown != moodle_states_[size_t(key)]) {
    moodle_states_[size_t(key)] = shown;
    if (shown)
      set_moodle(icon, grade);
    else
      remove_moodle(icon);
    return;
  }
  if (!shown) return;
  auto node = active_moodles_.find(icon);
  auto last = last_moodle_bg_.find(icon);
  if (node == active_moodles_.end() || !node->second || last == last_moodle_bg_.end() || last->second == grade)
    return;
  set_moodle_bg_with_animation(node->second.get(), grade);
  last->second = grade;
  emit_appeared(icon, grade);
}

void MoodleElement::set_moodle(int icon, int grade) {
  auto shown = active_moodles_.find(icon);
  if (shown != active_moodles_.end() && shown->second) {
    set_moodle_bg_with_animation(shown->second.get(), grade);
    return;
  }
  Node* l = list();
  if (!l) return;
  auto copy = build_moodle_node("moodle_" + std::to_string(icon));
  // Taken before add_child receives the unique_ptr; after that the list owns the node and
  // active_moodles_ only refers to it. Grade and icon are set first, so the node enters the column
  // with its right look.
  Control* node = copy.get();
  node->set_visible(true);
  set_moodle_bg(node, grade);
  set_moodle_icon(node, icon);
  l->add_child(std::move(copy));
  active_moodles_[icon] = node;
  last_moodle_bg_[icon] = grade;
  emit_appeared(icon, grade);
  play_moodle_comes_animation(node);
  first_appearance_[icon] = true;
}

void MoodleElement::remove_moodle(int icon) {
  auto it = active_moodles_.find(icon);
  if (it == active_moodles_.end()) return;
  if (Control* node = it->second.get()) {
    // Hidden at once, so the column closes up this frame; freed at its end.
    node->set_visible(false);
    node->queue_free();
  }
  // Forgotten now and not when the node is freed, so the state can return at once with a new node
  // and shown_icons skips the old one.
  active_moodles_.erase(it);
  last_moodle_bg_.erase(icon);
  first_appearance_.erase(icon);
}

// A grade outside the sheet leaves the previous background in place.
void MoodleElement::set_moodle_bg(Node* node, int grade) {
  if (!node || grade < 0 || grade >= Global::MOODLE_BG_COUNT) return;
  if (auto* bg = node->get_node<Sprite2D>("moodle_bg"))
    if (bg->is_region_enabled()) bg->set_region_rect(Global::moodle_bg_reference(grade));
}

void MoodleElement::set_moodle_icon(Node* node, int icon) {
  if (!node || icon < 0 || icon >= Global::MOODLE_ICON_COUNT) return;
  if (auto* s = node->get_node<Sprite2D>("moodle_icon"))
    if (s->is_region_enabled()) s->set_region_rect(Global::moodle_icon_reference(icon));
}

void MoodleElement::set_moodle_bg_with_animation(Node* node, int grade) {
  set_moodle_bg(node, grade);
  play_gradual_animation(node, grade);
}

void MoodleElement::play_gradual_animation(Node* node, int grade) {
  auto* ap = node ? node->get_node<AnimationPlayer>("AnimationPlayer") : nullptr;
  const char* name = grade_animation(grade);
  if (ap && ap->has_animation(name)) ap->play(name);
}

void MoodleElement::play_moodle_comes_animation(Node* node) {
  auto* ap = node ? node->get_node<AnimationPlayer>("AnimationPlayer") : nullptr;
  if (ap && ap->has_animation("moodle_comes")) ap->play("moodle_comes");
}

// Without a Global the column still works, but nothing is announced.
void MoodleElement::emit_appeared(int icon, int grade) {
  if (Global* g = get_global(this)) g->moodle_appeared.emit(icon, grade);
}

int MoodleElement::shown_grade(int icon) const {
  auto it = last_moodle_bg_.find(icon);
  return it == last_moodle_bg_.end() ? -1 : it->second;
}

// Walks the list's children because their order is the screen order, while active_moodles_ is
// sorted by icon number: icon 11 added before icon 4 gives 11, 4.
std::vector<int> MoodleElement::shown_icons() const {
  std::vector<int> out;
  Node* l = list();
  if (!l) return out;
  for (int i = 0; i < l->get_child_count(); ++i) {
    Node* c = l->get_child(i);
    for (const auto& [icon, node] : active_moodles_)
      if (node.get() == c) out.push_back(icon);
  }
  return out;
}

}  // namespace game
