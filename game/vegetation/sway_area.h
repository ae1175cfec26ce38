#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/core/math.h"
#include "engine/core/object.h"
#include "engine/core/routine.h"
#include "engine/physics/area_2d.h"

namespace engine {
class CanvasItem;
class CollisionShape2D;
class RandomNumberGenerator;
class SceneTree;
class ShaderMaterial;
}  // namespace engine

namespace game {

// What the vegetation asks of the match: whether it rains (the first
// "weather_system"), whether it is night and whether particles are allowed
// (the first "day_night"). Rain and night are asked once a frame for every
// piece of the tree together, so thousands of pieces cost two questions.
class VegetationEnvironment {
 public:
  struct Snapshot {
    bool raining = false;
    bool night = false;
    // What the camera shows, grown by a plant's height and lean.
    bool has_view = false;
    engine::Rect2 view;
  };
  static constexpr float VIEW_MARGIN = 160.0f;
  // This frame's answers.
  static const Snapshot& now(engine::SceneTree* tree);
  // False without a weather system.
  static bool ask_raining(engine::SceneTree* tree);
  // Never night without a clock; its is_night_time, else its hour (18 to 5).
  static bool ask_night(engine::SceneTree* tree);
  // The clock's _particles_enabled, or nothing when there is no such clock.
  static std::optional<bool> clock_particles_enabled(engine::SceneTree* tree);
};

// The trigger area of a vegetation piece: the part both the grass and the
// tree areas share. When ready it waits a frame (its shape off meanwhile),
// takes a copy of its sibling sprite's material so the piece sways on its
// own, and draws its own phase, amplitude and speed; from then on it writes
// the material's "skew" every frame, rolling new wind values whenever rain
// starts or stops. Drawn only: nothing here is sent to other peers.
class SwayArea : public engine::Area2D {
  HT_OBJECT(SwayArea, engine::Area2D)
 public:
  static constexpr double DRY_AMPLITUDE = 2.0;
  static constexpr double DRY_AMP_VARIATION = 1.0;
  static constexpr double DRY_SPEED = 0.3;  // cycles per second
  static constexpr double DRY_SPD_VARIATION = 0.3;
  static constexpr double RAIN_AMPLITUDE = 5.0;
  static constexpr double RAIN_AMP_VARIATION = 0.1;
  static constexpr double RAIN_SPEED = 1.0;
  static constexpr double RAIN_SPD_VARIATION = 0.1;
  static constexpr double MIN_AMPLITUDE = 0.5;
  static constexpr double MIN_SPEED = 0.1;
  static constexpr const char* SKEW = "skew";

  struct Wind {
    double amplitude;
    double speed;
  };
  // One draw of a piece's wind, from `rng`.
  static Wind roll_wind(engine::RandomNumberGenerator& rng, bool raining);

  explicit SwayArea(std::string name = {});
  ~SwayArea() override;
  static void _bind_members(engine::ClassInfo& info);

  // The sibling sprite's node name.
  std::string sprite_name = "sprite";

  double my_phase = 0.0;
  double my_amplitude = 0.0;
  double my_speed = 0.0;
  double current_idle_skew = 0.0;
  bool carregamento_concluido = false;

  bool is_loaded() const { return carregamento_concluido; }
  bool last_rain() const { return last_rain_; }
  engine::CanvasItem* get_sprite() const { return sprite_.get(); }
  // The piece's own copy of the sprite's material (null before loading or
  // when the sprite has none).
  engine::ShaderMaterial* get_sway_material() const { return material_.get(); }

  void _ready() override;
  void _process(double delta) override;

 protected:
  // Step 3 of loading (before the frame's wait).
  virtual void on_loading_started() {}
  // The sprite was looked for; the tree looks for its leaves here.
  virtual void on_siblings_found() {}
  // After the material copy, before the shape comes back.
  virtual void on_material_copied() {}
  // Loading is over (wind rolled).
  virtual void on_loaded() {}
  virtual void on_rain_changed() {}
  // Each frame after the rain test, before the skew is written.
  virtual void on_frame() {}
  // What goes to "skew".
  virtual double skew_value() const { return current_idle_skew; }

  void apply_wind_values();
  engine::CollisionShape2D* shape() const;
  void set_shape_disabled_deferred(bool disabled);

 private:
  engine::Routine<> load();
  void carregar_grama();

  engine::Ref<engine::CanvasItem> sprite_;
  // The piece (the area's parent): drawn only while the camera shows it.
  engine::Ref<engine::CanvasItem> piece_;
  engine::Vector2 piece_at_;
  std::shared_ptr<engine::ShaderMaterial> material_;
  bool last_rain_ = false;
};

}  // namespace game
