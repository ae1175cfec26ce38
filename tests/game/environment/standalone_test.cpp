// The environment pieces that run on their own: the parallax fog, the
// self-timed rain and the rain-layer registry.
#include "engine/canvas/canvas_frame.h"
#include "engine/canvas/viewport.h"
#include "engine/core/log.h"
#include "engine/physics/character_body_2d.h"
#include "engine/ui/color_rect.h"
#include "game/environment/parallax_fog.h"
#include "game/environment/rain_controller.h"
#include "game/environment/rain_manager.h"
#include "tests/game/environment/environment_fixture.h"

using namespace env_test;

namespace {
constexpr double STEP = 1.0 / 60.0;

// Steps until `done` holds (at most `limit` seconds); the seconds taken.
template <class F>
double step_until(SceneTree& tree, F done, double limit) {
  int steps = 0;
  while (!done() && steps < int(limit * 60)) {
    tree.advance_frames(1);
    ++steps;
  }
  return steps * STEP;
}

template <class T>
T* add_scene(Node* parent, const char* path) {
  return dynamic_cast<T*>(parent->add_child_node(content().instantiate(path)));
}
}  // namespace

// One whole cycle: up in 15 s to the peak drawn at start, held for at least
// the redrawn minimum, down in 15 s, clear for 30 s to a little over (fresh
// thresholds every step), then up again to the same peak. Without a body
// under a sibling "player" the layer never scrolls.
TEST_F(EnvironmentFixture, FogRisesHoldsFallsAndStaysClearInACycle) {
  auto* fog = add_scene<ParallaxFog>(tree.get_root(), ParallaxFog::SCENE);
  ASSERT_TRUE(fog && fog->fog_rect());
  EXPECT_EQ(fog->get_repeat_size(), Vector2(2000, 1000));
  EXPECT_EQ(fog->fog_rect()->get_mouse_filter(), Control::MouseFilter::IGNORE);
  EXPECT_DOUBLE_EQ(fog->get_density(), 0.0);
  const double peak = fog->densidade_maxima, hold_min = fog->tempo_mantido_minimo;
  EXPECT_GE(peak, 0.2);
  EXPECT_LE(peak, 1.0);
  EXPECT_GE(hold_min, 30.0);
  EXPECT_LE(hold_min, 120.0);

  tree.advance(7.5);
  EXPECT_NEAR(fog->get_density(), peak / 2, 0.01);
  EXPECT_NEAR(step_until(tree, [&] { return !fog->aumentando_nevoa; }, 20) + 7.5, 15.0, 0.05);
  EXPECT_DOUBLE_EQ(fog->get_density(), peak);
  double held = step_until(tree, [&] { return fog->diminuindo_nevoa; }, 200);
  EXPECT_GE(held, hold_min - STEP);
  EXPECT_LE(held, 120.0 + STEP);
  EXPECT_DOUBLE_EQ(fog->get_density(), peak);
  EXPECT_NEAR(step_until(tree, [&] { return fog->invisivel; }, 20), 15.0, 0.05);
  EXPECT_DOUBLE_EQ(fog->get_density(), 0.0);
  double clear = step_until(tree, [&] { return fog->aumentando_nevoa; }, 200);
  EXPECT_GE(clear, 30.0 - STEP);
  EXPECT_LE(clear, 40.0);
  tree.advance(16.0);
  EXPECT_DOUBLE_EQ(fog->get_density(), peak);
  EXPECT_EQ(fog->get_offset(), Vector2());
}

// The layer stands at minus the body's position times the scroll scale,
// wrapped (sign kept) by the mirror size; the copies then cover the view.
TEST_F(EnvironmentFixture, FogScrollsAgainstTheSurvivorAndWraps) {
  auto* holder = tree.get_root()->create_child<Node>("map_world");
  auto* player = holder->create_child<Node>("player");
  auto* body = player->create_child<CharacterBody2D>("body");
  auto* fog = add_scene<ParallaxFog>(holder, ParallaxFog::SCENE);
  ASSERT_TRUE(fog);
  const struct {
    Vector2 body, scale, offset;
  } cases[] = {
      {{2500, -1300}, {1, 1}, {-500, 300}},
      {{-4100, 250}, {1, 1}, {100, -250}},
      {{3000, 3000}, {0.5f, 0.25f}, {-1500, -750}},
  };
  Viewport::of(&tree)->set_window_size({1920, 1080});
  for (const auto& c : cases) {
    body->set_position(c.body);
    fog->set_scroll_scale(c.scale);
    tree.advance_frames(1);
    EXPECT_NEAR(fog->get_offset().x, c.offset.x, 1e-3) << c.body.x;
    EXPECT_NEAR(fog->get_offset().y, c.offset.y, 1e-3) << c.body.y;
    // Every pixel of the view lies under one copy of the 2000 by 1000 rect.
    CanvasFrame frame = build_canvas_frame(tree);
    ASSERT_EQ(frame.layers.size(), 1u);
    std::vector<Rect2> copies;
    for (const DrawItem& d : frame.layers[0].items)
      if (d.item == fog->fog_rect()) copies.emplace_back(d.transform.origin, Vector2(2000, 1000));
    for (Vector2 p : {Vector2(0, 0), Vector2(1919, 0), Vector2(0, 1079), Vector2(1919, 1079), Vector2(960, 540)})
      EXPECT_EQ(std::count_if(copies.begin(), copies.end(), [&](const Rect2& r) { return r.has_point(p); }), 1)
          << p.x << "," << p.y;
  }
}

// A shower: the wait, the rise at 1/time_to_increase a second to the drawn
// peak, the hold (raining), the fall, and the next wait; the particles'
// amount ratio follows at every step.
TEST_F(EnvironmentFixture, SelfTimedRainRunsItsShowerCycle) {
  auto* rain = add_scene<RainController>(tree.get_root(), RainController::SCENE);
  ASSERT_TRUE(rain);
  const double wait = rain->time_to_increase;
  EXPECT_GE(wait, 10.0);
  EXPECT_LE(wait, 30.0);
  EXPECT_NEAR(step_until(tree, [&] { return rain->state == "increasing"; }, 40), wait, 2 * STEP);
  const double peak = rain->max_amount_ratio, rise = rain->time_to_increase, hold = rain->time_at_max;
  const double fall = rain->time_to_decrease;
  EXPECT_GE(peak, 0.01);
  EXPECT_LE(peak, 1.0);
  EXPECT_FALSE(rain->is_raining());
  tree.advance(peak * rise / 2);
  EXPECT_NEAR(rain->get_amount_ratio(), peak / 2, 0.02);
  EXPECT_NEAR(step_until(tree, [&] { return rain->state == "holding"; }, 40) + peak * rise / 2, peak * rise,
              2 * STEP);
  EXPECT_TRUE(rain->is_raining());
  EXPECT_FLOAT_EQ(rain->get_amount_ratio(), float(peak));
  EXPECT_NEAR(step_until(tree, [&] { return rain->state == "decreasing"; }, 40), hold, 2 * STEP);
  EXPECT_TRUE(rain->is_raining());
  EXPECT_NEAR(step_until(tree, [&] { return rain->state == "waiting"; }, 40), peak * fall, 2 * STEP);
  EXPECT_FALSE(rain->is_raining());
  EXPECT_EQ(rain->get_amount_ratio(), 0.0f);
  EXPECT_GE(rain->time_to_increase, 10.0 - STEP);
}

namespace {
// A layer that takes the registry's switch.
class SwitchedLayer : public Node {
  HT_OBJECT(SwitchedLayer, Node)
 public:
  using Node::Node;
  static void _bind_members(ClassInfo& info) { info.bind_method("set_rain_enabled", &SwitchedLayer::set_rain_enabled); }
  void set_rain_enabled(bool on) { calls.push_back(on); }
  std::vector<bool> calls;
};
}  // namespace

// Registered once however often registered, told the state at once and at
// each change; freed layers and layers without the switch are skipped; the
// change is logged and signalled also with no layers at all.
TEST_F(EnvironmentFixture, RainRegistrySwitchesItsLayers) {
  LogCapture log;
  auto* manager = add_scene<RainManager>(tree.get_root(), RainManager::SCENE);
  ASSERT_TRUE(manager);
  EXPECT_TRUE(log.contains("RainManager iniciado"));
  std::vector<bool> signalled;
  manager->rain_toggled.connect([&](bool on) { signalled.push_back(on); });
  manager->set_rain(false);
  EXPECT_TRUE(log.contains("Chuva configurada para: INATIVA"));
  EXPECT_TRUE(log.contains("Chuva alterada: DESATIVADA"));
  EXPECT_EQ(signalled, std::vector<bool>{false});

  auto* a = tree.get_root()->create_child<SwitchedLayer>("a");
  auto* b = tree.get_root()->create_child<SwitchedLayer>("b");
  auto* plain = tree.get_root()->create_child<Node>("plain");
  manager->register_rain_layer(a);
  manager->register_rain_layer(a);
  // A layer may also register itself by name, as scenes do.
  manager->call("register_rain_layer", {Variant(b->get_instance_id())});
  manager->register_rain_layer(plain);
  EXPECT_EQ(manager->rain_layers.size(), 3u);
  EXPECT_EQ(log.count("Camada registrada no RainManager: a"), 1u);
  EXPECT_EQ(a->calls, std::vector<bool>{false});
  EXPECT_EQ(b->calls, std::vector<bool>{false});
  b->queue_free();
  tree.advance_frames(1);
  manager->toggle_rain();
  EXPECT_TRUE(manager->get_rain_state());
  EXPECT_EQ(a->calls, (std::vector<bool>{false, true}));
  EXPECT_TRUE(log.contains("Chuva alterada: ATIVADA"));
  manager->call("unregister_rain_layer", {Variant(a->get_instance_id())});
  manager->set_rain(false);
  EXPECT_EQ(a->calls, (std::vector<bool>{false, true}));
  EXPECT_EQ(signalled, (std::vector<bool>{false, true, false}));
}
