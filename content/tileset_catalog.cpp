/*
 * Maps tile set ids to their names and atlas layouts, and plant ids to the cells that mark them.
 * The source list is the one table of image paths, cell sizes and grid sizes: atlases are sized
 * from it, so the cells handed out by the tiles helpers must lie inside the columns and rows given
 * here.
 */
#include "content/tileset_catalog.h"

namespace content {

// Names follow the enumerator order of TileSetId, so a new set needs its name at the same
// position. COUNT has no name and must not be passed.
const char* tileset_name(TileSetId id) {
  static const char* names[] = {"floor",       "walls",      "doors",       "frames",       "windows",
                                "roof",        "props",      "objects",     "grass",        "graffiti",
                                "power_light", "blood_wall", "blood_floor", "floor_objects"};
  return names[int(id)];
}

const std::vector<SourceInfo>& tile_sources() {
  // With the constants filled in, a wall cell is 16 + 56 = 72 pixels high and a roof cell 16 + 56
  // + 8 * 8 + 8 = 144.
  static const std::vector<SourceInfo> list = {
      {TileSetId::FLOOR, 0, "map/tilesets/floor_0.png", 32, 16, 8, 3},
      {TileSetId::WALLS, 0, "map/tilesets/walls_0.png", 32, 16 + WALL_H, 8, 3},
      {TileSetId::DOORS, 0, "map/tilesets/doors_0.png", 32, 16 + WALL_H, 4, 1},
      {TileSetId::FRAMES, 0, "map/tilesets/frames_0.png", 32, 16 + WALL_H, 1, 1},
      {TileSetId::FRAMES, 1, "map/tilesets/frames_1.png", 32, 16 + WALL_H, 1, 1},
      {TileSetId::WINDOWS, 0, "map/tilesets/windows_0.png", 32, 16 + WALL_H, 1, 1},
      {TileSetId::ROOF, 0, "map/tilesets/roof_0.png", 32, 16 + WALL_H + ROOF_STEP * ROOF_LEVELS + 8, 16,
       ROOF_LEVELS * 2},
      {TileSetId::PROPS, 0, "map/tilesets/props_0.png", 32, 48, 8, 2},
      {TileSetId::OBJECTS, 0, "map/tilesets/objects_0.png", 32, 48, 8, 2},
      {TileSetId::GRASS, 0, "map/tilesets/grass_0.png", 32, 32, 8, 2},
      {TileSetId::GRASS, 1, "map/tilesets/grass_1.png", 64, 96, 4, 1, -16, 0},
      {TileSetId::GRAFFITI, 0, "map/tilesets/graffiti_0.png", 32, 16 + WALL_H, 6, 1},
      {TileSetId::POWER_LIGHT, 0, "map/tilesets/power_light_0.png", 32, 96, 2, 1},
      {TileSetId::BLOOD_WALL, 0, "map/tilesets/blood_wall_0.png", 32, 48, 8, 8},
      {TileSetId::BLOOD_FLOOR, 0, "map/tilesets/blood_floor_0.png", 32, 16, 8, 2},
      {TileSetId::FLOOR_OBJECTS, 0, "map/tilesets/floor_objects_0.png", 32, 16, 1, 1},
  };
  return list;
}

namespace tiles {
TileRef vegetation_marker(int id) {
  // Trees are tall and live in source 1; grass and flowers in source 0 row 1.
  switch (id) {
    case 2:
      return {TileSetId::GRASS, 1, 0, 0, 0};
    case 3:
      return {TileSetId::GRASS, 1, 1, 0, 0};
    case 4:
      return {TileSetId::GRASS, 1, 2, 0, 0};
    case 10:
      return {TileSetId::GRASS, 1, 3, 0, 0};
    default: {
      // The -1 entries are the ids taken by the cases above. The id indexes the array directly, so
      // it must be 0 to 10; id 7 gives column 4.
      static const int col[11] = {0, 1, -1, -1, -1, 2, 3, 4, 5, 6, -1};
      return {TileSetId::GRASS, 0, col[id], 1, 0};
    }
  }
}
}  // namespace tiles

}  // namespace content
