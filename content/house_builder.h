#pragma once

#include "content/map_model.h"
#include "content/rng.h"

namespace content {

enum class HouseKind { HOUSE, FARMHOUSE, BARN, CABIN, GAS_STATION, RUIN, MENU_HOUSE };

struct HouseSpec {
  int x0, y0, w, h;  // interior cells [x0, x0+w) x [y0, y0+h)
  HouseKind kind = HouseKind::HOUSE;
  int wall_style = 0;
  int roof_palette = 0;
  bool front_north = false;  // front door on the north wall instead of the south
  int serial = 0;            // house number across the world: alarms and flies
};

// Counts of what the builder placed, so the world can report its totals.
struct HouseStats {
  int houses = 0, containers = 0, stoves = 0, doors = 0, windows = 0;
};

// Builds one house: floors, walls with rooms, doors, windows, roof, furniture
// and its object layer "house_<n>" with the areas and fixtures.
void build_house(ChunkMap& m, const HouseSpec& spec, int n, Rng& rng, HouseStats& stats);

// Gives a house built by build_house an upper storey: the tile layers
// "walls2", "floor2" and "roof2" (its roof moves up there), stairs along
// the east wall with their triggers, and the floor switch that hides the
// storey while someone is on the ground floor, in the inline object layer
// "upper_storey" inside "tilemaps". The upper floor's rim collides on
// layer 20.
void add_upper_storey(ChunkMap& m, const HouseSpec& spec);

// Helpers the world layout shares.
MapObject point_object(const std::string& name, const std::string& type, double cell_i, double cell_j);
void fence_rect(ChunkMap& m, int x0, int y0, int x1, int y1, int gap_i0, int gap_i1, bool gap_north);

}  // namespace content
