#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "engine/canvas/canvas_modulate.h"
#include "engine/core/color.h"
#include "engine/core/object.h"
#include "engine/core/signal.h"

namespace engine {
class PointLight2D;
class Tween;
}  // namespace engine

namespace game {

// The match's clock, "time_manager" under the World: a whole-canvas tint
// coloured by the time of day. Every peer runs its own clock from the tree's
// monotonic time; only whole minutes travel, from the time authority (the
// host or dedicated server) to each peer that connects. Minute ticks,
// night and day, and the house and street lamps are worked out locally.
// Its child "WeatherSystem" reworks the tint after it every frame.
class TimeManager : public engine::CanvasModulate {
  HT_OBJECT(TimeManager, engine::CanvasModulate)
 public:
  static constexpr int64_t MINUTES_PER_DAY = 1440;
  static constexpr int64_t MINUTES_PER_HOUR = 60;
  static constexpr double INGAME_TO_REAL_MINUTE_DURATION = 2.0 * 3.14159265358979323846 / 1440.0;
  // Whole minutes a received clock may carry (about 1900 in-game years).
  static constexpr int64_t MAX_SYNC_MINUTES = 1'000'000'000;
  static constexpr const char* DAY_NIGHT_GRADIENT = "map/time_multiplayer/gradients/day_night.json";
  static constexpr const char* RAIN_DAY_NIGHT = "map/time_multiplayer/gradients/rain_day_night.json";
  static constexpr double LAMP_FADE_SECONDS = 1.5;
  static constexpr float FLOOR_ENERGY = 2.5f, WINDOW_ENERGY = 3.5f, HIGH_ENERGY = 2.0f;

  TimeManager();
  ~TimeManager() override;
  static void _bind_members(engine::ClassInfo& info);

  // --- tuning (the world scene may set these before the node starts) ---
  std::optional<engine::Gradient> gradient_texture;
  double INGAME_SPEED = 4.0;
  double INITIAL_HOUR = 9.0;
  double LIGHT_ON_HOUR = 18.7;
  double LIGHT_OFF_HOUR = 5.45;

  // --- state ---
  double time = 0.0;  // day angle in radians since day 0, 00:00
  double real_base_time = 0.0;
  int64_t past_minute = -1;
  int64_t past_hour = -1;
  bool is_night = false;
  bool light_enabled = false;
  bool _window_lights_allowed = true;
  bool _particles_enabled = true;
  bool _using_rain_gradient = false;

  engine::Signal<int64_t, int64_t, int64_t> time_tick;  // day, hour, minute
  engine::Signal<> night_started;
  engine::Signal<> day_started;

  bool is_night_time() const { return is_night; }
  int64_t get_total_minutes() const;
  int64_t get_current_hour() const { return (get_total_minutes() / MINUTES_PER_HOUR) % 24; }
  // Minutes since day 0, 00:00, with the fraction of the running minute.
  double get_minutes() const { return minutes_; }
  void set_window_lights_allowed(bool allowed);
  void set_particles_enabled(bool enabled);
  void set_rain_gradient(bool enable);
  void set_initial_hour(double h);
  bool get_is_time_authority() const { return is_time_authority_; }
  void set_is_time_authority(bool on);
  void send_time_to_peer(int64_t peer_id);
  // Remote call (the host only; also local; reliable).
  void sync_time(int64_t total_minutes);

  const engine::Gradient& get_gradient() const { return *active_gradient_; }
  // The gradient position of the current time: 0 at midnight, 1 at noon.
  double gradient_position() const;
  // A gradient file as the content generator writes it; nullopt when
  // missing, malformed or without stops.
  static std::optional<engine::Gradient> load_gradient(std::string_view path);
  // Steps the clock to the tree's time now: the frame's work without the tint.
  void advance_clock();

  void _ready() override;
  void _process(double delta) override;

 private:
  struct LampFade {
    engine::Ref<engine::PointLight2D> light;
    std::shared_ptr<engine::Tween> tween;
    float target = 0;
  };
  double now() const;
  bool dedicated_server() const;
  void rebase_to_minutes(int64_t m);
  void recalculate_time();
  void update_lights_by_time(int64_t day, int64_t hour, int64_t minute);
  void apply_lamps();
  void apply_group(const char* group, float energy);
  void apply_glass_and_high();
  void show_glass();
  void hide_glass();
  void light_on_to(engine::PointLight2D* light, float energy);
  // Fades to 0 and switches off at the end; `done` runs then (or at once
  // when the light is already off).
  void light_off(engine::PointLight2D* light, std::function<void()> done = {});
  void show_lamp_heads(bool on);

  double minutes_ = 0.0;
  bool is_time_authority_ = false;
  bool peer_hooked_ = false;
  engine::Gradient day_gradient_;
  engine::Gradient rain_gradient_;
  const engine::Gradient* active_gradient_ = &day_gradient_;
  std::unordered_map<const engine::PointLight2D*, LampFade> fades_;
  uint64_t glass_generation_ = 0;
};

TimeManager* find_time_manager(const engine::Node* any);

}  // namespace game
