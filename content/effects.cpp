// Effects (blood splash, fire, smoke, the fly), the status-icon sheets, shells,
// the trap, lights and particles.
#include <cmath>

#include "content/generators.h"
#include "content/iso_draw.h"
#include "content/rng.h"
#include "content/sprite_sheet.h"

namespace content {

namespace {

// Builds six frames of a splash in which 22 drops fly outward from the middle. Each drop is a
// function of its own draws and of t, which runs from 1/6 in the first frame to 1 in the last.
Anim blood_anim() {
  Anim a{"blood_splash", {}, 15, false};
  for (int f = 0; f < 6; ++f) {
    Image img(64, 64);
    // The generator restarts from the same seed in every frame, so drop k gets the same angle,
    // speed and size each time and only t moves it. Seeded once outside the loop, the drops would
    // jump about between frames.
    Rng r(41);
    double t = (f + 1) / 6.0;
    for (int k = 0; k < 22; ++k) {
      double ang = r.range(0, 6.283), sp = r.range(8, 26), sz = r.range(1.2, 3.4);
      // The last term of y lifts a drop by 40 * t * (1 - t) pixels: 10 at t = 0.5, in the third
      // frame, and 0 at t = 1, when it lands. The 0.6 flattens the spread into a ground ellipse.
      double x = 32 + std::cos(ang) * sp * t, y = 36 + std::sin(ang) * sp * t * 0.6 - 10 * t * (1 - t) * 4;
      double fadeout = f >= 4 ? 0.6 : 1.0;
      img.ellipse(x, y, sz * (1.2 - t * 0.4), sz * (1.1 - t * 0.4),
                  with_alpha(k % 3 ? pal::BLOOD : pal::RED, int(235 * fadeout)));
    }
    // The central burst shows in the first three frames only, shrinking from 8 by 6 to 6 by 4.5
    // and then 4 by 3. A later frame would bring the radii down to 2 by 1.5 and then to zero.
    if (f < 3) img.ball(32, 34, 8 - f * 2, 6 - f * 1.5, ramp_from(pal::BLOOD));
    a.frames.push_back(img);
  }
  return a;
}

// Draws one frame of fire as three swaying tongues over a glowing base. The random draws place
// only the sparks, so salt changes those and nothing else; the tongues follow from f, k and scale.
Image flame(int f, int w, int h, double scale, uint64_t salt) {
  Image img(w, h);
  Rng r(salt + uint64_t(f) * 13);
  const Rgba outer = rgb(214, 84, 40, 230), mid = rgb(240, 150, 50), core = rgb(255, 226, 120);
  for (int k = 0; k < 3; ++k) {
    // Six frames of 1.05 radians make 6.3, just over a full turn, so the sway runs on smoothly
    // from the last frame to the first.
    double sway = std::sin((f + k) * 1.05) * 2.5;
    // y grows downward, so dividing by scale makes a larger scale give a taller flame: with h = 48
    // the middle height of the tip is y = 12 at scale 1, 10 at 1.2 and about 13.3 at 0.9.
    double base = h - 4, top = h * (0.25 + 0.1 * std::sin(f * 1.3 + k)) * (1.0 / scale);
    double cx = w / 2.0 + (k - 1) * w * 0.18;
    // A smaller shrink lowers the tip and the shoulders but keeps the base. With base 44 and top
    // 12, a shrink of 0.45 puts the tip at 12 + 32 * 0.55 = 29.6.
    auto tongue = [&](double width, Rgba c, double shrink) {
      img.polygon({{cx - width, base},
                   {cx + width, base},
                   {cx + width * 0.5 + sway * 0.5, base - (base - top) * 0.5 * shrink},
                   {cx + sway, top + (base - top) * (1 - shrink)},
                   {cx - width * 0.5 + sway * 0.5, base - (base - top) * 0.5 * shrink}},
                  c);
    };
    // Widest first: each narrower, brighter layer must go on after the one it sits in, or the
    // outer colour would cover it.
    tongue(w * 0.22, outer, 1.0);
    tongue(w * 0.14, mid, 0.75);
    tongue(w * 0.07, core, 0.45);
  }
  img.ellipse(w / 2.0, h - 3, w * 0.35, 2.5, rgb(120, 40, 20, 200));
  for (int k = 0; k < 3; ++k) img.set(int(r.range(4, w - 4)), int(r.range(2, h * 0.5)), rgb(255, 200, 90));
  return img;
}

Image smoke(int f, int w, int h) {
  Image img(w, h);
  for (int k = 0; k < 4; ++k) {
    // The four puffs are a quarter of a cycle apart, and fmod sends each back to the bottom once
    // it has risen. Frame 3 of puff 2 gives 0.5 + 0.5 = 1, which wraps to 0. Frame 6 would equal
    // frame 0, so the loop closes.
    double t = std::fmod(f / 6.0 + k / 4.0, 1.0);
    double y = h - 6 - t * (h - 12), x = w / 2.0 + std::sin(t * 6 + k) * 4;
    // A puff widens as it thins out: halfway up it is 7 by 5.5 with alpha 75, and its alpha nears
    // 0 at the top, which hides the jump back down.
    img.ellipse(x, y, 4 + t * 6, 3 + t * 5, rgb(96, 92, 96, int(150 * (1 - t))));
  }
  return img;
}

void fire_sets(Output& out) {
  // Writes burn and smoke together as one set, both with six frames of the same size. The three
  // calls below differ in flame height (scale) and sparks (salt); their smoke is identical.
  auto set = [&](const std::string& path, int w, int h, double scale, uint64_t salt) {
    Anim burn{"burn", {}, 12, true}, smk{"smoke", {}, 8, true};
    for (int f = 0; f < 6; ++f)
      burn.frames.push_back(flame(f, w, h, scale, salt)), smk.frames.push_back(smoke(f, w, h));
    write_sprite_set(out, path, w, h, w / 2, h - 8, {burn, smk});
  };
  set("fire/sprites/fire", 32, 48, 1.0, 1);
  set("fire/sprites/flame_floor", 32, 48, 1.2, 2);
  set("fire/sprites/flame_wall", 32, 48, 0.9, 3);
}

void fly_set(Output& out) {
  Anim a{"default", {}, 12, true};
  for (int f = 0; f < 3; ++f) {
    Image img(16, 16);
    double x = 8 + std::sin(f * 2.1) * 2, y = 8 + std::cos(f * 2.7) * 1.5;
    // The two wings take opposite parities of f, so one is 2.2 high while the other is 1.2. The
    // body is drawn after them to cover where they meet.
    img.ellipse(x - 1.5, y - 2, 2, 1.2 + (f % 2), rgb(220, 230, 240, 170));
    img.ellipse(x + 1.5, y - 2, 2, 1.2 + ((f + 1) % 2), rgb(220, 230, 240, 170));
    img.ellipse(x, y, 1.6, 1.2, rgb(30, 30, 36));
    a.frames.push_back(img);
  }
  write_sprite_set(out, "map/details/fly/sprites/fly", 16, 16, 8, 8, {a});
}

// 16 icons in the order the status system indexes them.
void moodles(Output& out) {
  Image icons(512, 32);
  auto cell = [&](int k) { return Iso(icons, k * 32 + 16, 16); };
  // The case number is also the cell in the strip, at x = k * 32, so reordering the cases changes
  // which icon an index shows. More icons need a wider strip as well as a higher loop limit.
  for (int k = 0; k < 16; ++k) {
    int ox = k * 32;
    Image ic(32, 32);
    Ramp red = ramp_from(pal::RED), blue = ramp_from(pal::SKY), green = ramp_from(pal::GREEN),
         yel = ramp_from(pal::YELLOW), grey = ramp_from(pal::GREY), white = ramp_from(pal::WHITE),
         brown = ramp_from(pal::BROWN);
    switch (k) {
      case 0:
        ic.ball(16, 15, 9, 10, ramp_from(pal::ZOMBIE_SKIN));
        ic.rect(11, 13, 3, 2, pal::RED);
        ic.rect(18, 13, 3, 2, pal::RED);
        ic.rect(12, 20, 8, 1, pal::OUTLINE);
        break;  // ZOMBIE
      case 1:
        ic.shaded_polygon({{16, 4}, {23, 17}, {16, 27}, {9, 17}}, red);
        ic.ball(16, 19, 7, 8, red);
        break;  // BLEEDING
      case 2:
        ic.ball(16, 13, 9, 9, white);
        ic.rect(12, 20, 8, 6, white.base);
        ic.rect(11, 11, 4, 4, pal::OUTLINE);
        ic.rect(18, 11, 4, 4, pal::OUTLINE);
        break;  // DEAD
      case 3:
        ic.slab(10, 6, 12, 22, ramp_from(rgb(120, 80, 40)), 2);
        ic.rect(12, 14, 8, 12, rgb(200, 150, 60));
        ic.rect(13, 2, 6, 5, rgb(90, 60, 30));
        break;  // DRUNK
      case 4:
        ic.shaded_polygon({{18, 3}, {8, 18}, {15, 18}, {12, 29}, {24, 12}, {17, 12}}, yel);
        break;  // ENDURANCE
      case 5:
        ic.slab(7, 10, 18, 17, brown, 2);
        ic.rect(13, 6, 6, 5, brown.shadow);
        ic.rect(7, 16, 18, 2, brown.shadow);
        break;  // HEAVY_LOAD
      case 6:
        ic.shaded_polygon({{16, 4}, {24, 19}, {16, 28}, {8, 19}}, blue);
        ic.ball(16, 20, 8, 8, blue);
        break;  // THIRST
      case 7:
        ic.rect(12, 6, 8, 20, pal::WHITE);
        ic.rect(6, 12, 20, 8, pal::WHITE);
        // The red cross is 2 pixels smaller than the white one on every side, which leaves a white
        // rim. It has to be drawn second.
        ic.rect(14, 8, 4, 16, pal::RED);
        ic.rect(8, 14, 16, 4, pal::RED);
        break;  // INJURIED
      case 8:
        ic.ball(16, 16, 10, 11, white);
        ic.ellipse(12, 13, 2.5, 3, pal::OUTLINE);
        ic.ellipse(20, 13, 2.5, 3, pal::OUTLINE);
        ic.ellipse(16, 21, 3, 3.5, pal::OUTLINE);
        break;  // PANIC
      case 9:
        ic.ball(16, 16, 10, 11, green);
        ic.rect(11, 12, 4, 2, pal::OUTLINE);
        ic.rect(18, 12, 4, 2, pal::OUTLINE);
        ic.line(11, 22, 21, 20, pal::OUTLINE, 1.5);
        break;  // SICK
      case 10:
        ic.ball(14, 16, 10, 10, ramp_from(rgb(230, 220, 150)));
        // Drawn after the ball and offset 5 right and 3 up, the ellipse in the default colour
        // takes a bite out of it to shape a crescent. The marks that follow lie over that bite, so
        // they come last.
        ic.ellipse(19, 13, 8, 8, Rgba{});
        for (int z = 0; z < 3; ++z) ic.rect(20 + z * 3, 6 + z * 4, 3, 1, pal::WHITE);
        break;  // TIRED
      case 11:
        ic.ellipse(16, 18, 11, 8, ramp_from(pal::STEEL).base);
        ic.ellipse(16, 17, 9, 6, ramp_from(pal::STEEL).light);
        ic.rect(6, 6, 2, 12, pal::STEEL);
        ic.rect(24, 6, 2, 12, pal::STEEL);
        break;  // HUNGRY
      case 12:
        ic.shaded_polygon(
            {{16, 3}, {20, 12}, {29, 13}, {22, 19}, {24, 28}, {16, 23}, {8, 28}, {10, 19}, {3, 13}, {12, 12}},
            red);
        break;  // PAIN
      case 13:
        for (int d = 0; d < 3; ++d) {
          ic.ball(8 + d * 8, 12 + (d % 2) * 8, 4, 5, blue);
        }
        break;  // WET
      case 14:
        ic.slab(6, 11, 20, 10, white, 4);
        ic.rect(16, 11, 10, 10, pal::RED);
        ic.rect(16, 11, 1, 10, pal::OUTLINE);
        break;  // MEDICATED
      // Reached only by k = 15, the last cell.
      default:
        ic.shaded_polygon({{16, 3}, {27, 8}, {25, 20}, {16, 29}, {7, 20}, {5, 8}}, ramp_from(pal::BLUE));
        ic.rect(14, 9, 4, 14, pal::WHITE);
        ic.rect(10, 14, 12, 4, pal::WHITE);
        break;  // IMMUNITY_MEDICATED
    }
    (void)grey;
    // Each icon is outlined on its own 32 by 32 image before the copy, so no neighbouring cell can
    // affect its outline.
    ic.outline();
    icons.blit(ic, ox, 0);
  }
  (void)cell;
  icons.save(out, "player/moodles/moodle_icons.png");
  Image bg(256, 32);
  const Rgba cols[8] = {rgb(150, 200, 120), rgb(110, 180, 90), rgb(70, 150, 70), rgb(40, 120, 60),
                        rgb(230, 210, 90),  rgb(230, 150, 60), rgb(210, 90, 50), rgb(170, 40, 40)};
  for (int k = 0; k < 8; ++k) {
    Image c(32, 32);
    // The plate covers pixels 1 to 30, leaving a one-pixel margin on each side of the cell.
    c.slab(1, 1, 30, 30, ramp_from(cols[k]), 6);
    c.outline(pal::OUTLINE);
    bg.blit(c, k * 32, 0);
  }
  bg.save(out, "player/moodles/moodle_bg.png");
}

void small_things(Output& out) {
  Image shell(8, 4);
  shell.rect(0, 0, 6, 4, rgb(70, 150, 80));
  shell.rect(0, 0, 6, 1, rgb(120, 200, 120));
  shell.rect(6, 0, 2, 4, rgb(214, 180, 80));
  shell.save(out, "itens/textures/guns/ammo/shell.png");
  // The same casing lying end-on, crushed at the open end.
  Image shell2(6, 6);
  shell2.rect(1, 0, 4, 4, rgb(70, 150, 80));
  shell2.rect(1, 0, 1, 4, rgb(120, 200, 120));
  shell2.rect(0, 4, 6, 2, rgb(214, 180, 80));
  shell2.rect(4, 0, 1, 1, rgb(40, 90, 50));
  shell2.save(out, "itens/textures/guns/ammo/shell_2.png");
  // Both states share the ring, the hole and the middle plate and differ only in the teeth and the
  // bar over them, so the trap keeps its place when one image replaces the other.
  for (int closed = 0; closed < 2; ++closed) {
    Image t(32, 24);
    Iso iso(t, 16, 6);
    Ramp steel = ramp_from(rgb(130, 132, 138));
    t.ellipse(16, 14, 12, 6, steel.shadow);
    // The hole has to come between the ring and the middle plate: earlier the ring would fill it,
    // later it would wipe out the plate.
    t.ellipse(16, 14, 9, 4.2, Rgba{});
    t.ellipse(16, 14, 4, 2, steel.base);
    for (int k = 0; k < 8; ++k) {
      // Steps of 0.785 are an eighth of a turn, so the eight teeth go once round the rim. Open,
      // each stands 3 pixels straight up; closed, they lean in to a small ring about (16, 7), the
      // first going from (26, 14) to (19, 7).
      double a = k * 0.785;
      double x = 16 + std::cos(a) * 10, y = 14 + std::sin(a) * 5;
      if (closed)
        t.line(x, y, 16 + std::cos(a) * 3, 12 - 5 + std::sin(a), steel.light);
      else
        t.line(x, y, x, y - 3, steel.light);
    }
    if (closed) t.ellipse(16, 9, 10, 3, steel.base);
    t.outline();
    t.save(out,
           closed ? "map/placemente/bear_trap/trap_closed.png" : "map/placemente/bear_trap/trap_open.png");
  }
  // Makes a white light whose alpha alone carries the shape. Pixel centres map to -1 to 1 on both
  // axes, so the falloff is the same at any size and reaches 0 at the edge, leaving the corners
  // empty.
  auto radial = [&](int size, bool cone) {
    Image l(size, size);
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        double dx = (x + 0.5) / size * 2 - 1, dy = (y + 0.5) / size * 2 - 1;
        double d = std::sqrt(dx * dx + dy * dy);
        double a = std::max(0.0, 1 - d);
        // Smooths the linear falloff so that it has no crease at the centre or the rim: 0.5 stays
        // 0.5, while 0.25 drops to about 0.16.
        a = a * a * (3 - 2 * a);
        if (cone) {
          // Cone pointing up from the centre, 70 degrees wide: a light turned
          // by the travel's angle plus a quarter turn points along it.
          double ang = std::atan2(dx, -dy);
          // 0.61 radians is 35 degrees, half the cone. Tripling and capping edge keeps full
          // strength over the inner two thirds of that angle and fades the rest: at 0.5 radians
          // the factor is about 0.54.
          double edge = std::max(0.0, 1 - std::abs(ang) / 0.61);
          a *= std::min(1.0, edge * 3) * (dy < 0 ? 1 : 0);
          // Adds a small glow round the source, gone at an eighth of the radius (32 pixels at size
          // 512). It comes after the cone's mask, so it also shows behind and beside the source.
          a = std::max(a, std::max(0.0, 1 - d * 8) * 0.8);
        }
        l.set(x, y, rgb(255, 255, 255, int(a * 255)));
      }
    return l;
  };
  radial(256, false).save(out, "ui/lights/radial.png");
  radial(512, true).save(out, "ui/lights/cone.png");
  Image streak(2, 16);
  for (int y = 0; y < 16; ++y)
    streak.set(0, y, rgb(190, 210, 230, 40 + y * 10)), streak.set(1, y, rgb(220, 235, 250, 20 + y * 8));
  streak.save(out, "ui/particles/rain_streak.png");
  Image leaf(8, 8);
  leaf.shaded_polygon({{1, 6}, {3, 2}, {7, 1}, {6, 5}}, ramp_from(pal::GREEN));
  leaf.save(out, "ui/particles/leaf.png");
}

// The clock's two day-night gradients (position 0 midnight, 0.5 dawn and
// dusk, 1 noon) and the glows its lamps show at night.
void time_of_day(Output& out) {
  struct Stop {
    double p, r, g, b;
  };
  const Stop day[] = {{0, 0.12, 0.14, 0.28},
                      {0.45, 0.35, 0.33, 0.48},
                      {0.5, 0.85, 0.6, 0.5},
                      {0.62, 0.95, 0.92, 0.88},
                      {1, 1, 1, 1}};
  // Writes the shared stops with each colour channel scaled. Both gradients keep the same offsets,
  // so they change at the same moments; in rain, midnight red becomes 0.12 * 0.75 = 0.09.
  auto write = [&](const char* path, double kr, double kg, double kb) {
    Json stops = Json::array();
    for (const Stop& s : day)
      stops.push_back(Json{{"offset", s.p}, {"color", Json::array({s.r * kr, s.g * kg, s.b * kb, 1.0})}});
    out.write_json(path, Json{{"stops", stops}}, "gradient");
  };
  write("map/time_multiplayer/gradients/day_night.json", 1, 1, 1);
  write("map/time_multiplayer/gradients/rain_day_night.json", 0.75, 0.8, 0.9);

  // A lamp head: a warm bulb with a soft halo.
  Image head(24, 24);
  for (int y = 0; y < 24; ++y)
    for (int x = 0; x < 24; ++x) {
      double d = std::hypot(x + 0.5 - 12, y + 0.5 - 12) / 12;
      double a = std::max(0.0, 1 - d);
      a = a * a;
      // The bulb ends at d = 1 / 3.5, about 3.4 pixels out, and beyond it only the halo is left.
      // Near the centre halo and core add up to more than 1, hence the cap on alpha below.
      double core = std::max(0.0, 1 - d * 3.5);
      head.set(x, y, rgb(255, int(214 + 41 * core), int(140 + 110 * core), int(std::min(1.0, a * 0.8 + core) * 255)));
    }
  head.save(out, "map/time_multiplayer/lights/lamp_head.png");
  // Lit glass: the window's pane on a north-edge wall (mirrored for a west
  // edge), warm and slightly haloed; it slopes half a pixel down per pixel.
  Image glass(12, 30);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 12; ++x) {
      // Subtracting half of dx shears the rectangle, so the tests below can treat the sloping pane
      // as upright.
      double dx = x + 0.5 - 6, dy = y + 0.5 - 15 - dx * 0.5;
      // The distance outside the pane, zero or less within it. Alpha is 0.9 inside and loses 0.45
      // a pixel, so the halo ends 2 pixels out. The name hides the Output parameter until the loop
      // ends; the save below uses the parameter again.
      double out = std::max(std::abs(dx) - 3.7, std::abs(dy) - 10.0);
      double a = out <= 0 ? 0.9 : std::max(0.0, 0.9 - out * 0.45);
      bool mullion = std::abs(dx) < 0.5 || std::abs(dy) < 0.5;
      glass.set(x, y, mullion && out <= 0 ? rgb(255, 236, 190, 235) : rgb(255, 198, 110, int(a * 255)));
    }
  glass.save(out, "map/time_multiplayer/lights/window_glow.png");
}

}  // namespace

// The entry point for all of these assets. The calls share nothing but out and write to separate
// paths, so none relies on an earlier one, and the generators they use start from fixed seeds.
void generate_effects(Output& out) {
  time_of_day(out);
  write_sprite_set(out, "zombie/gore_effects/blood_splash/blood_splash", 64, 64, 32, 32, {blood_anim()});
  fire_sets(out);
  fly_set(out);
  moodles(out);
  small_things(out);
}

}  // namespace content
