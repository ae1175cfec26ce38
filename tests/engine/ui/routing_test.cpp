#include <gtest/gtest.h>

#include "engine/ui/box_container.h"
#include "engine/ui/button.h"
#include "tests/engine/ui/test_events.h"

using namespace engine;

TEST(GuiRouting, Smoke) {
  SceneTree tree;
  GuiManager* gui = GuiManager::of(&tree);
  test_ui::install_reader(gui);
  auto* b = tree.get_root()->create_child<Button>("Go");
  b->set_position({10, 10});
  b->set_size({100, 40});
  int pressed = 0;
  b->pressed.connect([&] { ++pressed; });
  tree.advance_frames(1);
  test_ui::Pointer p(tree);
  p.click({20, 20});
  EXPECT_EQ(pressed, 1);
}
