/*
 * Decides the weather and turns it into tint, fog, rain, lightning and sound. The parent clock's
 * tick drives _on_time_tick, which on the authority rolls a period's weather, starts a blend
 * through set_weather and sends the result with sync_weather; receivers jump straight to it
 * through apply_weather_instant. Both paths write the targets that _process eases toward and
 * refresh the clock's rain gradient and the ambient sounds. Lightning runs on its own countdown
 * and borrows the clock's colour during a flash. On a dedicated server the levels and the strike
 * countdown still advance, while flashes, fog, wind, rain sound and thunder are skipped.
 */
#include "game/environment/weather_system.h"

#include <cmath>

#include "engine/canvas/canvas_item.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/timer.h"
#include "engine/core/tween.h"
#include "game/core/game_mode.h"
#include "game/environment/audio_node.h"
#include "game/environment/time_manager.h"

namespace game {
using namespace engine;

namespace {
// Closes the fraction f of the gap: toward(0, 0.8, 0.25) is 0.2, and a second step gives 0.35.
// Called per frame with speed * delta, it slows down near the target.
double toward(double value, double target, double f) { return value + (target - value) * f; }
Color toward(Color value, Color target, double f) {
  return Color(float(toward(value.r, target.r, f)), float(toward(value.g, target.g, f)),
               float(toward(value.b, target.b, f)), float(toward(value.a, target.a, f)));
}
bool has_wind(WeatherType t) {
  return t == WeatherType::WINDY || t == WeatherType::THUNDERSTORM || t == WeatherType::BLIZZARD ||
         t == WeatherType::DARK_STORM_NIGHT;
}
}  // namespace

WeatherSystem::WeatherSystem() : Node("WeatherSystem") {}
WeatherSystem::~WeatherSystem() = default;

void WeatherSystem::_bind_members(ClassInfo& info) {
  info.bind_signal("rain_intensity_changed", &WeatherSystem::rain_intensity_changed);
  info.bind_signal("weather_changed", &WeatherSystem::weather_changed);
  info.bind_signal("lightning_strike", &WeatherSystem::lightning_strike);
  info.bind_field("_current_rain", &WeatherSystem::_current_rain);
  info.bind_field("_target_rain", &WeatherSystem::_target_rain);
  info.bind_field("current_day", &WeatherSystem::current_day);
  info.bind_method("is_raining", &WeatherSystem::is_raining);
  info.bind_method("is_storming", &WeatherSystem::is_storming);
  info.bind_method("is_foggy", &WeatherSystem::is_foggy);
  info.bind_method("get_weather_name", &WeatherSystem::get_weather_name);
  info.bind_method("send_weather_to_peer", &WeatherSystem::send_weather_to_peer);
  info.bind_property("is_weather_authority", &WeatherSystem::get_is_weather_authority,
                     &WeatherSystem::set_is_weather_authority);
  // _on_time_tick and send_weather_to_peer call this by its string, so the name and the argument
  // order must change in all these places together.
  info.bind_rpc("sync_weather", &WeatherSystem::sync_weather, {RpcCaller::HOST, true, RpcTransfer::RELIABLE});
}

bool WeatherSystem::dedicated_server() const { return is_dedicated_server(this); }

bool WeatherSystem::is_storming() const {
  return current_weather == WeatherType::THUNDERSTORM || current_weather == WeatherType::DARK_STORM_NIGHT;
}

void WeatherSystem::set_is_weather_authority(bool on) {
  is_weather_authority_ = on;
  print("[WeatherSystem] is_weather_authority = {}", on ? "true" : "false");
}

void WeatherSystem::_ready() {
  add_to_group("weather_system");
  // Null under a parent that is not a TimeManager; no tick is connected then, and uses of the
  // clock check for null.
  time_manager_ = Ref<TimeManager>(dynamic_cast<TimeManager*>(get_parent()));
  uint64_t seed = (uint64_t(get_tree()->rng().randi()) << 32) | get_tree()->rng().randi();
  _rng.set_seed(seed);
  if (TimeManager* tm = time_manager_.get(); tm && !tm->time_tick.is_connected(this, &WeatherSystem::_on_time_tick))
    tm->time_tick.connect(this, &WeatherSystem::_on_time_tick);
  ambient_setup();
  if (debug_force_initial_weather)
    call_deferred([this] {
      // Period 0 counts as already rolled, so a tick inside it does not replace the forced
      // weather.
      current_day = 0;
      apply_weather_instant(debug_initial_weather);
      print("[WeatherSystem] DEBUG: clima inicial forçado → {}", WeatherTable::name(debug_initial_weather));
    });
  print("[WeatherSystem] Inicializado.");
}

void WeatherSystem::_process(double delta) {
  const bool show = !dedicated_server();
  _current_tint = toward(_current_tint, _target_tint, tint_transition_speed * delta);
  TimeManager* tm = time_manager_.get();
  if (tm && show) {
    if (_double_flash_pending) {
      // The second flash of a dark storm night has its own countdown, so it
      // shows after the first has ended.
      _double_flash_delay -= delta;
      if (_double_flash_delay <= 0) {
        _double_flash_pending = false;
        const LightningLook* look = WeatherTable::lightning(current_weather);
        double d = look ? look->flash_duration : _flash_duration;
        // While a flash is showing, the clock holds the flash colour, so the base saved earlier is
        // kept as the one to return to.
        if (!_flash_active) _base_color_before_flash = tm->get_color();
        // If the weather lost its lightning during the delay, the last flash's colour and duration
        // serve instead. On a dark storm night this flash lasts 0.6 * 0.22 = 0.132 seconds.
        _flash_color = (look ? look->flash : _flash_color) * 0.6f;
        _flash_color.a = 1;
        _flash_duration = 0.6 * d;
        _flash_timer = _flash_duration;
        _flash_active = true;
      }
    }
    if (_flash_active) {
      _flash_timer -= delta;
      if (_flash_timer <= 0) {
        _flash_active = false;
      } else {
        // t falls from 1 to 0, so the colour starts at the flash and returns to the saved base:
        // with a quarter of the time left it is three quarters of the way back.
        double t = _flash_timer / _flash_duration;
        tm->set_color(toward(_flash_color, _base_color_before_flash, 1 - t));
      }
    }
    // The tint waits for the flash to end, or it would darken it. A tint channel of 0.3 multiplies
    // the clock's colour by 0.58; a channel of 1 leaves it as it is.
    if (!_flash_active) {
      Color base = tm->get_color();
      Color c(float(base.r * (0.4 + 0.6 * _current_tint.r)), float(base.g * (0.4 + 0.6 * _current_tint.g)),
              float(base.b * (0.4 + 0.6 * _current_tint.b)), base.a);
      tm->set_color(c);
    }
  }
  _current_fog = toward(_current_fog, _target_fog, fog_transition_speed * delta);
  if (CanvasItem* fog = fog_overlay.get(); fog && show) {
    fog->set_visible(_current_fog > 0.01);
    Color m = fog->get_modulate();
    m.a = float(_current_fog * 0.55);
    fog->set_modulate(m);
  }
  step_rain(delta);
  if (show) step_rain_audio(delta);
  ambient_every_frame();
  if (WeatherTable::lightning(current_weather)) lightning_step(delta);
}

void WeatherSystem::step_rain(double delta) {
  _current_rain = toward(_current_rain, _target_rain, rain_transition_speed * delta);
  // Close enough is there: a blend toward dry ends at exactly 0, so the
  // rain particles stop.
  if (std::abs(_current_rain - _target_rain) <= RAIN_STEP) _current_rain = _target_rain;
  // Small moves add up until they pass RAIN_STEP, which spares listeners a signal per frame. The
  // second case publishes a target reached by a smaller move, such as 0.203 after 0.2. The initial
  // -1 in _last_emitted_rain makes a first call publish even a level of 0.
  if (std::abs(_current_rain - _last_emitted_rain) > RAIN_STEP ||
      (_current_rain == _target_rain && _last_emitted_rain != _target_rain)) {
    _last_emitted_rain = _current_rain;
    rain_intensity_changed.emit(_current_rain);
  }
}

void WeatherSystem::step_rain_audio(double delta) {
  Node* a = rain_audio.get();
  if (!a) return;
  // Twice the rain speed, capped at 1 so that a long frame lands on the target volume instead of
  // passing it.
  double f = std::min(1.0, 2 * rain_transition_speed * delta);
  if (_current_rain > 0.01) {
    if (!AudioNode::playing(a)) {
      // Starting muted lets the blend below fade the sound in.
      AudioNode::set_volume_db(a, MUTED_DB);
      AudioNode::play(a);
    }
    // The level in decibels: 1 gives 0 dB and 0.5 about -6 dB. The lower clamp keeps log10 away
    // from 0.
    double target = 20 * std::log10(std::clamp(_current_rain, 0.01, 1.0));
    AudioNode::set_volume_db(a, float(toward(AudioNode::volume_db(a), target, f)));
  } else if (AudioNode::playing(a)) {
    AudioNode::set_volume_db(a, float(toward(AudioNode::volume_db(a), MUTED_DB, f)));
    // The blend nears -80 dB ever more slowly, so -79 already counts as silent.
    if (AudioNode::volume_db(a) <= -79.0f) AudioNode::stop(a);
  }
}

void WeatherSystem::lightning_step(double delta) {
  _lightning_timer -= delta;
  if (_lightning_timer > 0) return;
  strike();
  const LightningLook* look = WeatherTable::lightning(current_weather);
  // Drawn after the strike from the current weather's range: 4 to 20 seconds in a thunderstorm,
  // 1.2 to 4.5 on a dark storm night.
  if (look) _lightning_timer = _rng.randf_range(look->interval_min, look->interval_max);
}

void WeatherSystem::strike() {
  const LightningLook* look = WeatherTable::lightning(current_weather);
  if (!look) return;
  TimeManager* tm = time_manager_.get();
  if (tm && !dedicated_server()) {
    _flash_duration = look->flash_duration;
    _flash_color = look->flash;
    _base_color_before_flash = tm->get_color();
    tm->set_color(_flash_color);
    _flash_timer = look->flash_duration;
    _flash_active = true;
    if (current_weather == WeatherType::DARK_STORM_NIGHT) {
      _double_flash_pending = true;
      // Counted from the strike, so the first flash's 0.22 seconds are included: the second one
      // starts 0.26 to 0.32 seconds after it.
      _double_flash_delay = look->flash_duration + _rng.randf_range(0.04, 0.1);
    }
  }
  Vector2 at(float(_rng.randf_range(-2000, 2000)), float(_rng.randf_range(-1000, 0)));
  // Emitted on a dedicated server too, where the flash above is skipped.
  lightning_strike.emit(at);
  if (thunder_audio) {
    double delay = _rng.randf_range(0.2, 2.0);
    if (current_weather == WeatherType::DARK_STORM_NIGHT) delay = _rng.randf_range(0.05, 0.8);
    thunder_after(delay).is_valid();
  } else {
    print("[WeatherSystem] ⚡ Raio — {}", get_weather_name());
  }
}

Routine<> WeatherSystem::thunder_after(double delay) {
  co_await get_tree()->wait(delay);
  // Resolved again after the wait, because the player may have been freed meanwhile. The weather
  // is also read now, so the 4 dB applies if the dark storm night is still on.
  if (Node* t = thunder_audio.get()) {
    if (current_weather == WeatherType::DARK_STORM_NIGHT) AudioNode::set_volume_db(t, 4.0f);
    if (!dedicated_server()) AudioNode::play(t);
  }
  print("[WeatherSystem] ⚡ Raio — {}", get_weather_name());
}

// Uses the seed and the period and draws nothing from _rng, so peers holding the same seed get the
// same weather for a period.
WeatherType WeatherSystem::roll_weather_for_day(int64_t period_id) const {
  return WeatherTable::roll(_rng.get_seed(), period_id);
}

void WeatherSystem::_on_time_tick(int64_t day, int64_t hour, int64_t minute) {
  // The soundscape's night rule and the six o'clock bird come first.
  bool night = hour >= 18 || hour < 5;
  // Night runs from 18:00 to 4:59. Acting on the change alone avoids reapplying the sounds every
  // tick.
  if (night != _ambient_is_night) {
    _ambient_is_night = night;
    if (night) {
      _ambient_bird_played_today = false;
      print("[WeatherSystem] Fallback: noite detectada via time_tick. Resetando flag do pássaro.");
    } else {
      print("[WeatherSystem] Fallback: dia detectado via time_tick.");
    }
    ambient_apply_for_weather();
  }
  check_morning_bird(hour, minute);
  // The sound steps above run on every peer that gets ticks; from here on the authority goes
  // alone.
  if (!is_weather_authority_) return;
  // An interval of 0 or less becomes 1, which keeps the division below valid. Day 3, hour 5 is
  // hour 77: period 3 with 24-hour periods, period 12 with 6-hour ones.
  int64_t interval = std::max<int64_t>(1, weather_change_interval_hours);
  int64_t period = (day * 24 + hour) / interval;
  if (period == current_day) return;
  current_day = period;
  WeatherType next = roll_weather_for_day(period);
  // Must come before the rpc, which also runs locally: sync_weather then finds this weather
  // already current and returns, so the authority keeps its gradual blend instead of jumping.
  set_weather(next);
  rpc("sync_weather", int64_t(next), period, int64_t(_rng.get_seed()));
  print("[WeatherSystem] Período {} → {} (broadcast)", period, WeatherTable::name(next));
}

void WeatherSystem::set_weather(WeatherType t) {
  // Repeating the current weather restarts no sound or lightning countdown and emits nothing.
  if (t == current_weather) return;
  current_weather = t;
  const WeatherLook& look = WeatherTable::look(t);
  _target_tint = look.tint;
  _target_fog = look.fog;
  _target_rain = look.rain;
  if (const LightningLook* l = WeatherTable::lightning(t))
    _lightning_timer = _rng.randf_range(3.0, 2 * l->interval_min);
  if (Node* w = wind_audio.get(); w && !dedicated_server()) {
    if (has_wind(t)) {
      if (!AudioNode::playing(w)) AudioNode::play(w);
      if (t == WeatherType::DARK_STORM_NIGHT) AudioNode::set_volume_db(w, 3.0f);
    } else {
      AudioNode::stop(w);
    }
  }
  update_time_manager_gradient();
  weather_changed.emit(int64_t(t), std::string(look.name));
  on_ambient_weather_changed(t);
  // The target is passed because the current level has not begun to move yet.
  on_ambient_rain_intensity_changed(_target_rain);
}

// Has no early return for the current weather, so a sync also brings a half-finished blend to its
// end.
void WeatherSystem::apply_weather_instant(WeatherType t) {
  current_weather = t;
  const WeatherLook& look = WeatherTable::look(t);
  _target_tint = _current_tint = look.tint;
  _target_fog = _current_fog = look.fog;
  _target_rain = _current_rain = look.rain;
  // Marks the level as published, so step_rain does not emit it a second time.
  _last_emitted_rain = look.rain;
  rain_intensity_changed.emit(look.rain);
  if (CanvasItem* fog = fog_overlay.get(); fog && !dedicated_server()) {
    Color m = fog->get_modulate();
    m.a = float(look.fog * 0.55);
    fog->set_modulate(m);
    fog->set_visible(look.fog > 0.01);
  }
  update_time_manager_gradient();
  on_ambient_weather_changed(t);
  on_ambient_rain_intensity_changed(_target_rain);
}

void WeatherSystem::update_time_manager_gradient() {
  bool rainy = WeatherTable::look(current_weather).rain_gradient;
  for (Node* n : get_tree()->get_nodes_in_group("day_night"))
    if (n->has_method("set_rain_gradient")) {
      // The first node in the group with this method ends the search, and the direct call below is
      // not made.
      n->call("set_rain_gradient", {Variant(rainy)});
      return;
    }
  // The clock joins its group after this node starts; reach it directly.
  if (TimeManager* tm = time_manager_.get()) tm->set_rain_gradient(rainy);
}

void WeatherSystem::apply_rain_shader_to_chunks(double level) {
  // Chunks that lack the chosen method or are queued for deletion are passed over.
  const char* method = level > 0.01 ? "apply_rain_shader" : "remove_rain_shader";
  for (Node* n : get_tree()->get_nodes_in_group("chunk"))
    if (!n->is_queued_for_deletion() && n->has_method(method)) n->call(method);
}

void WeatherSystem::sync_weather(int64_t weather_type, int64_t day, int64_t rng_seed) {
  int sender = get_multiplayer()->get_remote_sender_id();
  // Sender 0 is a call made locally, such as the authority's own rpc. A refused call changes
  // nothing.
  if (sender != 0 && sender != get_multiplayer()->get_host_id()) {
    print_warning("[WeatherSystem] sync_weather recusado: peer {} não é o host", sender);
    return;
  }
  auto t = WeatherTable::from_int(weather_type);
  if (!t) {
    print_warning("[WeatherSystem] sync_weather recusado: tipo {} fora de 0..{}", weather_type,
                  WeatherTable::COUNT - 1);
    return;
  }
  if (is_weather_authority_ && *t == current_weather) return;
  // The cast restores all 64 bits of the seed, which travels as a signed number. With seed and
  // period taken over, this peer would roll the same weathers if it became the authority.
  _rng.set_seed(uint64_t(rng_seed));
  current_day = day;
  apply_weather_instant(*t);
  print("[WeatherSystem] sync_weather recebido: {}", WeatherTable::name(*t));
}

void WeatherSystem::send_weather_to_peer(int64_t peer_id) {
  if (!is_weather_authority_) {
    print("[WeatherSystem] Não sou autoridade, ignorando send_weather_to_peer.");
    return;
  }
  print("[WeatherSystem] Enviando clima para peer {}: {}", peer_id, get_weather_name());
  // Sends the stored state without a new roll, so the peer gets the weather now in force.
  rpc_id(int(peer_id), "sync_weather", int64_t(current_weather), current_day, int64_t(_rng.get_seed()));
}

}  // namespace game
