#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/node.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "game/environment/house_presence.h"

namespace engine {
class Tween;
}

namespace game {

// The stand-alone ambient node ("audio/environment_audio/environment_audio"):
// an older form of the soundscape that stands beside the weather system
// instead of living in it. It listens to the first "weather_system" member
// (its rain and weather signals), the first "day_night" member (night and
// day) and the house areas holding this peer's survivor, and plays wind by
// day, crickets by night, one bird at dawn, now and then a dog or an owl,
// a rain bed while it rains and thunder in the darkest storm. Everything is
// quieter by 15 dB indoors. Nothing of it is sent.
class EnvironmentAudio : public engine::Node {
  HT_OBJECT(EnvironmentAudio, engine::Node)
 public:
  static constexpr const char* SCENE = "audio/environment_audio/environment_audio";
  enum Sound { CRICKET, WIND, BIRD, RAIN, THUNDER, DOG_AWAY, OWL, SOUND_COUNT };
  static constexpr const char* SOUND_NAMES[SOUND_COUNT] = {"Cricket", "Wind", "Bird",   "Rain",
                                                           "Thunder", "DogAway", "Owl"};
  static constexpr float MUTED_DB = -80.0f;
  static constexpr float INSIDE_DB = -15.0f;
  static constexpr double FADE_SECONDS = 6.0;
  static constexpr double LEVEL_SECONDS = 3.0;

  EnvironmentAudio();
  ~EnvironmentAudio() override;
  static void _bind_members(engine::ClassInfo& info);

  double varied_song_chance = 0.5;

  // --- state (read by tests and the debug view) ---
  bool is_night = false;
  bool player_inside_house = false;
  bool bird_played_today = false;
  bool wind_audible = false, cricket_audible = false;
  int64_t current_weather = 0;

  engine::Node* sound(Sound s) const { return sounds_[s].node.get(); }
  float normal_db(Sound s) const { return sounds_[s].normal_db; }
  float target_db(Sound s) const;
  const HousePresence& houses() const { return houses_; }
  bool has_weather_system() const { return weather_.is_valid(); }

  // Handlers, also reached through the scene's timer and the signals.
  void _on_varied_song_timer_timeout();
  void on_rain_intensity_changed(double intensity);
  void on_weather_changed(int64_t weather, const std::string& name);
  void on_night_started();
  engine::Routine<> on_day_started();

  void _ready() override;
  void _process(double delta) override;

 private:
  struct Slot {
    engine::Ref<engine::Node> node;
    float normal_db = 0;
    std::shared_ptr<engine::Tween> tween;
  };
  bool try_connect_weather();
  void connect_clock();
  engine::Routine<> connect_houses_later(double delay);
  void on_house_change(bool entered);
  void reevaluate();
  void fade_in(Sound s, float target);
  void fade_out(Sound s);
  void level_change(Sound s, float target);
  void fade_to(Sound s, float target, double seconds);
  void play_varied(Sound s);
  double weather_target_rain() const;

  std::array<Slot, SOUND_COUNT> sounds_;
  HousePresence houses_;
  engine::Ref<engine::Node> weather_;
  engine::Ref<engine::Node> clock_;
};

}  // namespace game
