#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>

#include "engine/core/color.h"
#include "engine/core/routine.h"
#include "engine/ui/control.h"

namespace engine {
class BaseButton;
class TextLabel;
class Tween;
}  // namespace engine

namespace game {

// The root "main_menu" of the scene "menu/main_menu": five large buttons on
// a rotating carousel (middle, two sides, two at the back). Pressing a side
// or back button brings it to the middle; pressing the middle one collapses
// the carousel and opens that button's screen as this node's child, and the
// carousel forms again around the same button once the screen says it has
// closed. A horizontal swipe anywhere rotates by one place.
class MainMenu : public engine::Control {
  HT_OBJECT(MainMenu, engine::Control)
 public:
  static constexpr const char* SCENE = "menu/main_menu";
  struct Entry {
    const char* node;
    const char* label;
    const char* scene;
    const char* close_signal;
  };
  // The fixed cyclic order of the buttons.
  static constexpr std::array<Entry, 5> BUTTONS{{
      {"COMMUNITY", "Community", "menu/community/community", "community_closed"},
      {"PLAY", "Play", "menu/multiplayer/main", "multiplayer_closed"},
      {"MULTIP", "Customization", "menu/character_customization/character_customization", "screen_closed"},
      {"CONF", "Settings", "menu/settings/settings_scene", "settings_closed"},
      {"CREDIT", "Credits", "menu/credits/credits", "credits_closed"},
  }};

  MainMenu();
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;
  void _process(double delta) override;
  void _input(engine::InputEvent& event) override;

  // --- settings (the scene may override them) ---
  engine::Vector2 reference_resolution{1920, 1080};
  double tween_duration = 0.8;
  double entry_tween_duration = 2.0;
  float base_side_offset = 500.0f;
  float base_behind_offset = -250.0f;
  float base_side_vertical_offset = -120.0f;
  float base_center_offset = 80.0f;
  engine::Vector2 base_center_scale{4.7f, 4.7f};
  engine::Vector2 base_side_scale{2.0f, 2.0f};
  engine::Vector2 base_behind_scale{1.2f, 1.2f};
  engine::Vector2 initial_center_scale{8.3f, 8.3f};
  engine::Vector2 initial_center_offset{0, 100};
  float max_darken = 0.4f;
  float mid_darken = 0.7f;
  float darken_speed = 8.0f;
  float drag_threshold = 50.0f;

  // --- working values, from the settings times the scale factor ---
  float current_scale_factor = 1.0f;
  float side_offset = 500.0f, behind_offset = -250.0f, side_vertical_offset = -120.0f, center_offset = 80.0f;
  engine::Vector2 center_scale{4.7f, 4.7f}, side_scale{2.0f, 2.0f}, behind_scale{1.2f, 1.2f};

  // --- state ---
  bool can_interact = false;
  bool is_in_initial_pause = false;
  bool is_initial_entry = true;
  bool settings_open = false;
  bool is_dragging = false;
  engine::Vector2 drag_start_pos;
  bool _skip_entry = false;
  std::shared_ptr<engine::Tween> _entry_tween;

  engine::BaseButton* get_current_center() const { return current_center_.get(); }
  engine::Node* get_current_overlay() const { return current_overlay_.get(); }
  engine::BaseButton* get_button(int index) const;
  int index_of(const engine::BaseButton* button) const;
  // The target tint of each button, by node name.
  const std::map<std::string, engine::Color>& get_button_colors() const { return button_colors_; }

  engine::BaseButton* _get_relative_button(engine::BaseButton* center, int offset) const;
  void _on_button_pressed(engine::BaseButton* button);
  void _show_overlay(const std::string& scene_path, const std::string& close_signal);
  void _on_overlay_closed();
  void _update_scaled_values();
  void _on_resized();
  void _position_buttons();
  void _set_z_index_for_buttons();
  void _update_colors_based_on_position(double delta);
  void _update_button_texts();

  // Where a button's top-left goes for a place offset (screen units from the
  // screen centre), given its own size.
  engine::Vector2 place_position(const engine::BaseButton* b, engine::Vector2 offset) const;
  // The offset, scale and tint of a relative place (-2 .. 2).
  engine::Vector2 place_offset(int relative) const;
  engine::Vector2 place_scale(int relative) const;
  float place_tint(int relative) const;

 private:
  engine::Routine<> start_sequence();
  engine::Routine<> _start_initial_animation();
  engine::Routine<> _animation_explode_out();
  void _execute_action();
  engine::Routine<> open_sequence(engine::BaseButton* pressed);
  engine::Routine<> _reset_to_carousel_with_animation();
  void set_label(engine::BaseButton* b, const std::string& text);
  void sharpen_label(engine::BaseButton* b, engine::TextLabel* label);
  engine::Vector2 screen_center() const;

  std::array<engine::Ref<engine::BaseButton>, 5> button_order_;
  std::map<std::string, engine::Color> button_colors_;
  engine::Ref<engine::BaseButton> current_center_;
  engine::Ref<engine::Node> current_overlay_;
  // The release that ended a swipe must not also press the button under it.
  uint64_t swipe_frame_ = UINT64_MAX;
};

}  // namespace game
