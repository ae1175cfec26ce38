#pragma once

#include <string>
#include <vector>

namespace content {

// Where every tile of the chunk tile sets sits, shared by the tile set writer
// and the map builder so the two never disagree.
enum class TileSetId {
  FLOOR,
  WALLS,
  DOORS,
  FRAMES,
  WINDOWS,
  ROOF,
  PROPS,
  OBJECTS,
  GRASS,
  GRAFFITI,
  POWER_LIGHT,
  BLOOD_WALL,
  BLOOD_FLOOR,
  FLOOR_OBJECTS,
  COUNT
};

struct SourceInfo {
  TileSetId set;
  int source;
  std::string texture;  // content path of the atlas PNG
  int region_w, region_h, columns, rows;
  int offset_x = 0, offset_y = 0;  // Tiled tileoffset / drawing offset
};

const char* tileset_name(TileSetId id);
// Every atlas source of every tile set, in a fixed order (Tiled firstgid order).
const std::vector<SourceInfo>& tile_sources();

// A tile placed on a layer: source, atlas cell and alternative.
struct TileRef {
  TileSetId set = TileSetId::COUNT;
  int source = 0, ax = 0, ay = 0, alt = 0;
  bool empty() const { return set == TileSetId::COUNT; }
};

constexpr int WALL_H = 56;  // wall height above the floor, pixels
constexpr int ROOF_LEVELS = 8;
constexpr int ROOF_STEP = 8;  // roof rise per cell

namespace tiles {
// floor (source 0, columns 8)
inline TileRef floor(int ax, int ay) { return {TileSetId::FLOOR, 0, ax, ay, 0}; }
inline TileRef asphalt(int v) { return floor(v & 3, 0); }
inline TileRef lane_i() { return floor(4, 0); }
inline TileRef lane_j() { return floor(5, 0); }
inline TileRef crosswalk() { return floor(6, 0); }
inline TileRef sidewalk(int v) { return floor(v & 1, 1); }
inline TileRef grass(int v) { return floor(2 + (v & 1), 1); }
inline TileRef dirt(int v) { return floor(4 + (v & 1), 1); }
inline TileRef field() { return floor(6, 1); }
inline TileRef hay() { return floor(7, 1); }
inline TileRef wood(int v) { return floor(v & 1, 2); }
inline TileRef kitchen(int v) { return floor(2 + (v & 1), 2); }
inline TileRef concrete() { return floor(4, 2); }
inline TileRef carpet() { return floor(5, 2); }
inline TileRef scorched() { return floor(6, 2); }
inline TileRef burned_wood() { return floor(7, 2); }
// walls (source 0, columns 8): art on the cell's north edge; alternative 1000
// mirrors it onto the west edge.
enum WallStyle { SIDING = 0, BRICK = 1, PLANKS = 2, INTERIOR = 3 };
inline TileRef wall(int style, bool west) { return {TileSetId::WALLS, 0, style, 0, west ? 1000 : 0}; }
inline TileRef wall_window(int style, bool west) { return {TileSetId::WALLS, 0, style, 1, west ? 1000 : 0}; }
inline TileRef wall_corner(int style) { return {TileSetId::WALLS, 0, style, 2, 0}; }
inline TileRef ruin(int v, bool west) { return {TileSetId::WALLS, 0, 4 + (v % 3), 0, west ? 1000 : 0}; }
inline TileRef burned_wall(bool west) { return {TileSetId::WALLS, 0, 7, 0, west ? 1000 : 0}; }
inline TileRef fence(bool west) { return {TileSetId::WALLS, 0, 4, 1, west ? 1000 : 0}; }
inline TileRef fence_corner() { return {TileSetId::WALLS, 0, 5, 1, 0}; }
// doors (source 0): (style*2) closed, (style*2+1) open
inline TileRef door_closed(int style, bool west) {
  return {TileSetId::DOORS, 0, style * 2, 0, west ? 1000 : 0};
}
// frames: source 0 whole glass, source 1 broken
inline TileRef glass(bool west) { return {TileSetId::FRAMES, 0, 0, 0, west ? 1000 : 0}; }
inline TileRef sill(bool west) { return {TileSetId::WINDOWS, 0, 0, 0, west ? 1000 : 0}; }
// roof: column = corner pattern (bit 0 top, 1 right, 2 bottom, 3 left raised), row = level + 8 * palette
inline TileRef roof(int pattern, int level, int palette) {
  return {TileSetId::ROOF, 0, pattern, level + ROOF_LEVELS * palette, 0};
}
// props (source 0, columns 8)
enum Prop {
  TABLE,
  CHAIR,
  SOFA,
  BOOKSHELF,
  COUNTER,
  SINK,
  TOILET,
  BATHTUB,
  TV,
  PLANT,
  HAY_BALE,
  WORKBENCH,
  SHELF,
  GAS_PUMP_BASE,
  PROP_BURNED,
  PROP_COUNT
};
inline TileRef prop(Prop p) { return {TileSetId::PROPS, 0, int(p) % 8, int(p) / 8, 0}; }
// objects (source 0, columns 8)
enum Obj {
  BARREL,
  TRASH_CAN,
  MAILBOX,
  DUMPSTER,
  TIRES,
  ROCK,
  LOG,
  STUMP,
  CAR_RED,
  CAR_BLUE,
  GAS_PUMP,
  BUSH,
  OBJ_COUNT
};
inline TileRef object(Obj o) { return {TileSetId::OBJECTS, 0, int(o) % 8, int(o) / 8, 0}; }
// grass: source 0 short (flat tufts at 0..3, marker tiles at 4..), source 1 the tall tree markers
inline TileRef tuft(int v) { return {TileSetId::GRASS, 0, v & 3, 0, 0}; }
TileRef vegetation_marker(int id);
inline TileRef graffiti(int v, bool west) { return {TileSetId::GRAFFITI, 0, v % 6, 0, west ? 1000 : 0}; }
inline TileRef street_lamp() { return {TileSetId::POWER_LIGHT, 0, 0, 0, 0}; }
inline TileRef porch_lamp(bool west) { return {TileSetId::POWER_LIGHT, 0, 1, 0, west ? 1000 : 0}; }
}  // namespace tiles

}  // namespace content
