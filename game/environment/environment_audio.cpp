/*
 * Plays the ambient sounds from the state of three sources: a clock node, a weather node and the
 * house areas. Their signals set is_night, current_weather and player_inside_house, and
 * reevaluate() then picks wind and crickets from the ambient row of the current weather. Bird,
 * rain, thunder and the varied sounds are started by their own handlers. Gradual volume changes
 * end in fade_to(), which keeps one tween per sound, while the bird and the varied sounds start
 * straight at their level. A dedicated server keeps the same state but starts no player.
 */
#include "game/environment/environment_audio.h"

#include <cmath>

#include "engine/audio/audio_stream_player_2d.h"
#include "engine/core/class_info.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "game/core/game_mode.h"
#include "game/environment/audio_node.h"
#include "game/environment/minute_step.h"
#include "game/environment/weather_system.h"
#include "game/environment/weather_table.h"

namespace game {
using namespace engine;

namespace {
// A signal of `node` by name and type; null when it has none of that shape.
template <class S>
S* find_signal(Node* node, std::string_view name) {
  if (!node) return nullptr;
  const SignalInfo* info = node->get_class_info().find_signal(name);
  return info ? dynamic_cast<S*>(info->get(node)) : nullptr;
}

// Gives 0.0 for a missing node and for a property that is not a number, so callers can treat
// "unknown" as "no rain".
double read_real(const Node* node, std::string_view name) {
  Variant v = node ? node->get(name) : Variant();
  return v.is(VariantType::FLOAT) || v.is(VariantType::INT) ? v.as_float() : 0.0;
}

const char* yes_no(bool b) { return b ? "true" : "false"; }
}  // namespace

EnvironmentAudio::EnvironmentAudio() : Node("environment_audio") {}
EnvironmentAudio::~EnvironmentAudio() = default;

void EnvironmentAudio::_bind_members(ClassInfo& info) {
  info.bind_method("_on_varied_song_timer_timeout", &EnvironmentAudio::_on_varied_song_timer_timeout);
  info.bind_field("varied_song_chance", &EnvironmentAudio::varied_song_chance);
  info.bind_field("is_night", &EnvironmentAudio::is_night);
  info.bind_field("player_inside_house", &EnvironmentAudio::player_inside_house);
  info.bind_field("bird_played_today", &EnvironmentAudio::bird_played_today);
}

// A sound with a normal level of -12 dB gets -12 outdoors and -12 - 15 = -27 indoors.
float EnvironmentAudio::target_db(Sound s) const {
  return sounds_[s].normal_db + (player_inside_house ? INSIDE_DB : 0.0f);
}

void EnvironmentAudio::_ready() {
  for (int i = 0; i < SOUND_COUNT; ++i) {
    // A child that is missing or is no audio player leaves its slot empty; sound() then gives
    // null, and fade_to() and play_varied() return early on it.
    Node* n = get_node_or_null(SOUND_NAMES[i]);
    if (!AudioNode::is_audio(n)) n = nullptr;
    sounds_[i].node = Ref<Node>(n);
    // The authored level has to be read before the player is muted, or -80 dB would become its
    // normal level.
    sounds_[i].normal_db = AudioNode::volume_db(n);
    AudioNode::set_volume_db(n, MUTED_DB);
  }
  // play_varied() moves these two up to 1000 units along x, a tenth of the reach set here.
  for (Sound s : {DOG_AWAY, OWL})
    if (auto* p = dynamic_cast<AudioStreamPlayer2D*>(sound(s))) {
      p->set_max_distance(10000);
      p->set_attenuation(0);
    }
  connect_clock();
  // Set before the houses are connected, so no change they report can come too soon for the
  // handler.
  houses_.on_change = [this](bool entered) { on_house_change(entered); };
  // House areas are connected twice, on the next frame and again about a second later, so houses
  // that enter the tree in between are taken in as well.
  connect_houses_later(0.0).is_valid();
  connect_houses_later(1.0).is_valid();
  // The weather system may start after this node: it is looked for again
  // every frame until one exists.
  try_connect_weather();
  // The clock's signals tell only of changes, so the state at start is asked for once: directly if
  // the clock can say, else from its minutes.
  if (Node* clock = clock_.get()) {
    if (clock->has_method("is_night_time")) {
      is_night = clock->call("is_night_time").as_bool();
    } else if (clock->has_method("get_total_minutes")) {
      // The minutes count on over the days: 1500 minutes give 1500 / 60 = 25, and 25 % 24 = 1, so
      // one o'clock.
      int64_t total = clock->call("get_total_minutes").as_int();
      is_night = MinuteStep::night_hour((total / 60) % 24);
    }
    reevaluate();
  }
}

void EnvironmentAudio::connect_clock() {
  Node* clock = get_tree()->get_first_node_in_group("day_night");
  if (!clock) {
    print("Áudio ambiente: Nenhum gerenciador de dia/noite encontrado!");
    return;
  }
  // Kept because _ready() asks this same clock for its starting state after the signals are
  // connected.
  clock_ = Ref<Node>(clock);
  if (auto* night = find_signal<Signal<>>(clock, "night_started")) night->connect(this, [this] { on_night_started(); });
  if (auto* day = find_signal<Signal<>>(clock, "day_started"))
    day->connect(this, [this] { on_day_started().is_valid(); });
}

bool EnvironmentAudio::try_connect_weather() {
  // Returning here once a system is held keeps the handlers from being connected a second time.
  if (weather_) return true;
  Node* w = get_tree()->get_first_node_in_group("weather_system");
  if (!w) return false;
  weather_ = Ref<Node>(w);
  if (auto* rain = find_signal<Signal<double>>(w, "rain_intensity_changed"))
    rain->connect(this, [this](double level) { on_rain_intensity_changed(level); });
  if (auto* changed = find_signal<Signal<int64_t, std::string>>(w, "weather_changed"))
    changed->connect(this, [this](int64_t t, const std::string& name) { on_weather_changed(t, name); });
  int64_t type = 0;
  // The game's own weather system is read through its field; another node in the group must offer
  // "current_weather" as a property.
  if (auto* ws = dynamic_cast<WeatherSystem*>(w))
    type = int64_t(ws->current_weather);
  else
    type = w->get("current_weather").as_int();
  std::string name = w->has_method("get_weather_name") ? w->call("get_weather_name").as_string() : std::string();
  // The present rain and weather are passed through the same handlers as later signals, so a
  // system that was already running when it was found is heard at once.
  on_rain_intensity_changed(read_real(w, "_current_rain"));
  on_weather_changed(type, name);
  return true;
}

Routine<> EnvironmentAudio::connect_houses_later(double delay) {
  if (delay > 0) co_await get_tree()->wait(delay);
  co_await get_tree()->next_frame();
  houses_.connect_houses(this);
  // Reads the state outright, for a survivor who already stood in a house when its area was
  // connected.
  player_inside_house = houses_.inside();
}

void EnvironmentAudio::_process(double) {
  // Comes before the server check, so a dedicated server follows the weather too.
  if (!weather_) try_connect_weather();
  if (is_dedicated_server(this)) return;
  // Wind and crickets run all the time, silent when not wanted.
  for (Sound s : {WIND, CRICKET})
    if (sound(s) && !AudioNode::playing(sound(s))) AudioNode::play(sound(s));
}

double EnvironmentAudio::weather_target_rain() const { return read_real(weather_.get(), "_target_rain"); }

// --- re-evaluation ---

void EnvironmentAudio::reevaluate() {
  // The table is read only when the number is valid and the node really is a WeatherSystem;
  // otherwise the defaults of AmbientConfig decide.
  AmbientConfig cfg;  // the default row, for a weather system that has no table
  if (WeatherTable::is_valid(current_weather) && dynamic_cast<WeatherSystem*>(weather_.get()))
    cfg = WeatherSystem::get_ambient_config(WeatherType(current_weather));
  bool want_wind = is_night ? cfg.night_wind : cfg.day_wind;
  bool want_cricket = is_night ? cfg.night_cricket : cfg.day_cricket;
  auto apply = [this](Sound s, bool want, bool& audible) {
    // A newly wanted sound fades in over 6 seconds, one that stays wanted moves to its present
    // level in 3, as after a step indoors, and one no longer wanted fades out. The flag is needed
    // because wind and crickets go on playing while silent, so "playing" does not tell whether
    // they are heard.
    if (want && !audible) {
      fade_in(s, target_db(s));
      audible = true;
    } else if (want) {
      level_change(s, target_db(s));
    } else if (audible) {
      fade_out(s);
      audible = false;
    }
  };
  apply(WIND, want_wind, wind_audible);
  apply(CRICKET, want_cricket, cricket_audible);
  print("🎵 Ambiente aplicado — wind:{} cricket:{} | noite:{} | dentro de casa:{}", yes_no(wind_audible),
        yes_no(cricket_audible), yes_no(is_night), yes_no(player_inside_house));
}

// --- weather ---

void EnvironmentAudio::on_weather_changed(int64_t weather, const std::string&) {
  // An unknown number reads as no weather in particular: the default row.
  current_weather = WeatherTable::is_valid(weather) ? weather : 0;
  if (current_weather == int64_t(WeatherType::DARK_STORM_NIGHT)) {
    fade_in(THUNDER, target_db(THUNDER));
  } else if (AudioNode::playing(sound(THUNDER))) {
    fade_out(THUNDER);
  }
  reevaluate();
}

void EnvironmentAudio::on_rain_intensity_changed(double intensity) {
  // NaN and infinity count as no rain. The intensity only switches the sound: 0.02 and 0.9 lead to
  // the same target level.
  if (std::isfinite(intensity) && intensity > 0.01) {
    if (sound(RAIN) && !AudioNode::playing(sound(RAIN)) && !is_dedicated_server(this)) AudioNode::play(sound(RAIN));
    level_change(RAIN, target_db(RAIN));
  } else {
    fade_out(RAIN);
  }
}

// --- day and night ---

void EnvironmentAudio::on_night_started() {
  is_night = true;
  // Clears the way for one bird at the next dawn.
  bird_played_today = false;
  reevaluate();
}

Routine<> EnvironmentAudio::on_day_started() {
  print("📥 Dia começou");
  is_night = false;
  // The rain target is read a frame after the signal, so it includes what other listeners to the
  // same dawn have set by then.
  co_await get_tree()->next_frame();
  bool precipitation = weather_target_rain() > 0.01;
  if (bird_played_today) {
    print("⚠ bird_played_today já era true — pássaro não tocou");
  } else if (precipitation) {
    print("🌧 Precipitação ao amanhecer — pássaro suprimido");
    // A rainy dawn uses up the day's bird as well, so a second day start without a night between
    // stays silent.
    bird_played_today = true;
  } else {
    print("🐦 Tocando pássaro (único ao amanhecer)");
    if (Node* bird = sound(BIRD); bird && !is_dedicated_server(this)) {
      AudioNode::set_volume_db(bird, target_db(BIRD));
      AudioNode::play(bird);
    }
    bird_played_today = true;
  }
  reevaluate();
}

// --- houses ---

void EnvironmentAudio::on_house_change(bool entered) {
  // Indoors while any house area holds the survivor, so leaving one of two
  // overlapping houses keeps the indoor levels.
  player_inside_house = houses_.inside();
  print("{}", entered ? "🏠 Jogador entrou na casa" : "🏠 Jogador saiu da casa");
  reevaluate();
  // Only running players are touched, because fade_to() would start a stopped one. Wind and
  // crickets are left out since reevaluate() has just moved them.
  for (Sound s : {BIRD, DOG_AWAY, OWL, RAIN, THUNDER})
    if (AudioNode::playing(sound(s))) level_change(s, target_db(s));
}

// --- varied sounds ---

void EnvironmentAudio::_on_varied_song_timer_timeout() {
  double roll = get_tree()->rng().randf();
  // The roll must not exceed the chance: with 0.5, a roll of 0.3 plays and 0.7 does not.
  if (roll > varied_song_chance) {
    print("⏱ Chance não atingida (rolagem = {})", roll);
    return;
  }
  if (is_night) {
    print("🌙 Noite: tocando coruja");
    play_varied(OWL);
  } else {
    print("☀ Dia: tocando cachorro ao longe");
    play_varied(DOG_AWAY);
  }
}

void EnvironmentAudio::play_varied(Sound s) {
  auto* p = dynamic_cast<AudioStreamPlayer2D*>(sound(s));
  if (!p) return;
  // The roll and the move happen on a dedicated server too; only the playback is skipped there.
  float x = float(get_tree()->rng().randf_range(-1000, 1000));
  p->set_global_position(Vector2(x, 0));
  print("🎵 Som variado tocado na posição x = {}", x);
  if (is_dedicated_server(this)) return;
  p->set_volume_db(target_db(s));
  p->play();
}

// --- fades ---

void EnvironmentAudio::fade_to(Sound s, float target, double seconds) {
  Node* n = sound(s);
  if (!n) return;
  // The earlier fade has to end first, or two tweens would write the same volume. The new one
  // starts from the volume reached so far, so a fade broken off at -40 dB goes on from -40 without
  // a jump.
  if (sounds_[s].tween) sounds_[s].tween->kill();
  if (!AudioNode::playing(n) && !is_dedicated_server(this)) AudioNode::play(n);
  auto tw = create_tween();
  // The tween outlives this call, so it holds a Ref and looks the node up at each step instead of
  // keeping a raw pointer.
  Ref<Node> ref(n);
  tw->tween_method([ref](const Variant& v) { AudioNode::set_volume_db(ref.get(), float(v.as_float())); },
                   double(AudioNode::volume_db(n)), double(target), seconds)
      .set_trans(TransitionType::SINE)
      .set_ease(EaseType::IN_OUT);
  sounds_[s].tween = tw;
}

void EnvironmentAudio::fade_in(Sound s, float target) { fade_to(s, target, FADE_SECONDS); }
void EnvironmentAudio::level_change(Sound s, float target) { fade_to(s, target, LEVEL_SECONDS); }
// The player keeps playing, silent, as the older node did.
void EnvironmentAudio::fade_out(Sound s) {
  // A stopped player is left alone; fade_to() would start it just to fade it.
  if (!AudioNode::playing(sound(s))) return;
  fade_to(s, MUTED_DB, FADE_SECONDS);
}

}  // namespace game
