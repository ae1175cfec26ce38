// The ambient soundscape of WeatherSystem: what this peer hears of the day,
// the night and the weather. Nothing here is sent; random choices are the
// peer's own.
#include <cmath>

#include "engine/audio/audio_stream_player_2d.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "game/environment/audio_node.h"
#include "game/environment/time_manager.h"
#include "game/environment/weather_system.h"

namespace game {
using namespace engine;

namespace {
constexpr double SILENT_DB = WeatherSystem::MUTED_DB + 2;       // counts as silent for a fade out
constexpr double NO_START_DB = WeatherSystem::MUTED_DB + 5;     // a level change does not start a player
constexpr double RAIN_START_DB = WeatherSystem::MUTED_DB + 10;  // a level change starts the rain bed
}  // namespace

Timer* WeatherSystem::varied_timer() const { return get_node<Timer>("varied_song_timer"); }

// The reduction is added, so it has to be negative to make a sound quieter: a normal level of -10
// with a reduction of -8 gives -18 indoors.
float WeatherSystem::ambient_target(Sound s) const {
  return sounds_[s].normal_db + float(_ambient_player_inside_house ? ambient_inside_house_volume_reduction : 0.0);
}

void WeatherSystem::ambient_setup() {
  if (Timer* t = varied_timer(); t && !t->timeout.is_connected(this, &WeatherSystem::on_varied_song_timer_timeout))
    t->timeout.connect(this, &WeatherSystem::on_varied_song_timer_timeout);
  for (int i = 0; i < SOUND_COUNT; ++i) {
    Node* n = get_node_or_null(SOUND_NAMES[i]);
    // A node of another kind under an expected name is treated as if it were absent.
    if (!AudioNode::is_audio(n)) n = nullptr;
    sounds_[i].node = Ref<Node>(n);
    // The level set in the scene must be read before the player is muted on the next line; it is
    // the base for every later target. A second run of this setup would record the muted level
    // instead.
    sounds_[i].normal_db = AudioNode::volume_db(n);
    AudioNode::set_volume_db(n, MUTED_DB);
  }
  for (Sound s : {DOG_AWAY, OWL})
    if (auto* p = dynamic_cast<AudioStreamPlayer2D*>(sound(s))) {
      p->set_max_distance(10000);
      p->set_attenuation(0);
    }
  // Both beds run from the start at the muted level, and ambient_apply_for_weather later raises
  // the ones that the hour and weather call for.
  if (!dedicated_server()) {
    AudioNode::play(sound(WIND));
    AudioNode::play(sound(CRICKET));
  }
  // The clock is this node's parent; it joins "day_night" only after this
  // node has started, so it is taken directly.
  Node* clock = time_manager_.get();
  if (!clock) clock = get_tree()->get_first_node_in_group("day_night");
  if (auto* tm = dynamic_cast<TimeManager*>(clock)) {
    if (!tm->night_started.is_connected(this, &WeatherSystem::on_ambient_night_started))
      tm->night_started.connect(this, &WeatherSystem::on_ambient_night_started);
    // The day handler is a routine, so a lambda starts it and lets it run on by itself.
    tm->day_started.connect(this, [this] { on_ambient_day_started().is_valid(); });
    day_night_ref_ = Ref<Node>(tm);
  } else {
    print_warning("[WeatherSystem] Gerenciador de dia/noite não encontrado.");
  }
  houses_.on_change = [this](bool entered) { on_house_change(entered); };
  ambient_connect_houses_later(0.0).is_valid();
  // Looks again a second later, for houses that were not there at the first pass.
  ambient_connect_houses_later(1.0).is_valid();
  // Deferred because the parent clock starts after this node, and its night flag is not settled
  // until then.
  call_deferred([this] { ambient_initial_state(); });
}

Routine<> WeatherSystem::ambient_connect_houses_later(double delay) {
  if (delay > 0) co_await get_tree()->wait(delay);
  co_await get_tree()->next_frame();
  houses_.connect_houses(this);
  _ambient_player_inside_house = houses_.inside();
}

// A clock of another type is asked for its hour instead: 18 to 23 and 0 to 4 count as night, 5 to
// 17 as day.
void WeatherSystem::ambient_initial_state() {
  Node* clock = day_night_ref_.get();
  if (!clock) clock = get_tree()->get_first_node_in_group("day_night");
  if (auto* tm = dynamic_cast<TimeManager*>(clock)) {
    _ambient_is_night = tm->is_night_time();
  } else if (clock && clock->has_method("get_current_hour")) {
    int64_t h = clock->call("get_current_hour").as_int();
    _ambient_is_night = h >= 18 || h < 5;
  }
  print("[WeatherSystem] Estado inicial — noite: {}", _ambient_is_night ? "true" : "false");
  ambient_apply_for_weather();
}

// --- fades ---

void WeatherSystem::ambient_fade_in(Sound s, float target) {
  Node* n = sound(s);
  if (!n || dedicated_server()) return;
  // Two tweens on one player would both write its volume, so the old one goes first. The new fade
  // begins at the present volume, which lets a half-finished fade out turn round smoothly.
  if (sounds_[s].tween) sounds_[s].tween->kill();
  if (!AudioNode::playing(n)) AudioNode::play(n);
  auto tw = create_tween();
  // The tween holds a reference and not the raw pointer, because the player may be freed before
  // the fade ends.
  Ref<Node> ref(n);
  tw->tween_method([ref](const Variant& v) { AudioNode::set_volume_db(ref.get(), float(v.as_float())); },
                   double(AudioNode::volume_db(n)), double(target), ambient_fade_duration)
      .set_trans(TransitionType::SINE)
      .set_ease(EaseType::IN_OUT);
  sounds_[s].tween = tw;
}

void WeatherSystem::ambient_fade_out(Sound s) {
  Node* n = sound(s);
  if (!n) return;
  if (sounds_[s].tween) sounds_[s].tween->kill();
  sounds_[s].tween.reset();
  // A player that is already silent is stopped at once, with no fade to wait for.
  if (AudioNode::volume_db(n) <= SILENT_DB) {
    if (AudioNode::playing(n)) AudioNode::stop(n);
    return;
  }
  auto tw = create_tween();
  Ref<Node> ref(n);
  tw->tween_method([ref](const Variant& v) { AudioNode::set_volume_db(ref.get(), float(v.as_float())); },
                   double(AudioNode::volume_db(n)), double(MUTED_DB), ambient_fade_duration)
      .set_trans(TransitionType::SINE)
      .set_ease(EaseType::IN_OUT);
  // The level is tested again at the end, so a player that has been made louder in the meantime is
  // not cut off.
  tw->tween_callback([ref] {
    Node* p = ref.get();
    if (p && AudioNode::playing(p) && AudioNode::volume_db(p) <= SILENT_DB) AudioNode::stop(p);
  });
  sounds_[s].tween = tw;
}

// Moves a sound to a new level in half the usual fade time. Unlike ambient_fade_in, it leaves a
// stopped player alone when the target is close to muted.
void WeatherSystem::ambient_fade(Sound s, float target) {
  Node* n = sound(s);
  if (!n || dedicated_server()) return;
  // The rain bed is muted before it starts, so it rises from silence and not from the level it was
  // last left at.
  if (s == RAIN && target > RAIN_START_DB && !AudioNode::playing(n)) {
    AudioNode::set_volume_db(n, MUTED_DB);
    AudioNode::play(n);
  }
  // A difference under 1 dB is ignored: -12.4 stays when -12 is asked for. Frequent calls would
  // otherwise keep starting new fades.
  if (std::abs(AudioNode::volume_db(n) - target) < 1.0f) return;
  if (sounds_[s].tween) sounds_[s].tween->kill();
  sounds_[s].tween.reset();
  if (!AudioNode::playing(n)) {
    if (target <= NO_START_DB) return;
    AudioNode::play(n);
  }
  auto tw = create_tween();
  Ref<Node> ref(n);
  tw->tween_method([ref](const Variant& v) { AudioNode::set_volume_db(ref.get(), float(v.as_float())); },
                   double(AudioNode::volume_db(n)), double(target), ambient_fade_duration / 2)
      .set_trans(TransitionType::SINE)
      .set_ease(EaseType::IN_OUT);
  sounds_[s].tween = tw;
}

// Cuts the sound without a fade. The muted level is put back so that a later fade in begins from
// silence.
void WeatherSystem::ambient_stop_sound(Sound s) {
  if (sounds_[s].tween) sounds_[s].tween->kill();
  sounds_[s].tween.reset();
  if (Node* n = sound(s)) {
    AudioNode::stop(n);
    AudioNode::set_volume_db(n, MUTED_DB);
  }
}

// --- re-evaluation ---

void WeatherSystem::ambient_apply_for_weather() {
  // The target is tested as well, so the dry sounds already give way while the rain is still
  // building up.
  if (is_raining() || _target_rain > RAIN_STEP) {
    // The audible flags record what is wanted, not what is playing. Clearing them here limits the
    // fade out to one per shower and lets the dry branch below fade the sound in again.
    if (_ambient_wind_audible) ambient_fade_out(WIND), _ambient_wind_audible = false;
    if (_ambient_cricket_audible) ambient_fade_out(CRICKET), _ambient_cricket_audible = false;
    ambient_suppress_other_sounds();
    ambient_reapply_active_sounds();
    return;
  }
  AmbientConfig cfg = get_ambient_config(current_weather);
  bool want_wind = _ambient_is_night ? cfg.night_wind : cfg.day_wind;
  bool want_cricket = _ambient_is_night ? cfg.night_cricket : cfg.day_cricket;
  // A sound that becomes wanted fades in, one that stays wanted only has its level adjusted, as
  // after entering a house, and one no longer wanted fades out. The flag changes only at the two
  // switches.
  auto apply = [this](Sound s, bool want, bool& audible) {
    if (want && !audible) {
      ambient_fade_in(s, ambient_target(s));
      audible = true;
    } else if (want) {
      ambient_fade(s, ambient_target(s));
    } else if (audible) {
      ambient_fade_out(s);
      audible = false;
    }
  };
  apply(WIND, want_wind, _ambient_wind_audible);
  apply(CRICKET, want_cricket, _ambient_cricket_audible);
}

void WeatherSystem::ambient_suppress_other_sounds() {
  for (Sound s : {BIRD, DOG_AWAY, OWL, SEA})
    if (AudioNode::playing(sound(s))) ambient_fade_out(s);
  if (Timer* t = varied_timer(); t && !t->is_stopped()) {
    t->stop();
    // Records that the rain stopped the timer, so ambient_every_frame restarts it only in that
    // case.
    varied_timer_suppressed_ = true;
  }
}

// Rain is in one of three states. While it sets in, its level is adjusted; while it dies away,
// with _current_rain at 0.3 for example, it is left alone; at 0.05 or less a player still running
// is ended.
void WeatherSystem::ambient_reapply_active_sounds() {
  bool setting_in = _target_rain > RAIN_STEP;
  bool fading_out = !setting_in && _current_rain > 0.05;
  if (setting_in) {
    ambient_fade(RAIN, ambient_target(RAIN));
  } else if (!fading_out && AudioNode::playing(sound(RAIN))) {
    // Rain that can still be heard fades out, while a nearly muted player is simply stopped.
    if (AudioNode::volume_db(sound(RAIN)) > NO_START_DB)
      ambient_fade_out(RAIN);
    else
      ambient_stop_sound(RAIN);
  }
  for (Sound s : {BIRD, DOG_AWAY, OWL, SEA})
    if (AudioNode::playing(sound(s))) ambient_fade(s, ambient_target(s));
  if (WeatherTable::lightning(current_weather)) {
    // Thunder is started here because ambient_fade would not start it for a target near the muted
    // level.
    if (!AudioNode::playing(sound(THUNDER)) && !dedicated_server()) AudioNode::play(sound(THUNDER));
    ambient_fade(THUNDER, ambient_target(THUNDER));
  } else if (AudioNode::playing(sound(THUNDER))) {
    ambient_fade_out(THUNDER);
  }
}

// Thunder fades in with a lightning weather but is cut at once when the weather changes to one
// without.
void WeatherSystem::on_ambient_weather_changed(WeatherType t) {
  if (WeatherTable::lightning(t)) {
    ambient_fade_in(THUNDER, ambient_target(THUNDER));
  } else if (AudioNode::playing(sound(THUNDER))) {
    ambient_stop_sound(THUNDER);
  }
  ambient_apply_for_weather();
}

// The intensity only decides whether rain is heard, not how loud it is: 0.2 and 0.9 lead to the
// same target, and 0.01 or less fades it out. The chunks do receive the exact value.
void WeatherSystem::on_ambient_rain_intensity_changed(double intensity) {
  if (intensity > 0.01) {
    ambient_fade(RAIN, ambient_target(RAIN));
  } else {
    ambient_fade_out(RAIN);
  }
  apply_rain_shader_to_chunks(intensity);
}

// --- day and night ---

void WeatherSystem::on_ambient_night_started() {
  _ambient_is_night = true;
  // Nightfall clears the mark, which allows one bird for the coming morning.
  _ambient_bird_played_today = false;
  ambient_apply_for_weather();
}

Routine<> WeatherSystem::on_ambient_day_started() {
  print("[WeatherSystem] 📥 Dia começou (signal day_started)");
  _ambient_is_night = false;
  co_await get_tree()->next_frame();
  if (_ambient_bird_played_today) {
    print("[WeatherSystem] ⏭ Pássaro já foi tocado hoje");
  } else if (is_raining()) {
    // The mark stays clear here, so check_morning_bird can still play the bird at six.
    print("[WeatherSystem] 🌧 Chuva ao amanhecer – pássaro será tentado mais tarde");
  } else {
    print("[WeatherSystem] 🐦 Tocando pássaro ao amanhecer (sem chuva)");
    ambient_play_bird();
    _ambient_bird_played_today = true;
  }
}

// Second chance for a dawn that was rained out, open from 06:00 to 06:04. Rain leaves the mark
// clear, so a later call inside those minutes tries again; from 06:05 the morning passes without a
// bird.
void WeatherSystem::check_morning_bird(int64_t hour, int64_t minute) {
  if (hour != 6 || minute > 4 || _ambient_bird_played_today) return;
  if (is_raining()) {
    print("[WeatherSystem] ⏸ Backup das 6h adiado – ainda chovendo");
    return;
  }
  print("[WeatherSystem] 🐦 Tocando pássaro (backup das 6h – sem chuva)");
  ambient_play_bird();
  _ambient_bird_played_today = true;
}

void WeatherSystem::ambient_play_bird() {
  // The caller is not told about this early return, which is why both callers test for rain before
  // they mark the bird as played.
  if (is_raining()) {
    print("[WeatherSystem] 🐦 Pássaro suprimido devido à chuva");
    return;
  }
  Node* n = sound(BIRD);
  if (!n || dedicated_server()) return;
  // Set directly, since setup or an earlier fade out may have left the player muted.
  AudioNode::set_volume_db(n, ambient_target(BIRD));
  AudioNode::play(n);
}

void WeatherSystem::on_varied_song_timer_timeout() {
  if (is_raining()) return;
  // With a chance of 0.3, a draw of 0.42 plays nothing and a draw of 0.1 goes on.
  if (get_tree()->rng().randf() > ambient_varied_song_chance) return;
  if (_ambient_is_night) {
    print("[WeatherSystem] 🌙 Tocando coruja");
    ambient_play_varied(OWL);
  } else {
    print("[WeatherSystem] ☀ Tocando cachorro ao longe");
    ambient_play_varied(DOG_AWAY);
  }
}

void WeatherSystem::ambient_play_varied(Sound s) {
  auto* p = dynamic_cast<AudioStreamPlayer2D*>(sound(s));
  if (!p || dedicated_server()) return;
  // Each play draws a new global x from -1000 to 1000, with y at 0.
  p->set_global_position(Vector2(float(get_tree()->rng().randf_range(-1000, 1000)), 0));
  p->set_volume_db(ambient_target(s));
  p->play();
}

// --- houses ---

void WeatherSystem::on_house_change(bool entered) {
  // The event tells only the direction of one crossing, so the state is read from houses_, which
  // also covers leaving one house while inside another.
  _ambient_player_inside_house = houses_.inside();
  if (entered)
    print("[WeatherSystem] 🏠 Jogador entrou na casa");
  else
    print("[WeatherSystem] 🏠 Jogador saiu da casa");
  ambient_apply_for_weather();
  // In dry weather the call above handles just wind and crickets; this one brings the other
  // playing sounds to the new level.
  ambient_reapply_active_sounds();
}

void WeatherSystem::ambient_every_frame() {
  if (dedicated_server()) return;
  // A bed whose stream has run out is started again for as long as its flag says it is wanted.
  if (_ambient_wind_audible && sound(WIND) && !AudioNode::playing(sound(WIND))) AudioNode::play(sound(WIND));
  if (_ambient_cricket_audible && sound(CRICKET) && !AudioNode::playing(sound(CRICKET)))
    AudioNode::play(sound(CRICKET));
  // When the rain has died away, wind and crickets come back and so do the
  // varied sounds, without waiting for dusk, dawn or a house.
  bool raining = is_raining();
  // True only on the frame where rain stops counting as falling, and only if no new rain is on its
  // way.
  if (was_raining_ && !raining && _target_rain <= RAIN_STEP) {
    ambient_apply_for_weather();
    if (Timer* t = varied_timer(); t && varied_timer_suppressed_ && t->is_stopped()) {
      t->start();
      varied_timer_suppressed_ = false;
    }
  }
  // Stored last, so that the next frame compares against this one.
  was_raining_ = raining;
}

}  // namespace game
