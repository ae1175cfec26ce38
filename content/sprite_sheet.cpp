/*
 * Packs animations into one grid image and writes a JSON list of cell rectangles that index into
 * it, along with timing and origin. Row and column follow the order of the input, so callers that
 * pass matching lists get matching sheets.
 */
#include "content/sprite_sheet.h"

#include <algorithm>

namespace content {

const Facing FACINGS[5] = {{"right", 1, 0},
                           {"down_right", 0.70710678, 0.70710678},
                           {"down", 0, 1},
                           {"up_right", 0.70710678, -0.70710678},
                           {"up", 0, -1}};

void write_sprite_set(Output& out, const std::string& path, int cw, int ch, int ox, int oy,
                      const std::vector<Anim>& anims) {
  size_t cols = 1;
  // The longest animation sets the width. Shorter rows keep unused cells at the right, which the
  // JSON does not list.
  for (auto& a : anims) cols = std::max(cols, a.frames.size());
  Image sheet(int(cols) * cw, int(anims.size()) * ch);
  Json list = Json::array();
  for (size_t r = 0; r < anims.size(); ++r) {
    Json frames = Json::array();
    for (size_t c = 0; c < anims[r].frames.size(); ++c) {
      sheet.blit(anims[r].frames[c], int(c) * cw, int(r) * ch, false);
      frames.push_back({int(c) * cw, int(r) * ch, cw, ch});
    }
    list.push_back(
        Json{{"name", anims[r].name}, {"fps", anims[r].fps}, {"loop", anims[r].loop}, {"frames", frames}});
  }
  sheet.save(out, path + ".png", "sprite_sheet");
  Json j{{"texture", path + ".png"}, {"cell", {cw, ch}}, {"origin", {ox, oy}}, {"animations", list}};
  out.write_json(path + ".sprites.json", j, "sprite_set");
}

}  // namespace content
