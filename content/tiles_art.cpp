/*
 * Paints map tiles pixel by pixel, each public function returning a new Image picked by its index
 * arguments. Floors fill a 32 by 16 diamond; wall-sized tiles keep that diamond in their bottom 16
 * rows and rise from it. Walls, doors, glass, graffiti and wall blood share one projection of the
 * cell's north edge, with u running 0 to 1 along it and z counting pixels upwards, so their
 * constants have to agree. Where a west-side version exists, it is the north drawing mirrored.
 * Variation comes from hash_real or from an Rng with a fixed seed per tile, not from outside
 * state.
 */
#include "content/tiles_art.h"

#include <algorithm>
#include <cmath>

#include "content/iso_draw.h"
#include "content/rng.h"
#include "content/tileset_catalog.h"

namespace content {

namespace {

// Fills the cell diamond with a colour per (u, v).
template <class F>
void diamond(Image& img, F&& colour) {
  // The colour callback gets the cell position (u, v) for shapes and the pixel (x, y) for grain,
  // and runs just for pixels inside the diamond.
  Iso iso(img);
  for (int y = img.height() - 16; y < img.height(); ++y)
    for (int x = 0; x < 32; ++x) {
      double u, v;
      iso.uv(x + 0.5, y + 0.5, 0, u, v);
      // The range is half-open, so a pixel exactly on a border between two cells is painted by one
      // of them and not by both.
      if (u < 0 || v < 0 || u >= 1 || v >= 1) continue;
      img.set(x, y, colour(u, v, x, y));
    }
}

// Speckles a colour by the hash of the pixel: with amount 0.14, values under 0.14 darken it,
// values over 0.86 lighten it, and those between keep it. Another salt gives another pattern on
// the same pixels.
Rgba noisy(Rgba c, int x, int y, int salt, double amount) {
  double n = hash_real(x, y, salt);
  if (n < amount) return shade(c, 0.86);
  if (n > 1 - amount) return shade(c, 1.08);
  return c;
}

const Rgba SIDING = rgb(196, 192, 168), BRICK_C = pal::BRICK, PLANK = rgb(138, 96, 62),
           PAPER = rgb(188, 168, 140);

// Wall face colour at (u along the edge, z height).
Rgba wall_colour(int style, double u, double z, int x, int y) {
  switch (style) {
    case tiles::SIDING: {
      // Boards repeat every 5 pixels of height: at z = 10 a dark joint, at z = 11 a lit lip, then
      // three plain rows.
      Rgba c = int(z) % 5 == 0 ? shade(SIDING, 0.78) : (int(z) % 5 == 1 ? shade(SIDING, 1.06) : SIDING);
      // The lowest 3 pixels are a dark footing whatever the board pattern says.
      return z < 3 ? shade(SIDING, 0.6) : c;
    }
    case tiles::BRICK: {
      int row = int(z / 4);
      // Bricks are 0.5 of u long, 8 pixels, so shifting odd courses by 0.25 puts their joints over
      // the middle of the bricks below.
      double off = (row % 2) * 0.25;
      // Each 4-pixel course has one mortar row, and 0.06 of u makes the upright joint about a
      // pixel wide.
      bool mortar = int(z) % 4 == 0 || std::fmod(u + off + 10, 0.5) < 0.06;
      return mortar ? rgb(170, 160, 150) : noisy(BRICK_C, x, y, 3, 0.12);
    }
    case tiles::PLANKS: {
      bool seam = std::fmod(u * 4 + 10, 1.0) < 0.12;
      return seam ? shade(PLANK, 0.7) : noisy(PLANK, x, y, 5, 0.1);
    }
    default: {
      if (z < 4) return rgb(110, 84, 62);
      bool stripe = std::fmod(u * 6 + 10, 1.0) < 0.5;
      return stripe ? PAPER : shade(PAPER, 0.93);
    }
  }
}

// Draws a wall along the north edge. `top` gives the height along the edge
// (ruins are jagged), `hole` cuts the window opening.
template <class Top>
void north_wall(Image& img, int style, Top top, bool hole, double dim = 1.0) {
  // Paints the upright face first, then the cap that closes the gap between the cell edge and the
  // face. `top` is called in both passes, so it must return the same height for the same u, or the
  // cap would part from the face. `dim` darkens the whole wall.
  Iso iso(img);
  const double t = 3;  // wall thickness, pixels along the screen
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < 32; ++x) {
      // Face: the edge shifted forward by the thickness.
      double u = (x + 0.5 + t - 16) / 16;
      if (u < 0 || u >= 1) continue;
      double base = iso.oy + 8 * u + t / 2;
      // z is the height of the pixel's centre above the ground line of its own column; rows below
      // the line come out negative and are skipped.
      double z = base - (y + 0.5);
      double h = top(u);
      if (z >= 0 && z < h) {
        // The opening gets a trim ring, and the pixels within it are left unpainted. glass_tile
        // fills exactly that inner part, u 0.27 to 0.73 and z 19 to 39, so change the numbers in
        // both places.
        if (hole && u > 0.22 && u < 0.78 && z > 16 && z < 42) {
          bool trim = u < 0.27 || u > 0.73 || z < 19 || z > 39;
          if (trim) img.set(x, y, shade(rgb(232, 228, 216), dim));
          continue;
        }
        img.set(x, y, shade(wall_colour(style, u, z, x, y), dim));
      }
    }
  // Top cap between the edge and the face.
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < 32; ++x) {
      // Steps from the cell edge (s = 0) to the face (s = t) and asks whether the cap at that
      // depth crosses this pixel. The first hit is enough, as the cap has a single colour.
      for (double s = 0; s <= t; s += 0.5) {
        double u = (x + 0.5 + s - 16) / 16;
        if (u < 0 || u >= 1) continue;
        double h = top(u);
        double yy = iso.oy + 8 * u + s / 2 - h;
        if (std::abs(y + 0.5 - yy) < 0.5) {
          img.set(x, y, shade(style == tiles::INTERIOR ? rgb(150, 130, 110) : rgb(92, 84, 80), dim * 1.15));
          break;
        }
      }
    }
}

}  // namespace

Image floor_tile(int ax, int ay) {
  Image img(32, 16);
  // Tiles are numbered row by row with 8 to a row, so ax 2, ay 1 is id 10.
  int id = ay * 8 + ax;
  diamond(img, [&](double u, double v, int x, int y) -> Rgba {
    // Only the concrete slabs, ids 8 and 9, use these border tests, for their dark joints.
    bool edge_u = u < 0.04 || u > 0.96, edge_v = v < 0.04 || v > 0.96;
    switch (id) {
      case 0:
      case 1:
      case 2:
      case 3:
        // The id shifts both the x position and the salt, so the four asphalt variants do not
        // share a grain.
        return noisy(pal::ASPHALT, x + id * 7, y, 11 + id, 0.14);
      case 4:
        // The dash covers the first 0.6 of the cell along u, so cells laid in a row form a broken
        // centre line. Id 5 is the same line turned to run along v.
        return std::abs(v - 0.5) < 0.07 && std::fmod(u, 1.0) < 0.6 ? rgb(214, 190, 90)
                                                                   : noisy(pal::ASPHALT, x, y, 12, 0.14);
      case 5:
        return std::abs(u - 0.5) < 0.07 && std::fmod(v, 1.0) < 0.6 ? rgb(214, 190, 90)
                                                                   : noisy(pal::ASPHALT, x, y, 13, 0.14);
      case 6:
        return std::fmod(u * 4, 1.0) < 0.5 ? rgb(210, 208, 200) : noisy(pal::ASPHALT, x, y, 14, 0.14);
      case 7: {
        double d = std::hypot(u - 0.5, (v - 0.5));
        // A disc of radius 0.3 whose outer 0.05 is a darker rim.
        return d < 0.3 ? (d > 0.25 ? shade(pal::ASPHALT, 0.6) : rgb(84, 84, 88))
                       : noisy(pal::ASPHALT, x, y, 15, 0.14);
      }
      case 8:
      case 9:
        return edge_u || edge_v ? shade(pal::CONCRETE, 0.82) : noisy(pal::CONCRETE, x, y, 16 + id, 0.08);
      case 10:
      case 11:
        return noisy(noisy(pal::GRASS, x, y, 18 + id, 0.2), x + 1, y, 40 + id, 0.1);
      case 12:
      case 13:
        return noisy(rgb(128, 98, 66), x, y, 20 + id, 0.2);
      case 14:
        return std::fmod(v * 4, 1.0) < 0.45 ? rgb(104, 78, 52) : noisy(rgb(136, 104, 68), x, y, 22, 0.15);
      case 15:
        return hash_real(x, y, 23) < 0.35 ? rgb(176, 148, 70) : rgb(214, 186, 96);
      case 16:
      case 17: {
        double k = v * 4 + (int(u * 2 + id) % 2) * 0.5;
        bool seam = std::fmod(k, 1.0) < 0.14 || (std::fmod(u * 2 + std::floor(v * 4) * 0.37, 1.0) < 0.04);
        return seam ? shade(pal::WOOD, 0.72) : noisy(pal::WOOD, x, y, 24 + id, 0.08);
      }
      case 18:
      case 19:
        return (int(u * 4) + int(v * 4)) % 2 ? rgb(220, 220, 214) : rgb(140, 160, 172);
      case 20:
        return noisy(rgb(126, 124, 120), x, y, 26, 0.1);
      case 21:
        return (int(u * 8) + int(v * 8)) % 4 == 0 ? rgb(150, 70, 62) : rgb(122, 44, 44);
      case 22:
        return hash_real(x, y, 27) < 0.06 ? rgb(200, 90, 40) : noisy(rgb(52, 46, 44), x, y, 28, 0.25);
      default:
        return std::fmod(v * 4, 1.0) < 0.14 ? rgb(30, 26, 24) : noisy(rgb(62, 48, 40), x, y, 29, 0.25);
    }
  });
  return img;
}

Image wall_tile(int ax, int ay) {
  Image img(32, 16 + WALL_H);
  // Walls that are not ruined have the same height all along the edge.
  auto full = [](double) { return double(WALL_H); };
  // Columns 0 to 3 are passed straight on as the wall style. Row 0 holds plain walls, row 1 walls
  // with a window opening and row 2 corners; later columns of rows 0 and 1 hold ruins and fences.
  // Any other position returns an untouched image.
  if (ay == 0 && ax < 4) north_wall(img, ax, full, false);
  if (ay == 1 && ax < 4) north_wall(img, ax, full, true);
  if (ay == 2 && ax < 4) {
    Image west(32, 16 + WALL_H);
    // The west side is drawn as a north wall and then mirrored. Its dimmer shade sets the two
    // sides apart, and the north wall goes on last so that it covers the join.
    north_wall(west, ax, full, false, 0.82);
    west.flip_h();
    img.blit(west, 0, 0);
    north_wall(img, ax, full, false);
  }
  if (ay == 0 && ax >= 4 && ax <= 6) {
    // Columns 4 to 6 are ruins of styles 0 to 2. Their height is hashed in eight steps along u, 2
    // pixels each, plus a slow wave, and stays between 6 and 48 pixels.
    int style = ax - 4;
    north_wall(
        img, style,
        [ax](double u) { return 14 + 26 * hash_real(int(u * 8), ax, 31) + 8 * std::sin(u * 7 + ax); }, false,
        0.9);
  }
  if (ay == 0 && ax == 7)
    north_wall(
        img, tiles::PLANKS, [](double u) { return 18 + 16 * hash_real(int(u * 10), 2, 33); }, false, 0.35);
  if (ay == 1 && (ax == 4 || ax == 5)) {
    // Draws two posts 16 high and two rails across the full cell, so fences in neighbouring cells
    // join. It takes the image as an argument because column 5 also draws it on a second image,
    // which is mirrored for the west side.
    auto fence = [&](Image& im, double dim) {
      Iso iso(im);
      Ramp w = ramp_from(shade(rgb(150, 110, 72), dim));
      for (double u : {0.05, 0.55}) iso.box(u, u + 0.1, -0.05, 0.05, 0, 16, w);
      for (double z : {6.0, 12.0}) iso.box(0, 1, -0.03, 0.03, z, z + 2.5, w);
    };
    fence(img, 1.0);
    if (ax == 5) {
      Image west(32, 16 + WALL_H);
      fence(west, 0.85);
      west.flip_h();
      img.blit(west, 0, 0);
    }
    img.outline();
  }
  return img;
}

Image door_tile(int ax) {
  Image img(32, 16 + WALL_H);
  Iso iso(img);
  // Odd columns are open doors and even ones closed; columns 0 and 1 are brown and the rest
  // blue-grey.
  bool open = ax % 2 == 1;
  Ramp r = ramp_from(ax < 2 ? rgb(128, 86, 54) : rgb(84, 110, 132));
  // Must match the wall thickness in north_wall, or the door would stand out of line with the
  // walls beside it.
  const double t = 3;
  // Frame posts at both ends of the opening, then the leaf.
  Ramp frame = ramp_from(rgb(224, 220, 206));
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < 32; ++x) {
      double u = (x + 0.5 + t - 16) / 16;
      if (u < 0 || u >= 1) continue;
      double z = iso.oy + 8 * u + t / 2 - (y + 0.5);
      if (z < 0 || z >= WALL_H) continue;
      // The strip above 46 takes the wall pattern, so the wall seems to run on over the door.
      // Below it, posts fill the outer 0.12 of each side.
      bool post = u < 0.12 || u > 0.88 || z > 46;
      if (post)
        img.set(x, y, z > 46 ? shade(wall_colour(0, u, z, x, y), 1) : frame.base);
      else if (!open) {
        bool panel = (std::abs(u - 0.33) < 0.1 || std::abs(u - 0.67) < 0.1) &&
                     ((z > 6 && z < 20) || (z > 26 && z < 40));
        // Panels come before the knob, which is painted over the leaf at u = 0.8, z = 23.
        img.set(x, y, panel ? r.shadow : r.base);
        if (std::abs(u - 0.8) < 0.04 && std::abs(z - 23) < 1.5) img.set(x, y, pal::YELLOW);
      }
    }
  if (open) {
    // The leaf swung inward, standing along the cell's j axis at the hinge.
    for (int y = 0; y < img.height(); ++y)
      for (int x = 0; x < 32; ++x) {
        // The leaf starts at the left post, screen x = 17.92, and runs left and down. x = 17 gives
        // v = 0.03, within the light front edge. The limit of 0.76 is the width of the opening,
        // 0.88 - 0.12, so the open leaf is as long as the closed one.
        double v = (16 + 0.12 * 16 - (x + 0.5)) / 16;  // distance along +j from the hinge
        if (v < 0 || v > 0.76) continue;
        double base = iso.oy + 8 * 0.12 + 8 * v;
        double z = base - (y + 0.5);
        if (z >= 0 && z < 45) img.set(x, y, v < 0.06 ? r.light : r.shadow);
      }
  }
  img.outline();
  return img;
}

Image glass_tile(bool broken) {
  Image img(32, 16 + WALL_H);
  Iso iso(img);
  const double t = 3;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < 32; ++x) {
      double u = (x + 0.5 + t - 16) / 16;
      // Keeps inside the trim that north_wall paints, so the pane can be laid over a window wall
      // without covering its frame.
      if (u <= 0.27 || u >= 0.73) continue;
      double z = iso.oy + 8 * u + t / 2 - (y + 0.5);
      if (z <= 19 || z >= 39) continue;
      if (broken) {
        // Shards hang from the frame edges.
        double edge = std::min({u - 0.27, 0.73 - u, (z - 19) / 40, (39 - z) / 40});
        // Glass survives within 0.02 to 0.08 of the frame. The hash changes in small blocks of u
        // and z, which makes the inner border jagged.
        if (edge > 0.02 + 0.06 * hash_real(int(u * 20), int(z / 3), 41)) continue;
        img.set(x, y, rgb(170, 210, 224, 220));
        continue;
      }
      bool mullion = std::abs(u - 0.5) < 0.025 || std::abs(z - 29) < 0.8;
      bool glint = std::abs((u - 0.3) * 40 - (z - 22) * 0.6) < 1.2;
      // Lower alpha on the pane than on the bars leaves it see-through.
      img.set(x, y,
              mullion ? rgb(232, 228, 216) : (glint ? rgb(220, 240, 248, 230) : rgb(110, 160, 190, 170)));
    }
  return img;
}

Image sill_tile() {
  Image img(32, 16 + WALL_H);
  Iso iso(img);
  // Spans the same u range as the window opening and ends just above its lower edge at z = 16.
  iso.box(0.22, 0.78, 0.0, 0.22, 14, 16.5, ramp_from(rgb(226, 222, 210)));
  img.outline();
  return img;
}

Image roof_tile(int pattern, int level, int palette) {
  // Room for the wall, all roof steps and 8 spare pixels above the floor diamond, so every level
  // fits the same image size.
  int h = 16 + WALL_H + ROOF_STEP * ROOF_LEVELS + 8;
  Image img(32, h);
  Iso iso(img, 16, h - 16);
  double z[4];
  // Bit k of the pattern lifts corner k by one step. Pattern 3 lifts corners 0 and 1, giving a
  // slope that falls from the v = 0 edge to the v = 1 edge.
  for (int k = 0; k < 4; ++k) z[k] = WALL_H + ROOF_STEP * (level + ((pattern >> k) & 1));
  // Corners: 0 top (u0 v0), 1 right (u1 v0), 2 bottom (u1 v1), 3 left (u0 v1).
  const double cu[4] = {0, 1, 1, 0}, cv[4] = {0, 0, 1, 1};
  Rgba base = palette == 0 ? rgb(150, 64, 52) : rgb(86, 96, 112);
  auto tri = [&](int a, int b, int c3) {
    // Plane through three corners, shaded by its normal.
    double ax_ = cu[a] * 16, ay_ = cv[a] * 16, bx = cu[b] * 16, by = cv[b] * 16, cx = cu[c3] * 16,
           cy = cv[c3] * 16;
    double ux = bx - ax_, uy = by - ay_, uz = z[b] - z[a], vx = cx - ax_, vy = cy - ay_, vz = z[c3] - z[a];
    // The cross product of two sides gives the normal. Its sign depends on the order of the
    // corners, so it is turned to point up before shading.
    double nx = uy * vz - uz * vy, ny = uz * vx - ux * vz, nz = ux * vy - uy * vx;
    if (nz < 0) nx = -nx, ny = -ny, nz = -nz;
    double len = std::sqrt(nx * nx + ny * ny + nz * nz);
    // Light from the west (map -x) and a little from the south.
    double l = (-nx * 0.6 + ny * 0.4 + nz * 0.7) / len;
    // A flat piece has l = 0.7 and is shaded by 1.015, almost the base colour; slopes facing the
    // light get brighter and those facing away darker.
    Rgba c = shade(base, 0.7 + 0.45 * l);
    std::vector<std::pair<double, double>> pts = {iso.p(cu[a], cv[a], z[a]), iso.p(cu[b], cv[b], z[b]),
                                                  iso.p(cu[c3], cv[c3], z[c3])};
    // The triangle goes on a scratch image first, so its coverage can be read back and the shingle
    // pattern laid on its own pixels alone.
    Image layer(32, h);
    layer.polygon(pts, c);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < 32; ++x) {
        Rgba p = layer.get(x, y);
        if (!p.a) continue;
        // Shingle rows: lines of equal height step across the slope.
        int row = (y + int(std::floor(x * 0.5)) * 0) / 3;
        if (row % 2 == 0 && hash_real(x / 3, row, 43) < 0.5) p = shade(p, 0.9);
        if (y % 3 == 0) p = shade(p, 0.82);
        img.set(x, y, p);
      }
  };
  // Split along the diagonal through the odd corner so hips stay planar.
  bool split_tb = z[1] == z[3];
  if (split_tb) {
    tri(0, 1, 2);
    tri(0, 2, 3);
  } else {
    tri(0, 1, 3);
    tri(1, 2, 3);
  }
  return img;
}

Image prop_tile(int index) {
  // Sixteen rows for the floor diamond and 32 above it. Parts are painted in call order, so
  // supports come before the tops that rest on them, and the outline goes round the finished shape
  // at the end.
  Image img(32, 48);
  Iso iso(img);
  Ramp wood = ramp_from(pal::WOOD), dark = ramp_from(rgb(96, 70, 50)), white = ramp_from(rgb(226, 226, 222)),
       steel = ramp_from(pal::STEEL), fabric = ramp_from(rgb(112, 88, 130));
  switch (index) {
    case tiles::TABLE:
      for (double u : {0.2, 0.72})
        for (double v : {0.2, 0.72}) iso.box(u, u + 0.08, v, v + 0.08, 0, 13, dark);
      iso.box(0.15, 0.85, 0.15, 0.85, 13, 16, wood);
      break;
    case tiles::CHAIR:
      iso.box(0.3, 0.7, 0.3, 0.7, 0, 9, dark);
      iso.box(0.28, 0.72, 0.28, 0.72, 9, 11, wood);
      iso.box(0.28, 0.72, 0.24, 0.32, 11, 24, wood);
      break;
    case tiles::SOFA:
      iso.box(0.1, 0.9, 0.2, 0.9, 0, 10, fabric);
      iso.box(0.1, 0.9, 0.1, 0.3, 0, 20, fabric);
      iso.box(0.08, 0.2, 0.2, 0.9, 0, 14, fabric);
      iso.box(0.8, 0.92, 0.2, 0.9, 0, 14, fabric);
      break;
    case tiles::BOOKSHELF:
      iso.box(0.15, 0.85, 0.1, 0.4, 0, 30, dark);
      // Three shelves 9 apart, each with six book spines 6 high, lie on the front face at v = 0.4;
      // the first row spans z 3 to 9 and the last 21 to 27.
      for (int s = 0; s < 3; ++s)
        for (int b = 0; b < 6; ++b) {
          Rgba c = (b % 3 == 0) ? pal::RED : (b % 3 == 1 ? pal::BLUE : pal::GREEN);
          double u = 0.2 + b * 0.1;
          iso.quad(u, 0.4, 3 + s * 9, u + 0.08, 0.4, 3 + s * 9, u + 0.08, 0.4, 9 + s * 9, u, 0.4, 9 + s * 9,
                   c);
        }
      break;
    case tiles::COUNTER:
      iso.box(0.05, 0.95, 0.1, 0.6, 0, 15, white);
      iso.box(0.03, 0.97, 0.08, 0.62, 15, 17, ramp_from(rgb(120, 120, 124)));
      break;
    case tiles::SINK:
      iso.box(0.05, 0.95, 0.1, 0.6, 0, 15, white);
      iso.box(0.03, 0.97, 0.08, 0.62, 15, 17, steel);
      iso.quad(0.3, 0.2, 17, 0.7, 0.2, 17, 0.7, 0.5, 17, 0.3, 0.5, 17, rgb(90, 96, 104));
      iso.box(0.46, 0.54, 0.12, 0.18, 17, 23, steel);
      break;
    case tiles::TOILET:
      iso.box(0.35, 0.65, 0.1, 0.25, 8, 22, white);
      iso.cylinder(0.5, 0.45, 5, 0, 9, white);
      break;
    case tiles::BATHTUB:
      iso.box(0.05, 0.95, 0.15, 0.85, 0, 12, white);
      iso.quad(0.15, 0.25, 12, 0.85, 0.25, 12, 0.85, 0.75, 12, 0.15, 0.75, 12, rgb(150, 190, 206));
      break;
    case tiles::TV:
      iso.box(0.2, 0.8, 0.2, 0.6, 0, 10, dark);
      iso.box(0.25, 0.75, 0.35, 0.45, 10, 24, ramp_from(rgb(50, 50, 56)));
      // The screen lies at v = 0.45, the front face of the set, and leaves a small border on all
      // sides.
      iso.quad(0.28, 0.45, 12, 0.72, 0.45, 12, 0.72, 0.45, 22, 0.28, 0.45, 22, rgb(70, 96, 110));
      break;
    case tiles::PLANT:
      iso.cylinder(0.5, 0.5, 4, 0, 7, ramp_from(rgb(170, 90, 60)));
      img.ball(16, 22, 7, 6, ramp_from(pal::GREEN));
      break;
    case tiles::HAY_BALE: {
      Ramp hay = ramp_from(rgb(214, 182, 92));
      iso.box(0.1, 0.9, 0.15, 0.85, 0, 13, hay);
      // Ten straw marks on the front face, cycling through heights 3, 6 and 9.
      for (int k = 0; k < 10; ++k) {
        double u = 0.15 + 0.07 * k;
        auto [x, y] = iso.p(u, 0.85, 3 + (k % 3) * 3);
        img.set(int(x), int(y), hay.shadow);
      }
      break;
    }
    case tiles::WORKBENCH:
      iso.box(0.05, 0.95, 0.15, 0.65, 0, 14, dark);
      iso.box(0.03, 0.97, 0.13, 0.67, 14, 17, wood);
      iso.box(0.6, 0.8, 0.3, 0.45, 17, 20, ramp_from(pal::RED));
      break;
    case tiles::SHELF:
      for (double z : {0.0, 10.0, 20.0}) iso.box(0.1, 0.9, 0.1, 0.45, z, z + 2, steel);
      for (double u : {0.1, 0.84}) iso.box(u, u + 0.06, 0.1, 0.45, 0, 28, steel);
      iso.box(0.2, 0.4, 0.15, 0.4, 2, 8, ramp_from(pal::TAN));
      iso.box(0.5, 0.75, 0.15, 0.4, 12, 18, ramp_from(pal::TAN));
      break;
    case tiles::GAS_PUMP_BASE:
      iso.box(0.1, 0.9, 0.1, 0.9, 0, 3, ramp_from(pal::CONCRETE));
      break;
    default:
      // An index without a case gives a pile of seven dark slabs. Their places are hashed from k,
      // so the pile looks the same each time, and heights cycle through 2, 4 and 6.
      for (int k = 0; k < 7; ++k) {
        double u = 0.2 + hash_real(k, 1, 44) * 0.6, v = 0.2 + hash_real(k, 2, 44) * 0.6;
        iso.box(u - 0.1, u + 0.1, v - 0.05, v + 0.05, 0, 2 + k % 3 * 2, ramp_from(rgb(44, 38, 36)));
      }
      break;
  }
  img.outline();
  return img;
}

Image object_tile(int index) {
  Image img(32, 48);
  Iso iso(img);
  switch (index) {
    case tiles::BARREL:
      iso.cylinder(0.5, 0.5, 6, 0, 18, ramp_from(rgb(70, 110, 80)));
      break;
    case tiles::TRASH_CAN:
      iso.cylinder(0.5, 0.5, 5, 0, 15, ramp_from(pal::STEEL));
      // The lid is half a pixel wider than the can, so it overhangs.
      iso.cylinder(0.5, 0.5, 5.5, 15, 17, ramp_from(shade(pal::STEEL, 0.85)));
      break;
    case tiles::MAILBOX:
      iso.box(0.47, 0.53, 0.47, 0.53, 0, 14, ramp_from(pal::WOOD));
      iso.box(0.35, 0.65, 0.42, 0.58, 14, 21, ramp_from(pal::BLUE));
      break;
    case tiles::DUMPSTER:
      iso.box(0.05, 0.95, 0.2, 0.8, 0, 18, ramp_from(rgb(60, 110, 70)));
      iso.box(0.03, 0.97, 0.18, 0.82, 18, 20, ramp_from(rgb(44, 84, 54)));
      break;
    case tiles::TIRES:
      // Three tyres, each starting at the height where the one below ends: 0, 4 and 8.
      for (int k = 0; k < 3; ++k) iso.cylinder(0.5, 0.5, 7, k * 4, k * 4 + 4, ramp_from(rgb(44, 44, 48)));
      break;
    case tiles::ROCK:
      img.ball(16, 34, 9, 7, ramp_from(rgb(128, 126, 120)));
      break;
    case tiles::LOG:
      iso.box(0.05, 0.95, 0.4, 0.6, 0, 6, ramp_from(rgb(110, 80, 54)));
      break;
    case tiles::STUMP:
      iso.cylinder(0.5, 0.5, 6, 0, 7, ramp_from(rgb(110, 80, 54)));
      img.ellipse(16, 32, 4, 2, rgb(190, 160, 110));
      break;
    case tiles::CAR_RED:
    case tiles::CAR_BLUE: {
      // Both cars share one shape and differ in body colour alone.
      Ramp body = ramp_from(index == tiles::CAR_RED ? rgb(160, 56, 50) : rgb(64, 96, 150));
      iso.box(0.0, 1.0, 0.15, 0.85, 3, 12, body);
      iso.box(0.25, 0.8, 0.2, 0.8, 12, 19, ramp_from(rgb(120, 150, 170)));
      for (double u : {0.15, 0.75}) iso.cylinder(u, 0.85, 3, 0, 4, ramp_from(rgb(40, 40, 44)));
      break;
    }
    case tiles::GAS_PUMP:
      iso.box(0.25, 0.75, 0.35, 0.65, 0, 26, ramp_from(rgb(200, 70, 56)));
      iso.quad(0.3, 0.65, 16, 0.7, 0.65, 16, 0.7, 0.65, 22, 0.3, 0.65, 22, rgb(220, 220, 200));
      break;
    default:
      // An index without a case gives a bush made of two overlapping balls.
      img.ball(12, 32, 8, 7, ramp_from(pal::DARK_GREEN));
      img.ball(20, 30, 8, 8, ramp_from(pal::GREEN));
      break;
  }
  img.outline();
  return img;
}

namespace {
void blades(Image& img, int salt, int count, double height, Rgba colour, double spread = 10) {
  // Seeding from the salt fixes the tuft, so callers pick a new salt for each variant. Every blade
  // draws its numbers in a set order, and adding a draw would change all the blades after it.
  Rng r(uint64_t(salt) * 7919);
  for (int k = 0; k < count; ++k) {
    double x = 16 + r.range(-spread, spread), y = img.height() - 8 + r.range(-4, 4);
    // Blades reach 0.6 to 1.0 of the given height: with 14 that is 8.4 to 14 pixels, with the tip
    // up to 3 pixels to either side.
    double hh = height * r.range(0.6, 1.0), lean = r.range(-3, 3);
    Rgba c = r.chance(0.5) ? colour : shade(colour, 0.8);
    img.line(x, y, x + lean, y - hh, c);
    img.set(int(x + lean), int(y - hh), shade(colour, 1.2));
  }
}
}  // namespace

Image grass_tile(int ax, int ay) {
  Image img(32, 32);
  // Row 0 is short ground cover: columns 0 to 3 get 6, 8, 10 and 12 blades, column 4 the burned
  // kind, and later columns stay empty. It returns before the outline, which the tall plants below
  // do get.
  if (ay == 0) {
    if (ax < 4)
      blades(img, 100 + ax, 6 + ax * 2, 4, rgb(108, 150, 72));
    else if (ax == 4)
      blades(img, 110, 10, 5, rgb(60, 50, 40));  // burned stubble
    return img;
  }
  switch (ax) {
    case 0:
      blades(img, 120, 40, 14, rgb(96, 146, 64));
      break;  // high green
    case 1:
      blades(img, 121, 26, 8, rgb(104, 152, 70));
      break;  // medium green
    case 5:
      blades(img, 122, 26, 8, rgb(190, 170, 82));
      break;  // medium yellow
    case 6:
      blades(img, 123, 40, 14, rgb(196, 176, 84));
      break;    // high yellow
    default: {  // sunflowers
      // Columns 2, 3 and 4 give one, two and three flowers, at x = 10, 16 and 22 with heads at y =
      // 6, 9 and 12.
      int n = ax - 1;
      blades(img, 124 + n, 10, 6, rgb(96, 146, 64));
      for (int f = 0; f < n; ++f) {
        double x = 10 + f * 6, top = 6 + f * 3;
        img.line(x, 28, x, top, rgb(76, 120, 54));
        img.ball(x, top, 3, 3, ramp_from(rgb(230, 190, 60)));
        img.set(int(x), int(top), rgb(110, 70, 40));
      }
      break;
    }
  }
  img.outline();
  return img;
}

Image tree_tile(int index) {
  Image img(64, 96);
  Ramp bark = ramp_from(index == 2 ? rgb(214, 210, 200) : rgb(104, 74, 52));
  img.rect(29, 56, 6, 34, bark.base);
  img.rect(29, 56, 2, 34, bark.light);
  img.rect(33, 56, 2, 34, bark.shadow);
  img.ellipse(32, 90, 12, 4, rgb(30, 40, 30, 90));
  Rgba leaf = index == 0   ? rgb(84, 132, 62)
              : index == 1 ? rgb(52, 100, 62)
              : index == 2 ? rgb(120, 156, 70)
                           : rgb(196, 120, 52);
  Ramp lr = ramp_from(leaf);
  if (index == 1) {
    // Four stacked triangles from the bottom up, half-widths 22, 18, 14 and 10. Each reaches 22
    // pixels up but the next starts 14 higher, so they overlap.
    for (int k = 0; k < 4; ++k) {
      double y = 66 - k * 14, w = 22 - k * 4;
      img.shaded_polygon({{32, y - 22}, {32 + w, y}, {32 - w, y}}, lr, -0.9, -0.3);
    }
  } else {
    Rng r(900 + uint64_t(index));
    for (int k = 0; k < 7; ++k)
      img.ball(32 + r.range(-14, 14), 36 + r.range(-14, 12), r.range(9, 13), r.range(8, 11), lr);
  }
  img.outline();
  return img;
}

Image graffiti_tile(int index) {
  Image img(32, 16 + WALL_H);
  // The index picks from six colours and must be 0 to 5.
  const Rgba colours[6] = {rgb(220, 60, 80),   rgb(70, 170, 220),  rgb(240, 200, 60),
                           rgb(120, 220, 110), rgb(240, 240, 240), rgb(180, 90, 220)};
  Rng r(300 + uint64_t(index));
  double u = r.range(0.15, 0.3), z = r.range(14, 24);
  for (int k = 0; k < 18; ++k) {
    // Each stroke starts where the last ended, a random walk of 18 steps. The clamps keep the line
    // on the wall face, clear of its ends and top.
    double nu = std::clamp(u + r.range(-0.12, 0.14), 0.08, 0.92),
           nz = std::clamp(z + r.range(-7, 7), 6.0, 44.0);
    double base = img.height() - 16;
    // The inverse of the north_wall projection, where 3 is the wall thickness and 1.5 half of it:
    // u = 0.5, z = 20 lands at x = 21 and 14.5 rows above base.
    img.line(16 + 16 * u - 3, base + 8 * u + 1.5 - z, 16 + 16 * nu - 3, base + 8 * nu + 1.5 - nz,
             colours[index], 1.5);
    u = nu, z = nz;
  }
  return img;
}

Image lamp_tile(int index) {
  Image img(32, 96);
  if (index == 0) {
    Ramp pole = ramp_from(rgb(70, 74, 82));
    img.rect(15, 22, 3, 66, pole.base);
    img.rect(15, 22, 1, 66, pole.light);
    img.rect(13, 86, 7, 3, pole.shadow);
    img.rect(15, 20, 10, 2, pole.base);
    img.ellipse(24, 23, 4, 2, rgb(250, 236, 170));
    img.outline();
    // The glow comes after the outline, which would otherwise trace the light as if it were solid.
    // Faint ellipses of growing size overlap, so the middle is strongest. The wall lamp below
    // keeps the same order.
    for (int k = 1; k <= 3; ++k) img.ellipse(24, 26 + k, 3 + k * 2, 2 + k, rgb(255, 230, 150, 40));
  } else {
    Iso iso(img);
    iso.box(0.45, 0.55, -0.02, 0.12, 38, 44, ramp_from(rgb(60, 60, 64)));
    auto [x, y] = iso.p(0.5, 0.12, 40);
    img.ellipse(x, y, 2, 2, rgb(255, 236, 170));
    img.outline();
    img.ellipse(x, y + 1, 6, 4, rgb(255, 230, 150, 50));
  }
  return img;
}

Image blood_wall_tile(int ax, int ay) {
  Image img(32, 48);
  // Rows go in pairs: 0 and 1 north, 2 and 3 west, then 4 to 7 repeat these in the brighter
  // colour.
  bool west = (ay / 2) % 2 == 1;
  bool lit = ay >= 4;
  Rgba c = lit ? rgb(170, 30, 34, 230) : rgb(118, 16, 22, 230);
  // The seed takes ax and the parity of ay alone, so rows 1, 3, 5 and 7 of a column share one
  // splash, differing only in wall side and brightness. Using all of ay would break that match.
  Rng r(500 + uint64_t(ax) * 8 + uint64_t(ay % 2) * 64);
  double cu = r.range(0.25, 0.75), cz = r.range(10, 26);
  double base = img.height() - 16;
  auto at = [&](double u, double z) {
    return std::pair<double, double>{16 + 16 * u - 3, base + 8 * u + 1.5 - z};
  };
  int blobs = 3 + ax % 4;
  for (int k = 0; k < blobs; ++k) {
    auto [x, y] = at(std::clamp(cu + r.range(-0.2, 0.2), 0.05, 0.95), cz + r.range(-5, 5));
    img.ellipse(x, y, r.range(1, 3.5), r.range(1, 3), c);
  }
  // Two or three drips run straight down from the height of the splash centre, 4 to 12 pixels
  // long.
  for (int d = 0; d < 2 + ay % 2; ++d) {
    auto [x, y] = at(std::clamp(cu + r.range(-0.15, 0.15), 0.05, 0.95), cz);
    img.line(x, y, x, y + r.range(4, 12), c);
  }
  // Mirrored at the very end, so all the code above can work in north-wall positions.
  if (west) img.flip_h();
  return img;
}

Image blood_floor_tile(int ax, int ay) {
  Image img(32, 16);
  Rng r(700 + uint64_t(ax) + uint64_t(ay) * 8);
  Rgba c = ay == 0 ? rgb(120, 18, 24, 220) : rgb(96, 14, 20, 200);
  // Later columns and rows get more spots: ax 3, ay 1 gives 2 + 3 + 3 = 8.
  int n = 2 + ax % 4 + ay * 3;
  for (int k = 0; k < n; ++k)
    img.ellipse(16 + r.range(-8, 8), 8 + r.range(-3, 3), r.range(1.5, 4.5), r.range(1, 2.2), c);
  return img;
}

}  // namespace content
