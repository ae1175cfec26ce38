/*
 * Connects scene paths to factories, so that the content library can make house parts from the
 * path a map names. Each entry pairs a class's own scene constant with a function returning a
 * fresh node owned by the caller.
 */
#include "game/houses/house_scenes.h"

#include <functional>
#include <memory>

#include "engine/io/content.h"
#include "game/houses/house_fixtures.h"
#include "game/houses/house_light_area.h"
#include "game/houses/house_wall_area.h"
#include "game/houses/older_tile_forms.h"
#include "game/houses/player_detector.h"
#include "game/houses/stairway.h"
#include "game/houses/two_floor_house.h"

namespace game {
using namespace engine;

void register_house_scenes(ContentLibrary& lib) {
  // Checks before registering, so the first registration of a path wins and a repeated call adds
  // nothing. The factories below capture nothing, so they can outlive this call.
  auto add = [&](const char* path, std::function<std::unique_ptr<Node>()> make) {
    if (!lib.has_scene(path)) lib.register_scene(path, std::move(make));
  };
  // Classes with a `build` go through it, because a bare constructor would leave out what it adds,
  // such as this area's "player_area" child.
  add(HouseWallArea::SCENE, [] { return std::unique_ptr<Node>(HouseWallArea::build()); });
  add(PlayerDetector::SCENE, [] { return std::unique_ptr<Node>(std::make_unique<PlayerDetector>()); });
  add(RoofArea::SCENE, [] { return std::unique_ptr<Node>(std::make_unique<RoofArea>()); });
  add(HouseLightArea::SCENE, [] { return std::unique_ptr<Node>(HouseLightArea::build()); });
  add(Bed::SCENE, [] { return std::unique_ptr<Node>(Bed::build()); });
  add(BreakWindow::SCENE, [] { return std::unique_ptr<Node>(BreakWindow::build()); });
  add(HouseClock::SCENE, [] { return std::unique_ptr<Node>(HouseClock::build()); });
  add(HouseAlarm::SCENE, [] { return std::unique_ptr<Node>(HouseAlarm::build()); });
  add(Fly::SCENE, [] { return std::unique_ptr<Node>(Fly::build()); });
  add(FloorSwitch::SCENE, [] { return std::unique_ptr<Node>(FloorSwitch::build()); });
  add(Stairway::SCENE, [] { return std::unique_ptr<Node>(std::make_unique<Stairway>()); });
  // One class serves both stair scenes; the argument is what tells down (false) from up (true).
  add(StairTrigger::SCENE_DOWN, [] { return std::unique_ptr<Node>(StairTrigger::build(false)); });
  add(StairTrigger::SCENE_UP, [] { return std::unique_ptr<Node>(StairTrigger::build(true)); });
  add(WarningTileCoordinator::SCENE, [] { return std::unique_ptr<Node>(std::make_unique<WarningTileCoordinator>()); });
  add(TileAltManager::SCENE, [] { return std::unique_ptr<Node>(std::make_unique<TileAltManager>()); });
}

}  // namespace game
