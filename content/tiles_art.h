#pragma once

#include "content/image.h"

namespace content {

// One picture per tile; the atlas writer lays them out.
Image floor_tile(int ax, int ay);
Image wall_tile(int ax, int ay);  // empty image where no tile is defined
Image door_tile(int ax);
Image glass_tile(bool broken);
Image sill_tile();
Image roof_tile(int pattern, int level, int palette);
Image prop_tile(int index);
Image object_tile(int index);
Image grass_tile(int ax, int ay);
Image tree_tile(int index);
Image graffiti_tile(int index);
Image lamp_tile(int index);
Image blood_wall_tile(int ax, int ay);
Image blood_floor_tile(int ax, int ay);

}  // namespace content
