#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/core/math.h"

namespace engine {

// Isometric diamond cells, W x H pixels (32 x 16 in the game). Cell (i, j)
// is the map square [i, i + 1) x [j, j + 1) in cell units, projected so that
// its top corner sits at ((i - j) * W / 2, (i + j) * H / 2).
struct IsoCell {
  static constexpr Vector2i DEFAULT_TILE_SIZE{32, 16};

  // The cell's centre in the layer's space.
  static Vector2 to_local(Vector2i cell, Vector2i tile = DEFAULT_TILE_SIZE) {
    double hw = tile.x * 0.5, hh = tile.y * 0.5;
    return {float((double(cell.x) - double(cell.y)) * hw),
            float((double(cell.x) + double(cell.y) + 1.0) * hh)};
  }
  // Continuous cell coordinates of a local point: the cell is their floor.
  static void to_cell_space(Vector2 local, Vector2i tile, double& u, double& v) {
    double a = over(double(local.x), tile.x), b = over(double(local.y), tile.y);
    u = a + b;
    v = b - a;
  }
  // n / d. By a power of two (every tile size the game uses) it is a product
  // with the exact inverse: the same number, for a fraction of a division's
  // time, which walks over cells feel.
  static double over(double n, int d) {
    if (d > 0 && (d & (d - 1)) == 0)
      return n * std::bit_cast<double>(uint64_t(1023 - std::countr_zero(unsigned(d))) << 52);
    return n / d;
  }
  // The cell holding a local point. Points must be finite (callers that
  // invert a transform check it first); far ones saturate at the int range.
  static Vector2i to_cell(Vector2 local, Vector2i tile = DEFAULT_TILE_SIZE) {
    double u, v;
    to_cell_space(local, tile, u, v);
    return {floor_saturate(u), floor_saturate(v)};
  }
  // Back from continuous cell coordinates to the layer's space.
  static Vector2 from_cell_space(double u, double v, Vector2i tile = DEFAULT_TILE_SIZE) {
    return {float((u - v) * tile.x * 0.5), float((u + v) * tile.y * 0.5)};
  }
  static int32_t saturate(double d) {
    if (!(d > -2147483648.0)) return INT32_MIN;  // also NaN
    if (d >= 2147483647.0) return INT32_MAX;
    return int32_t(d);
  }
  // saturate(std::floor(d)), without the library call the floor costs on
  // the baseline instruction set: cell walks take four per ray.
  static int32_t floor_saturate(double d) {
    if (d > -2147483648.0 && d < 2147483647.0) {
      int32_t i = int32_t(d);  // toward zero
      return double(i) > d ? i - 1 : i;
    }
    return d >= 2147483647.0 ? INT32_MAX : INT32_MIN;  // INT32_MIN for NaN too
  }
};

}  // namespace engine
