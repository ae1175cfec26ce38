/*
 * Sways a vegetation piece by writing a sine of the clock into its own copy of the sprite's
 * material. _ready turns the collision shape off and starts load(), which waits a frame, finds the
 * siblings, copies the material and turns the shape on again. From then on _process reads the
 * weather and camera answers shared by the pieces, hides the piece out of view and updates the
 * skew. Derived areas join in through the hooks called along the way.
 */
#include "game/vegetation/sway_area.h"

#include <cmath>

#include "engine/canvas/canvas_item.h"
#include "engine/canvas/shader_material.h"
#include "engine/canvas/viewport.h"
#include "engine/core/class_info.h"
#include "engine/core/scene_tree.h"
#include "engine/physics/collision_shape_2d.h"
#include "game/core/game_mode.h"
#include "game/environment/time_manager.h"
#include "game/environment/weather_system.h"

namespace game {
using namespace engine;

namespace {
constexpr double TAU = 6.28318530717958647692;
// Set once, so the per-frame write builds no text.
const std::string& skew_key() {
  static const std::string key = SwayArea::SKEW;
  return key;
}
}  // namespace

// The first caller in a frame asks the questions and later callers read the stored answers. The
// reference points at that one store, which the next refill overwrites, so copy whatever must
// outlast the frame.
const VegetationEnvironment::Snapshot& VegetationEnvironment::now(SceneTree* tree) {
  // One tree's answers for one frame; a root's id is never reused, so
  // another tree never reads them.
  static struct {
    ObjectID root;
    uint64_t frame = 0;
    Snapshot answers;
  } last;
  static const Snapshot none;
  // Without a tree the defaults stand: dry, day and no view, which leaves a piece's visibility
  // alone.
  if (!tree) return none;
  const ObjectID root = tree->get_root()->get_instance_id();
  if (last.root != root || last.frame != tree->get_frames()) {
    last.root = root;
    last.frame = tree->get_frames();
    // Cleared first, so a frame without a viewport does not keep the last one's view.
    last.answers = Snapshot();
    last.answers.raining = ask_raining(tree);
    last.answers.night = ask_night(tree);
    if (Viewport* vp = Viewport::find(tree->get_root())) {
      last.answers.has_view = true;
      // A piece is tested by a single point, so the margin keeps it drawn while its origin is just
      // outside the view but its leaves may still reach in.
      last.answers.view = vp->get_visible_world_rect().grow(VIEW_MARGIN);
    }
  }
  return last.answers;
}

bool VegetationEnvironment::ask_raining(SceneTree* tree) {
  Node* n = tree ? tree->get_first_node_in_group("weather_system") : nullptr;
  if (!n) return false;
  if (auto* w = dynamic_cast<WeatherSystem*>(n)) return w->is_raining();
  return n->has_method("is_raining") && n->call("is_raining").as_bool(false);
}

bool VegetationEnvironment::ask_night(SceneTree* tree) {
  Node* n = tree ? tree->get_first_node_in_group("day_night") : nullptr;
  if (!n) return false;
  if (auto* t = dynamic_cast<TimeManager*>(n)) return t->is_night_time();
  if (n->has_method("is_night_time")) return n->call("is_night_time").as_bool(false);
  if (n->has_method("get_current_hour")) {
    // An unreadable hour counts as 12, which is day. Hours 18 and 4 are night, 5 is day.
    int64_t hour = n->call("get_current_hour").as_int(12);
    return hour >= 18 || hour < 5;
  }
  return false;
}

// An empty result differs from false: it tells the caller to look for the answer elsewhere.
std::optional<bool> VegetationEnvironment::clock_particles_enabled(SceneTree* tree) {
  Node* n = tree ? tree->get_first_node_in_group("day_night") : nullptr;
  if (!n) return std::nullopt;
  if (auto* t = dynamic_cast<TimeManager*>(n)) return t->_particles_enabled;
  if (n->has_property("_particles_enabled")) return n->get("_particles_enabled").as_bool(true);
  return std::nullopt;
}

SwayArea::Wind SwayArea::roll_wind(RandomNumberGenerator& rng, bool raining) {
  Wind w{};
  if (raining) {
    w.amplitude = RAIN_AMPLITUDE + rng.randf_range(-RAIN_AMP_VARIATION, RAIN_AMP_VARIATION);
    w.speed = RAIN_SPEED + rng.randf_range(-RAIN_SPD_VARIATION, RAIN_SPD_VARIATION);
  } else {
    w.amplitude = DRY_AMPLITUDE + rng.randf_range(-DRY_AMP_VARIATION, DRY_AMP_VARIATION);
    w.speed = DRY_SPEED + rng.randf_range(-DRY_SPD_VARIATION, DRY_SPD_VARIATION);
  }
  // The floors matter for the dry speed: 0.3 give or take 0.3 can fall to 0, which would stop the
  // sway, so it is lifted to 0.1. Dry amplitudes run from 1 to 3 and rain stays near 5, above the
  // floor.
  w.amplitude = std::max(MIN_AMPLITUDE, w.amplitude);
  w.speed = std::max(MIN_SPEED, w.speed);
  return w;
}

SwayArea::SwayArea(std::string name) : Area2D(std::move(name)) {}
SwayArea::~SwayArea() = default;

void SwayArea::_bind_members(ClassInfo& info) {
  info.bind_field("my_phase", &SwayArea::my_phase);
  info.bind_field("my_amplitude", &SwayArea::my_amplitude);
  info.bind_field("my_speed", &SwayArea::my_speed);
  info.bind_field("current_idle_skew", &SwayArea::current_idle_skew);
  info.bind_field("carregamento_concluido", &SwayArea::carregamento_concluido);
}

CollisionShape2D* SwayArea::shape() const { return find_child_of_type<CollisionShape2D>(); }

void SwayArea::set_shape_disabled_deferred(bool disabled) {
  Ref<CollisionShape2D> s(shape());
  // Compared with the shape's present state, not with a change still queued: an opposite request
  // made before the queue runs is dropped.
  if (!s || s->is_disabled() == disabled) return;
  call_deferred([s, disabled] {
    if (CollisionShape2D* c = s.get()) c->set_disabled(disabled);
  });
}

void SwayArea::_ready() {
  // A random start within the full cycle keeps neighbours from swaying in step.
  my_phase = get_tree()->rng().randf_range(0.0, TAU);
  // Nothing triggers the piece while it loads.
  set_shape_disabled_deferred(true);
  // Only drawn: a dedicated server keeps the piece still and untouchable.
  if (is_dedicated_server(this)) {
    set_process(false);
    return;
  }
  on_loading_started();
  (void)load();
}

Routine<> SwayArea::load() {
  co_await get_tree()->next_frame();
  Node* parent = get_parent();
  sprite_ = Ref<CanvasItem>(parent ? dynamic_cast<CanvasItem*>(parent->get_node_or_null(sprite_name)) : nullptr);
  if (auto* piece = dynamic_cast<Node2D*>(parent)) {
    piece_ = Ref<CanvasItem>(piece);
    // Read once: the view test in _process takes the piece to stay where it loaded.
    piece_at_ = piece->get_global_position();
  }
  on_siblings_found();
  carregar_grama();
}

void SwayArea::carregar_grama() {
  if (CanvasItem* s = sprite_.get(); s && s->get_material()) {
    // A copy of its own, so this piece sways apart from its twins.
    material_ = s->get_material()->duplicate();
    s->set_material(material_);
  }
  on_material_copied();
  set_shape_disabled_deferred(false);
  carregamento_concluido = true;
  // Rain must be known before the roll, which picks its range from last_rain_, and before
  // on_loaded(), where derived areas read it.
  last_rain_ = VegetationEnvironment::ask_raining(get_tree());
  apply_wind_values();
  on_loaded();
}

void SwayArea::apply_wind_values() {
  Wind w = roll_wind(get_tree()->rng(), last_rain_);
  my_amplitude = w.amplitude;
  my_speed = w.speed;
}

void SwayArea::_process(double) {
  // Without a material nothing below runs, the view test and the hooks included.
  if (!carregamento_concluido || !material_ || !sprite_) return;
  SceneTree* tree = get_tree();
  const VegetationEnvironment::Snapshot& env = VegetationEnvironment::now(tree);
  // Off the camera's view the piece is not drawn (nor walked by the drawing).
  bool shown = true;
  if (CanvasItem* piece = piece_.get(); piece && env.has_view) {
    shown = env.view.has_point(piece_at_);
    if (piece->is_visible() != shown) piece->set_visible(shown);
  }
  bool raining = env.raining;
  // Rain and the frame hook are handled even out of view, so the state is current when the piece
  // is seen again. The new wind is rolled before the hook hears of the change.
  if (raining != last_rain_) {
    last_rain_ = raining;
    apply_wind_values();
    on_rain_changed();
  }
  on_frame();
  // The lean is worked out from the clock alone: one that nobody sees can
  // wait until it is seen again.
  if (!shown) return;
  double t = double(tree->get_ticks_msec()) / 1000.0;
  // With amplitude 2, speed 0.25 and phase 0, one second is a quarter of a cycle, so the skew is
  // at its peak of 2.
  current_idle_skew = std::sin(t * my_speed * TAU + my_phase) * my_amplitude;
  material_->set_shader_parameter(skew_key(), skew_value());
}

}  // namespace game
