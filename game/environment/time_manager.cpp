/*
 * Derives the in-game time from the tree's clock and drives the canvas tint, the minute ticks and
 * the lamps from it. Each frame steps the clock, samples the active gradient and hands the whole
 * minutes to MinuteStep; a tick then reaches update_lights_by_time, which sets the lamps. Setting
 * the hour and receiving the host's time both go through rebase_to_minutes, so a jump takes the
 * same path as a running clock. Running lamp fades sit in fades_, which lets the lamp code be
 * called again at every tick without restarting them.
 */
#include "game/environment/time_manager.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/canvas/canvas_item.h"
#include "engine/canvas/point_light_2d.h"
#include "engine/core/log.h"
#include "engine/core/scene_tree.h"
#include "engine/core/tween.h"
#include "engine/io/content.h"
#include "engine/io/json.h"
#include "game/core/game_mode.h"
#include "game/core/settings_data.h"
#include "game/environment/minute_step.h"

namespace game {
using namespace engine;

namespace {
constexpr double PI = 3.14159265358979323846;

// Without a settings node the answer is true, the same as the default for an unset key.
bool setting_bool(const Node* any, const char* key) {
  auto* settings = any->get_tree()->get_root()->get_node<SettingsData>("SettingsData");
  if (!settings) return true;
  Variant v = settings->load_setting("gameplay", key, true);
  // A mistyped value reads as the default.
  return v.is(VariantType::BOOL) ? v.as_bool() : true;
}

template <class F>
void each_light(SceneTree* tree, const char* group, F&& fn) {
  for (Node* n : tree->get_nodes_in_group(group))
    if (auto* l = dynamic_cast<PointLight2D*>(n)) fn(l);
}
}  // namespace

// Finds the clock by its group, which it joins in _ready; before that, or for a node outside the
// tree, the result is null.
TimeManager* find_time_manager(const Node* any) {
  if (!any || !any->get_tree()) return nullptr;
  return dynamic_cast<TimeManager*>(any->get_tree()->get_first_node_in_group("day_night"));
}

TimeManager::TimeManager() : CanvasModulate("time_manager") {}
TimeManager::~TimeManager() = default;

void TimeManager::_bind_members(ClassInfo& info) {
  info.bind_signal("time_tick", &TimeManager::time_tick);
  info.bind_signal("night_started", &TimeManager::night_started);
  info.bind_signal("day_started", &TimeManager::day_started);
  info.bind_method("is_night_time", &TimeManager::is_night_time);
  info.bind_method("get_total_minutes", &TimeManager::get_total_minutes);
  info.bind_method("get_current_hour", &TimeManager::get_current_hour);
  info.bind_method("set_window_lights_allowed", &TimeManager::set_window_lights_allowed);
  info.bind_method("set_particles_enabled", &TimeManager::set_particles_enabled);
  info.bind_method("set_rain_gradient", &TimeManager::set_rain_gradient);
  info.bind_method("set_initial_hour", &TimeManager::set_initial_hour);
  info.bind_method("send_time_to_peer", &TimeManager::send_time_to_peer);
  info.bind_property("is_time_authority", &TimeManager::get_is_time_authority, &TimeManager::set_is_time_authority);
  info.bind_field("_particles_enabled", &TimeManager::_particles_enabled);
  info.bind_field("is_night", &TimeManager::is_night);
  info.bind_field("light_enabled", &TimeManager::light_enabled);
  info.bind_rpc("sync_time", &TimeManager::sync_time, {RpcCaller::HOST, true, RpcTransfer::RELIABLE});
}

// Stops that lack an offset or three numeric colour parts are skipped, and the rest still load.
// Alpha defaults to 1: offset 0.5 with colour [1, 0.5, 0] becomes an opaque orange at 0.5. If no
// stop survives the result is nullopt, so that the caller's fallback applies.
std::optional<Gradient> TimeManager::load_gradient(std::string_view path) {
  std::ifstream in(content().resolve(path), std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  auto doc = parse_json(ss.str());
  const Json* stops = doc && doc->is_object() ? json_field(*doc, "stops") : nullptr;
  if (!stops || !stops->is_array()) return std::nullopt;
  Gradient g;
  for (const Json& s : *stops) {
    const Json* c = s.is_object() ? json_field(s, "color") : nullptr;
    if (!c || !c->is_array() || c->size() < 3 || !json_field(s, "offset")) continue;
    float rgba[4] = {0, 0, 0, 1};
    bool ok = true;
    for (size_t i = 0; i < c->size() && i < 4; ++i) {
      if (!(*c)[i].is_number()) ok = false;
      else rgba[i] = (*c)[i].get<float>();
    }
    float offset = float(json_number(s, "offset", -1));
    if (!ok || !std::isfinite(offset)) continue;
    g.add_point(offset, Color(rgba[0], rgba[1], rgba[2], rgba[3]));
  }
  if (g.points().empty()) return std::nullopt;
  return g;
}

double TimeManager::now() const { return double(get_tree()->get_ticks_usec()) / 1e6; }

bool TimeManager::dedicated_server() const { return is_dedicated_server(this); }

void TimeManager::_ready() {
  add_to_group("day_night");
  if (gradient_texture && !gradient_texture->points().empty()) {
    day_gradient_ = *gradient_texture;
  } else if (auto g = load_gradient(DAY_NIGHT_GRADIENT)) {
    day_gradient_ = *g;
  } else {
    day_gradient_ = Gradient();
    day_gradient_.add_point(0, Color(0, 0, 0, 1));
    day_gradient_.add_point(1, Color(1, 1, 1, 1));
  }
  // Without its own rain gradient the rain look keeps the normal one.
  if (auto g = load_gradient(RAIN_DAY_NIGHT)) {
    rain_gradient_ = *g;
  } else {
    rain_gradient_ = day_gradient_;
  }
  // Only this pointer changes when the rain look is switched; both gradients stay loaded.
  active_gradient_ = &day_gradient_;
  // A dedicated server keeps the default of true for both flags and does not read the settings.
  if (!dedicated_server()) {
    _window_lights_allowed = setting_bool(this, "window_lights_enabled");
    _particles_enabled = setting_bool(this, "particle_effects");
  }
  if (!_window_lights_allowed)
    each_light(get_tree(), "light_high", [](PointLight2D* l) {
      l->set_energy(0);
      l->set_enabled(false);
    });
  if (!_particles_enabled) set_particles_enabled(false);
  // The handler is connected after this rebase and so misses any tick it emits. The direct call
  // below sets the lamps instead: hour 9.0 gives 540 minutes, passed on as day 0, 9:00.
  rebase_to_minutes(int64_t(INITIAL_HOUR * 60.0));
  time_tick.connect(this, &TimeManager::update_lights_by_time);
  int64_t m = int64_t(INITIAL_HOUR * 60.0);
  update_lights_by_time(m / 1440, (m % 1440) / 60, m % 60);
}

// Time is computed from the base, not summed from frame deltas, so slow or skipped frames add no
// drift. At speed 4, ten real seconds are 40 in-game minutes and a full day takes 360 seconds.
void TimeManager::advance_clock() {
  minutes_ = (now() - real_base_time) * INGAME_SPEED;
  time = minutes_ * INGAME_TO_REAL_MINUTE_DURATION;
}

// Midnight gives sin(-PI/2) = -1 and so 0, 06:00 gives 0.5 and noon gives 1. The curve is
// symmetric, so 18:00 is 0.5 again and dusk takes the same colours as dawn.
double TimeManager::gradient_position() const { return (std::sin(time - PI / 2) + 1) / 2; }

void TimeManager::_process(double) {
  advance_clock();
  if (!dedicated_server()) {
    Color c = active_gradient_->sample(float(gradient_position()));
    set_color(c);
  }
  recalculate_time();
}

int64_t TimeManager::get_total_minutes() const {
  return MinuteStep::whole_minutes(minutes_);
}

// Chooses the base for which advance_clock carries on from m. With now at 100 s, m = 540 and speed
// 4 the base is 100 - 135 = -35, and (100 + 35) * 4 is 540 again. A negative base is normal. The
// node must be in the tree and the speed must not be zero.
void TimeManager::rebase_to_minutes(int64_t m) {
  minutes_ = double(m);
  time = minutes_ * INGAME_TO_REAL_MINUTE_DURATION;
  real_base_time = now() - double(m) / INGAME_SPEED;
  recalculate_time();
}

void TimeManager::recalculate_time() {
  MinuteStep::step(get_total_minutes(), past_minute, past_hour, is_night, time_tick, night_started, day_started);
}

// The hour may have a fraction, cut to whole minutes: 9.5 becomes 570.
void TimeManager::set_initial_hour(double h) {
  INITIAL_HOUR = h;
  rebase_to_minutes(int64_t(h * 60.0));
}

void TimeManager::set_is_time_authority(bool on) {
  is_time_authority_ = on;
  if (!on) return;
  // The hook is made once and stays when authority is given up, so switching back on does not send
  // the time twice. send_time_to_peer checks the authority again for each peer.
  if (!peer_hooked_ && get_tree()) {
    peer_hooked_ = true;
    get_multiplayer()->peer_connected.connect(this, [this](int id) {
      if (id != get_multiplayer()->get_unique_id()) send_time_to_peer(id);
    });
  }
  print("[Time Authority] Ativado.");
}

void TimeManager::send_time_to_peer(int64_t peer_id) {
  if (!is_time_authority_ && !dedicated_server()) {
    print_warning("[TimeManager] send_time_to_peer chamado sem ser autoridade!");
    return;
  }
  // The fraction of the running minute is lost, which at speed 4 is less than a quarter of a real
  // second.
  int64_t minutes = get_total_minutes();
  print("[TimeManager] Enviando tempo {} min para peer {}", minutes, peer_id);
  rpc_id(int(peer_id), "sync_time", minutes);
}

void TimeManager::sync_time(int64_t total_minutes) {
  // A clock that is itself the source must not be moved by a received one.
  if (dedicated_server() || is_time_authority_) return;
  // Only the host's clock counts, also when a client runs its own call here.
  int sender = get_multiplayer()->get_remote_sender_id();
  if (sender != 0 && sender != get_multiplayer()->get_host_id()) {
    print_warning("[TimeManager] sync_time recusado: peer {} não é o host", sender);
    return;
  }
  // The upper limit also keeps the value far inside the range where a double holds whole minutes
  // exactly.
  if (total_minutes < 0 || total_minutes > MAX_SYNC_MINUTES) {
    print_warning("[TimeManager] sync_time recusado: {} minutos fora de 0..{}", total_minutes, MAX_SYNC_MINUTES);
    return;
  }
  // The minute step inside the rebase turns night or day when the hour says
  // so, and signals it once.
  rebase_to_minutes(total_minutes);
  print("[sync_time] Tempo sincronizado: total_minutes = {} | hora atual: {}", total_minutes, get_current_hour());
}

void TimeManager::set_rain_gradient(bool enable) {
  if (enable == _using_rain_gradient) return;
  _using_rain_gradient = enable;
  active_gradient_ = enable ? &rain_gradient_ : &day_gradient_;
  print("[TimeManager] Gradiente de chuva: {}", enable ? "true" : "false");
}

void TimeManager::set_particles_enabled(bool enabled) {
  _particles_enabled = enabled;
  for (Node* n : get_tree()->get_nodes_in_group("grass"))
    if (n->has_method("set_particles_enabled")) n->call("set_particles_enabled", {Variant(enabled)});
}

// Forbidding the lights cuts the "light_high" group at once, while the floor and window lamps fade
// out through apply_lamps.
void TimeManager::set_window_lights_allowed(bool allowed) {
  _window_lights_allowed = allowed;
  each_light(get_tree(), "light_high", [&](PointLight2D* l) {
    if (!allowed || !light_enabled) {
      // The fade has to be killed before energy is written, or its next step would overwrite the
      // 0.
      if (auto it = fades_.find(l); it != fades_.end() && it->second.tween) it->second.tween->kill();
      fades_.erase(l);
      l->set_energy(0);
      l->set_enabled(false);
    } else {
      light_on_to(l, HIGH_ENERGY);
    }
  });
  show_lamp_heads(light_enabled && allowed);
  apply_lamps();
}

void TimeManager::update_lights_by_time(int64_t, int64_t hour, int64_t minute) {
  double t = double(hour) + double(minute) / 60.0;
  // The lit span crosses midnight, hence "or" and not "and". With 18.7 and 5.45, 18:41 is off,
  // 23:00 and 05:26 are on, and 05:28 is off.
  bool on = t >= LIGHT_ON_HOUR || t < LIGHT_OFF_HOUR;
  if (on != light_enabled) light_enabled = on;
  // Lamp heads are sprites: they follow the lamps at every tick, so heads
  // placed since the last one catch up within a minute.
  show_lamp_heads(light_enabled);
  // Called at every tick, not just on a change, so that lamps added later are picked up too. Lamps
  // already settled or fading to the right level are left as they are.
  apply_lamps();
}

void TimeManager::show_lamp_heads(bool on) {
  for (Node* n : get_tree()->get_nodes_in_group("light"))
    if (auto* item = dynamic_cast<CanvasItem*>(n); item && !dynamic_cast<PointLight2D*>(n)) item->set_visible(on);
}

void TimeManager::apply_lamps() {
  apply_group("light_floor", FLOOR_ENERGY);
  apply_group("light_window", WINDOW_ENERGY);
  apply_glass_and_high();
}

void TimeManager::apply_group(const char* group, float energy) {
  bool lit = light_enabled && _window_lights_allowed;
  each_light(get_tree(), group, [&](PointLight2D* l) {
    if (lit) {
      light_on_to(l, energy);
    } else if (l->is_enabled()) {
      light_off(l);
    }
  });
}

// An entry in fades_ means that a fade is running; a lamp without one is settled at its present
// energy.
void TimeManager::light_on_to(PointLight2D* light, float energy) {
  auto it = fades_.find(light);
  // The map is keyed by address, and a new light can get the address of a freed one. An entry
  // whose reference is not this light is stale and must not count as its fade.
  if (it != fades_.end() && it->second.light != light) {
    fades_.erase(it);
    it = fades_.end();
  }
  // Already there, or on its way: leave it.
  if (light->is_enabled() && it != fades_.end() && it->second.target == energy) return;
  if (light->is_enabled() && it == fades_.end() && light->get_energy() == energy) return;
  // A lamp caught while fading out turns round from its present energy, without a jump.
  if (it != fades_.end() && it->second.tween) it->second.tween->kill();
  light->set_enabled(true);
  auto tw = create_tween();
  tw->tween_property(light, "energy", double(energy), LAMP_FADE_SECONDS)
      .set_trans(TransitionType::SINE)
      .set_ease(EaseType::IN_OUT);
  // The callback uses the pointer only as a map key and does not dereference it, so it may outlive
  // the light.
  const PointLight2D* key = light;
  tw->tween_callback([this, key] { fades_.erase(key); });
  fades_[light] = LampFade{Ref<PointLight2D>(light), tw, energy};
}

void TimeManager::light_off(PointLight2D* light, std::function<void()> done) {
  auto it = fades_.find(light);
  if (it != fades_.end() && it->second.light != light) {
    fades_.erase(it);
    it = fades_.end();
  }
  if (!light->is_enabled()) {
    if (done) done();
    return;
  }
  // This is the usual case while lamps go out: at speed 4 a 1.5 s fade spans about six minute
  // ticks, and each tick asks again.
  if (it != fades_.end() && it->second.target == 0.0f) {
    // Already fading out: the new caller waits for the same end.
    if (done) it->second.tween->finished.connect(this, [done] { done(); });
    return;
  }
  if (it != fades_.end() && it->second.tween) it->second.tween->kill();
  auto tw = create_tween();
  tw->tween_property(light, "energy", 0.0, LAMP_FADE_SECONDS).set_trans(TransitionType::SINE).set_ease(EaseType::IN_OUT);
  Ref<PointLight2D> ref(light);
  const PointLight2D* key = light;
  // The reference is checked because the light may be freed during the fade. The entry is erased
  // before done runs, so done finds the lamp settled.
  tw->tween_callback([this, ref, key, done] {
    if (PointLight2D* l = ref.get()) l->set_enabled(false);
    fades_.erase(key);
    if (done) done();
  });
  fades_[light] = LampFade{ref, tw, 0.0f};
}

// The glass appears as soon as the lamps come on, but goes only when the last high lamp has
// finished fading.
void TimeManager::apply_glass_and_high() {
  if (light_enabled) {
    // Makes the callbacks of an unfinished switch-off out of date, so they cannot hide the glass
    // that is shown next.
    ++glass_generation_;
    show_glass();
    each_light(get_tree(), "light_high", [&](PointLight2D* l) {
      if (!_window_lights_allowed) {
        l->set_energy(0);
        l->set_enabled(false);
      } else {
        light_on_to(l, HIGH_ENERGY);
      }
    });
    return;
  }
  // Collected first so that the counter starts at the full number. With three lamps it runs 3, 2,
  // 1, 0, and only the third end hides the glass.
  std::vector<PointLight2D*> on;
  each_light(get_tree(), "light_high", [&](PointLight2D* l) {
    if (l->is_enabled()) on.push_back(l);
  });
  if (on.empty()) {
    hide_glass();
    return;
  }
  // Each tick during the fade starts a new count, and only the newest one may hide the glass.
  uint64_t generation = ++glass_generation_;
  auto left = std::make_shared<size_t>(on.size());
  for (PointLight2D* l : on)
    light_off(l, [this, left, generation] {
      if (--*left == 0 && generation == glass_generation_) hide_glass();
    });
}

// Direct children are shown as well, one level deep; hide_glass changes only the nodes in the
// group.
void TimeManager::show_glass() {
  for (Node* n : get_tree()->get_nodes_in_group("light_glass")) {
    auto* item = dynamic_cast<CanvasItem*>(n);
    if (!item || dynamic_cast<PointLight2D*>(n)) continue;
    item->set_visible(true);
    for (Node* c : n->get_children())
      if (auto* d = dynamic_cast<CanvasItem*>(c); d && !dynamic_cast<PointLight2D*>(c)) d->set_visible(true);
  }
}

void TimeManager::hide_glass() {
  for (Node* n : get_tree()->get_nodes_in_group("light_glass"))
    if (auto* item = dynamic_cast<CanvasItem*>(n); item && !dynamic_cast<PointLight2D*>(n)) item->set_visible(false);
}

}  // namespace game
