#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/color.h"
#include "engine/core/node.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/core/signal.h"
#include "game/environment/house_presence.h"
#include "game/environment/weather_table.h"

namespace engine {
class AudioStreamPlayer;
class CanvasItem;
class Timer;
class Tween;
}  // namespace engine

namespace game {

class TimeManager;

// "WeatherSystem", the child of "time_manager": decides and shows the
// match's weather, and carries the ambient soundscape. The weather authority
// rolls a weather for every period from a seeded generator and sends (type,
// period, seed) to every peer; each peer then blends or sets tint, fog and
// rain itself, tells the clock and the ground about rain, and flashes
// lightning on its own schedule. The soundscape (wind, crickets, the dawn
// bird, dog and owl, rain and thunder beds) is per peer and heeds only the
// local survivor (weather_soundscape.cpp).
class WeatherSystem : public engine::Node {
  HT_OBJECT(WeatherSystem, engine::Node)
 public:
  // The ambient players, children by these names.
  enum Sound { CRICKET, WIND, BIRD, DOG_AWAY, OWL, RAIN, THUNDER, SEA, SOUND_COUNT };
  static constexpr const char* SOUND_NAMES[SOUND_COUNT] = {"Cricket", "Wind", "Bird", "DogAway",
                                                           "Owl",     "Rain", "Thunder", "Sea"};
  static constexpr float MUTED_DB = -80.0f;
  // Published rain levels move at least this much, and a level this close
  // to its target is the target.
  static constexpr double RAIN_STEP = 0.005;

  WeatherSystem();
  ~WeatherSystem() override;
  static void _bind_members(engine::ClassInfo& info);

  // --- tuning (the world scene may set these) ---
  engine::Ref<engine::CanvasItem> fog_overlay;
  double tint_transition_speed = 0.6;
  double fog_transition_speed = 0.4;
  double rain_transition_speed = 1.2;
  int64_t weather_change_interval_hours = 24;
  bool debug_force_initial_weather = false;
  WeatherType debug_initial_weather = WeatherType::SUNNY;
  engine::Ref<engine::Node> wind_audio, rain_audio, thunder_audio;
  // Soundscape settings.
  double ambient_varied_song_chance = 0.5;
  double ambient_fade_duration = 6.0;
  double ambient_inside_house_volume_reduction = -15.0;

  // --- state (other parts read these directly) ---
  WeatherType current_weather = WeatherType::SUNNY;
  int64_t current_day = -1;  // the period last rolled or received
  engine::Color _target_tint{1, 1, 1, 1}, _current_tint{1, 1, 1, 1};
  double _target_fog = 0, _current_fog = 0;
  double _target_rain = 0, _current_rain = 0;
  double _last_emitted_rain = -1;
  double _lightning_timer = 0;
  bool _flash_active = false;
  double _flash_timer = 0, _flash_duration = 0.1;
  engine::Color _flash_color{1, 1, 1, 1}, _base_color_before_flash{1, 1, 1, 1};
  bool _double_flash_pending = false;
  double _double_flash_delay = 0;
  engine::RandomNumberGenerator _rng;

  engine::Signal<double> rain_intensity_changed;
  engine::Signal<int64_t, std::string> weather_changed;
  engine::Signal<engine::Vector2> lightning_strike;

  // --- operations ---
  // Remote call (the host only; also local; reliable): (type, period, seed).
  void sync_weather(int64_t weather_type, int64_t day, int64_t rng_seed);
  void send_weather_to_peer(int64_t peer_id);
  WeatherType roll_weather_for_day(int64_t period_id) const;
  void set_weather(WeatherType new_weather);
  std::string get_weather_name() const { return WeatherTable::name(current_weather); }
  bool is_raining() const { return _current_rain > 0.1; }
  bool is_storming() const;
  bool is_foggy() const { return _current_fog > 0.2; }
  bool is_dark_night() const { return current_weather == WeatherType::DARK_STORM_NIGHT; }
  bool is_sunset() const { return current_weather == WeatherType::SUNSET; }
  bool get_is_weather_authority() const { return is_weather_authority_; }
  void set_is_weather_authority(bool on);
  uint64_t get_seed() const { return _rng.get_seed(); }
  static AmbientConfig get_ambient_config(WeatherType t) { return WeatherTable::ambient(t); }
  // Puts the rain look on every chunk's floor above a level of 0.01, or
  // takes it off.
  void apply_rain_shader_to_chunks(double level);

  // The clock's minute tick: the soundscape's two steps, then the period.
  void _on_time_tick(int64_t day, int64_t hour, int64_t minute);

  // --- soundscape state ---
  bool _ambient_is_night = false;
  bool _ambient_player_inside_house = false;
  bool _ambient_bird_played_today = false;
  bool _ambient_wind_audible = false, _ambient_cricket_audible = false;
  float normal_db(Sound s) const { return sounds_[s].normal_db; }
  engine::Node* sound(Sound s) const { return sounds_[s].node.get(); }
  const HousePresence& houses() const { return houses_; }

  void _ready() override;
  void _process(double delta) override;

 private:
  struct AmbientSound {
    engine::Ref<engine::Node> node;
    float normal_db = 0;
    std::shared_ptr<engine::Tween> tween;
  };
  bool dedicated_server() const;
  void apply_weather_instant(WeatherType t);
  void update_time_manager_gradient();
  void lightning_step(double delta);
  void strike();
  engine::Routine<> thunder_after(double delay);
  void step_rain(double delta);
  void step_rain_audio(double delta);

  // Soundscape (weather_soundscape.cpp).
  void ambient_setup();
  engine::Routine<> ambient_connect_houses_later(double delay);
  void ambient_initial_state();
  void on_ambient_weather_changed(WeatherType t);
  void on_ambient_rain_intensity_changed(double intensity);
  void on_ambient_night_started();
  engine::Routine<> on_ambient_day_started();
  void on_house_change(bool entered);
  void on_varied_song_timer_timeout();
  void ambient_apply_for_weather();
  void ambient_reapply_active_sounds();
  void ambient_suppress_other_sounds();
  void ambient_play_bird();
  void ambient_play_varied(Sound s);
  void check_morning_bird(int64_t hour, int64_t minute);
  void ambient_every_frame();
  void ambient_fade_in(Sound s, float target);
  void ambient_fade_out(Sound s);
  void ambient_fade(Sound s, float target);
  void ambient_stop_sound(Sound s);
  float ambient_target(Sound s) const;
  engine::Timer* varied_timer() const;

  bool is_weather_authority_ = false;
  engine::Ref<TimeManager> time_manager_;
  std::array<AmbientSound, SOUND_COUNT> sounds_;
  HousePresence houses_;
  engine::Ref<engine::Node> day_night_ref_;
  bool was_raining_ = false;
  bool varied_timer_suppressed_ = false;
};

}  // namespace game
