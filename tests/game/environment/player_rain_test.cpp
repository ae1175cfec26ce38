// The survivor's side of the weather: rain soaks it outdoors, shelter and a
// dry sky dry it.
#include "game/items/inventory_scene.h"
#include "game/player/player.h"
#include "tests/game/environment/environment_fixture.h"

using namespace env_test;

// A survivor that joins under a dry sky follows each later change of the
// rain: it soaks by twice the level a slow tick outdoors, dries by 3 a tick
// indoors or once the rain is gone.
TEST_F(EnvironmentFixture, RainThatStartsLaterSoaksTheSurvivorAndShelterDriesIt) {
  static bool player_scene = (register_survivor_scene(), true);
  (void)player_scene;
  start(12.0);
  auto* container = world->create_child<Node2D>("player_container");
  auto p = build_survivor_scene();
  p->set_name("1");
  Player* player = container->add_child(std::move(p));
  tree.advance(2.0);
  EXPECT_EQ(player->wet, 0.0f);

  show_weather(WeatherType::RAIN);  // level 0.6: +1.2 a tick
  tree.advance(5.0);
  EXPECT_NEAR(player->wet, 6.0f, 1.21f);
  float soaked = player->wet;
  player->set_inside_house(true);
  tree.advance(1.0);
  EXPECT_NEAR(player->wet, soaked - 3.0f, 1.21f);
  player->set_inside_house(false);
  show_weather(WeatherType::SUNNY);
  tree.advance(4.0);
  EXPECT_EQ(player->wet, 0.0f);
}
