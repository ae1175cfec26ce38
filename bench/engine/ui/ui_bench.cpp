#include <benchmark/benchmark.h>

#include "engine/canvas/canvas_frame.h"
#include "engine/canvas/node_2d.h"
#include "tests/engine/ui/sample_screen.h"

using namespace engine;

namespace {
// The sample screen plus an inventory-like grid of mixed controls on top,
// about 300 controls in all, every one of them on screen.
struct Screen {
  SceneTree tree;
  GuiManager* gui;
  test_ui::SampleScreen sample;
  std::vector<TextLabel*> counters;
  int controls = 0;
  explicit Screen(int target) : gui(GuiManager::of(&tree)), sample(test_ui::build_sample_screen(tree)) {
    auto* layer = tree.get_root()->create_child<CanvasLayer>("inventory");
    layer->set_layer(2);
    auto* panel = layer->create_child<PanelContainer>("Inventory");
    panel->set_position({200, 200});
    auto* grid = panel->create_child<GridContainer>("Grid");
    grid->set_columns(8);
    int i = 0;
    while (test_ui::count_controls(tree.get_root()) < target) {
      switch (i % 5) {
        case 0: {
          auto* l = grid->create_child<TextLabel>("Count" + std::to_string(i));
          l->set_text("x" + std::to_string(i));
          counters.push_back(l);
          break;
        }
        case 1:
          grid->create_child<Button>("Use " + std::to_string(i), "Use" + std::to_string(i));
          break;
        case 2:
          grid->create_child<ProgressBar>("Wear" + std::to_string(i))->set_value(i % 100);
          break;
        case 3:
          grid->create_child<CheckBox>("Keep", "Keep" + std::to_string(i));
          break;
        case 4:
          grid->create_child<HSlider>("Split" + std::to_string(i))->set_custom_minimum_size({120, 24});
          break;
      }
      ++i;
    }
    controls = test_ui::count_controls(tree.get_root());
    tree.advance_frames(2);
  }
};
}  // namespace

// One frame of the UI's own work: minimum sizes and rects for every control,
// then the draw list of every visible one (what the renderer consumes).
static void BM_LayoutAndDrawList(benchmark::State& state) {
  Screen s(int(state.range(0)));
  CanvasFrame frame;
  int frame_no = 0;
  for (auto _ : state) {
    // Some text moves every frame, as counters and timers do.
    for (size_t k = 0; k < s.counters.size(); k += 4)
      s.counters[k]->set_text("x" + std::to_string(frame_no + int(k)));
    ++frame_no;
    s.gui->layout();
    build_canvas_frame(s.tree, frame);
    benchmark::DoNotOptimize(frame.commands.commands().data());
  }
  state.counters["controls"] = s.controls;
  state.counters["commands"] = double(frame.commands.commands().size());
}
BENCHMARK(BM_LayoutAndDrawList)->Arg(300)->Unit(benchmark::kMicrosecond);

static void BM_LayoutOnly(benchmark::State& state) {
  Screen s(int(state.range(0)));
  for (auto _ : state) s.gui->layout();
  state.counters["controls"] = s.controls;
}
BENCHMARK(BM_LayoutOnly)->Arg(300)->Unit(benchmark::kMicrosecond);

namespace {
// A world of 100,000 plain nodes (a town's cells, each with its pictures)
// beside a HUD-like panel of 50 controls.
struct WorldAndHud {
  SceneTree tree;
  GuiManager* gui;
  int controls = 0;
  WorldAndHud() : gui(GuiManager::of(&tree)) {
    auto* world = tree.get_root()->create_child<Node2D>("World");
    for (int cell = 0; cell < 1000; ++cell) {
      auto* c = world->create_child<Node2D>("Cell" + std::to_string(cell));
      for (int i = 0; i < 99; ++i) c->create_child<Node2D>("Picture" + std::to_string(i));
    }
    auto* layer = tree.get_root()->create_child<CanvasLayer>("Hud");
    auto* panel = layer->create_child<PanelContainer>("Panel");
    panel->set_anchors_and_offsets_preset(Control::PRESET_BOTTOM_LEFT, 8);
    auto* box = panel->create_child<VBoxContainer>("Rows");
    for (int r = 0; test_ui::count_controls(layer) < 50; ++r) {
      auto* row = box->create_child<HBoxContainer>("Row" + std::to_string(r));
      row->create_child<TextLabel>("Name")->set_text("Hunger");
      row->create_child<ProgressBar>("Bar")->set_value(40);
    }
    controls = test_ui::count_controls(tree.get_root());
    tree.advance_frames(2);
  }
};
}  // namespace

// The per-frame layout pass beside a big world: it costs what the controls cost.
static void BM_LayoutBesideABigWorld(benchmark::State& state) {
  WorldAndHud s;
  for (auto _ : state) s.gui->layout();
  state.counters["controls"] = s.controls;
}
BENCHMARK(BM_LayoutBesideABigWorld)->Unit(benchmark::kMicrosecond);

// A pointer event's hit test there.
static void BM_HitTestBesideABigWorld(benchmark::State& state) {
  WorldAndHud s;
  float x = 0;
  for (auto _ : state) {
    x = x > 300 ? 0 : x + 7;
    benchmark::DoNotOptimize(s.gui->find_control_at({x, 900}));
  }
}
BENCHMARK(BM_HitTestBesideABigWorld)->Unit(benchmark::kMicrosecond);

// The same with 300 closed containers in the world, each holding its own
// hidden grid of slots (roots of their own), and a node entering and
// leaving the world every frame (a shot, a splash): the roots are put back
// in tree order after each change.
static void BM_LayoutAfterAStructureChange(benchmark::State& state) {
  WorldAndHud s;
  auto* world = s.tree.get_root()->get_node<Node2D>(NodePath("World"));
  for (int i = 0; i < 300; ++i) {
    auto* holder = world->get_child(i * 3)->create_child<Node2D>("Container");
    auto* grid = holder->create_child<GridContainer>("Slots");
    grid->hide();
    for (int k = 0; k < 4; ++k) grid->create_child<Control>("Slot" + std::to_string(k));
  }
  s.tree.advance_frames(1);
  for (auto _ : state) {
    auto* shot = world->get_child(500)->create_child<Node2D>("Shot");
    shot->get_parent()->remove_child(shot);
    s.gui->layout();
  }
  state.counters["roots"] = double(s.gui->get_layout_roots().size());
}
BENCHMARK(BM_LayoutAfterAStructureChange)->Unit(benchmark::kMicrosecond);
