// The stand-alone death screen: its backdrop's own clock reaches the clock
// display on its layer, and the survival time shows when given.
#include <gtest/gtest.h>

#include "engine/canvas/canvas_layer.h"
#include "engine/core/scene_tree.h"
#include "engine/io/content.h"
#include "engine/ui/text_label.h"
#include "game/environment/day_night_modulate.h"
#include "game/prototypes/death_screen.h"
#include "game/prototypes/prototype_scenes.h"

using namespace engine;
using namespace game;

TEST(DeathScreen, TheBackdropsTickReachesItsClock) {
  register_prototype_scenes();
  SceneTree tree;
  content().install(tree);
  auto* scene = dynamic_cast<DeathScreenScene*>(tree.get_root()->add_child_node(content().instantiate(DeathScreenScene::SCENE)));
  ASSERT_NE(scene, nullptr);
  ASSERT_TRUE(scene->tint() && scene->layer() && scene->clock());
  EXPECT_TRUE(scene->layer()->is_visible());
  auto text = [&](const char* name) {
    auto* l = dynamic_cast<TextLabel*>(scene->clock()->find_child(name, true));
    return l ? l->get_text() : std::string("?");
  };
  tree.advance_frames(1);
  EXPECT_EQ(text("DayLabel"), "Day 1");
  EXPECT_EQ(text("TimeLabel"), "6:30 pm");
  // An in-game hour later (30 s at its pace) the clock has followed.
  tree.advance(30.0);
  EXPECT_EQ(text("TimeLabel"), "7:30 pm");
  EXPECT_EQ(scene->clock()->get("modulate:a").as_float(), 1.0);

  auto* survival = scene->find_child("survival_time", true);
  ASSERT_NE(survival, nullptr);
  auto* label = survival->get_node<TextLabel>("death_screen");
  ASSERT_NE(label, nullptr);
  EXPECT_FALSE(label->is_visible());
  survival->call("show_survival_time", {Variant("You survived 3 days")});
  EXPECT_TRUE(label->is_visible());
  EXPECT_EQ(label->get_text(), "You survived 3 days");
}
