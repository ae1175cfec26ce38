#include <benchmark/benchmark.h>

#include "engine/canvas/canvas_frame.h"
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
