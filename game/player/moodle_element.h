#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>

#include "engine/core/object.h"
#include "engine/ui/control.h"

namespace engine {
class Node2D;
class VBoxContainer;
}  // namespace engine

namespace game {

class Player;

// The local survivor's condition as a column of small status icons in its
// HUD ("ui/moodle_container"): each frame it reads 14 states of the local
// `Player`, adds an icon when a state comes on (appended last, "moodle_comes"
// played), removes it when it goes off, and gives a shown icon a new
// background grade, with that grade's animation, when the value crosses a
// bound. Each appearance and grade change goes out as Global's
// `moodle_appeared` (icon, grade), which `MoodleUi` shows for 5 s.
class MoodleElement : public engine::Control {
  HT_OBJECT(MoodleElement, engine::Control)
 public:
  static constexpr const char* SCENE = "player/moodles/scripts/moodle_element";
  static constexpr const char* GROUP = "moodle_system";
  static constexpr const char* ICON_SHEET = "player/moodles/moodle_icons.png";
  static constexpr const char* BG_SHEET = "player/moodles/moodle_bg.png";
  // The icons, by their cell on the icon sheet.
  enum Moodle {
    ZOMBIE,
    BLEEDING,
    DEAD,
    DRUNK,
    ENDURANCE,
    HEAVY_LOAD,
    THIRST,
    INJURIED,
    PANIC,
    SICK,
    TIRED,
    HUNGRY,
    PAIN,
    WET,
    MEDICATED,
    IMMUNITY_MEDICATED
  };
  // The background grades, by their cell on the background sheet.
  enum MoodleBg { LOW_GOOD, GOOD, HIGH_GOOD, VERY_HIGH_GOOD, LOW_BAD, BAD, HIGH_BAD, VERY_HIGH_BAD };
  static constexpr int STATE_COUNT = 14;
  static constexpr std::array<const char*, STATE_COUNT> STATE_KEYS = {
      "HUNGRY", "THIRST",  "STAMINA", "PAIN",      "DEATH",     "SICK",               "PANIC",
      "BLEEDING", "HEAVY_LOAD", "TIRED", "WET", "MEDICATED", "IMMUNITY_MEDICATED", "DRUNK"};
  // "low_anim", "normal_anim", "high_anim" or "very_high_anim".
  static const char* grade_animation(int grade);

  explicit MoodleElement(std::string name = "moodle_element");
  static void _bind_members(engine::ClassInfo& info);
  // The column with its hidden template.
  static std::unique_ptr<MoodleElement> build();
  static void register_scene();
  // One icon's node: background, icon and the animations, as the template
  // and every copy of it have them (the popup's without "moodle_comes").
  static std::unique_ptr<engine::Control> build_moodle_node(const std::string& name, bool with_comes = true);
  // The grade animations and "moodle_comes", over the node's two sprites.
  static void add_moodle_animations(engine::Node* animation_player, bool with_comes);

  void _ready() override;
  void _process(double delta) override;

  // The first member of group "player" this peer owns; none yet starts one
  // search that tries again once after 0.5 s.
  void find_local_player();
  void update_moodles();
  void update_moodle(int key, bool shown, int icon, int grade);
  void set_moodle(int icon, int grade);
  void remove_moodle(int icon);
  static void set_moodle_bg(engine::Node* node, int grade);
  static void set_moodle_icon(engine::Node* node, int icon);
  void set_moodle_bg_with_animation(engine::Node* node, int grade);
  static void play_gradual_animation(engine::Node* node, int grade);
  static void play_moodle_comes_animation(engine::Node* node);

  // The grade scales.
  static int get_moodle_bg_for_hunger(float value);
  static int get_moodle_bg_for_thirst(float value) { return get_moodle_bg_for_hunger(value); }
  static int get_moodle_bg_for_stamina(float value) { return falling(value, 30, 50, 70); }
  static int get_moodle_bg_for_pain(float value) { return falling(value, 30, 50, 70); }
  static int get_moodle_bg_for_sick(float value) { return rising_bad(value, 40, 60, 80); }
  static int get_moodle_bg_for_panic(float value) { return rising_bad(value, 30, 60, 90); }
  static int get_moodle_bg_for_bleeding(float value) { return rising_bad(value, 40, 60, 80); }
  static int get_moodle_bg_for_weight(float value) { return rising_bad(value, 40, 60, 80); }
  static int get_moodle_bg_for_tired(float value) { return falling(value, 10, 20, 30); }
  static int get_moodle_bg_for_wet(float value) { return rising_bad(value, 40, 60, 80); }
  static int get_moodle_bg_for_medicated(float value) { return rising_good(value, 40, 60, 80); }
  static int get_moodle_bg_for_immunity_medicated(float value) { return rising_good(value, 40, 60, 80); }
  static int get_moodle_bg_for_drunk(float value) { return rising_good(value, 40, 60, 80); }

  Player* player() const { return player_.get(); }
  bool shows(int icon) const { return active_moodles_.count(icon) != 0; }
  int shown_grade(int icon) const;
  // The icons on screen, top to bottom.
  std::vector<int> shown_icons() const;

 private:
  static int rising_bad(float v, float a, float b, float c);
  static int rising_good(float v, float a, float b, float c);
  static int falling(float v, float a, float b, float c);
  void emit_appeared(int icon, int grade);
  engine::Node* list() const;

  engine::NodeRef<Player> player_;
  std::array<bool, STATE_COUNT> moodle_states_{};
  std::map<int, engine::NodeRef<engine::Control>> active_moodles_;
  std::map<int, int> last_moodle_bg_;
  std::map<int, bool> first_appearance_;
  engine::NodeRef<engine::Control> template_;
  // The one search under way: its retry after 0.5 s counts down here.
  bool search_pending_ = false;
  double search_wait_ = 0;
};

}  // namespace game
