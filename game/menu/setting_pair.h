#pragma once

#include "game/menu/tick_pair.h"

namespace game {

// A yes/no option of the settings screen. The choice is stored the moment
// it is made and, for some options, takes effect at once. A choice the
// settings file would not take reverts, so the boxes never show what is
// not stored.
class SettingPair : public TickPair {
  HT_OBJECT(SettingPair, TickPair)
 public:
  enum class Effect { NONE, WINDOW_LIGHTS, PARTICLES, SHOW_FPS };
  struct Spec {
    const char* name;
    const char* caption;
    const char* section;
    const char* key;
    // The value while the settings file cannot be read.
    bool fallback;
    Effect effect;
    // Phones keep it at "no", greyed out.
    bool phone_lock;
  };
  static constexpr Spec SPECS[] = {
      {"light_quality", "Window lights", "gameplay", "window_lights_enabled", false, Effect::WINDOW_LIGHTS, true},
      {"max_zoom", "Widest zoom", "gameplay", "zoom_1_permitido", true, Effect::NONE, false},
      {"particles", "Particle effects", "gameplay", "particle_effects", true, Effect::PARTICLES, false},
      {"show_fps", "Show FPS", "video", "show_fps", false, Effect::SHOW_FPS, false},
      {"vegatation_quality", "High quality vegetation", "gameplay", "high_quality_grass", true, Effect::NONE,
       false},
  };
  static constexpr engine::Color LOCKED_GREY{0.5f, 0.5f, 0.5f, 1};

  explicit SettingPair(const Spec& spec);
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;

  const Spec& get_spec() const { return spec_; }
  bool is_locked() const { return locked_; }
  // What the option does at once with a value (the table's effect).
  void apply(bool value);
  void apply_fps_visibility(bool visible);

 protected:
  void on_ticked(bool yes_box) override;

 private:
  void show_lock();
  Spec spec_;
  bool locked_ = false;
};

}  // namespace game
