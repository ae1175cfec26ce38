// UI skin pieces, bars, touch controls, carousel pictures, and the furniture
// sprites that the container, stove, bed, clock and alarm scenes show.
#include <algorithm>
#include <cmath>

#include "content/generators.h"
#include "content/iso_draw.h"
#include "content/rng.h"
#include "content/sprite_sheet.h"

namespace content {

namespace {

// Paints UI pictures, furniture sprites and a turning car in code and saves them through Output.
// The helpers build one picture from their arguments and keep no state between calls. Numbers and
// names tie the parts together: an index or string picks both the drawing branch and the file
// name, so arrays, switches and names have to change together. Later shapes cover earlier ones, so
// the order of draw calls is part of each picture. The car goes further: its box faces are culled,
// sorted and projected for each yaw, and the frames become one sprite set.
const Rgba PANEL = rgb(26, 26, 30, 230), EDGE = rgb(90, 90, 100);

// The glyph is a faint hint, the accent at alpha 110, laid over the finished frame. A number
// outside 1 to 4 draws none, which is how the empty slot and the stove slots get a bare frame by
// passing 0.
Image slot_frame(Rgba accent, int glyph) {
  Image i(64, 64);
  i.slab(1, 1, 62, 62, {pal::OUTLINE, rgb(24, 24, 28, 220), PANEL, rgb(60, 60, 70, 230)}, 6);
  i.rect_outline(2, 2, 60, 60, EDGE);
  Rgba g = with_alpha(accent, 110);
  switch (glyph) {
    case 1:
      i.ellipse(32, 30, 12, 11, g);
      break;  // head
    case 2:
      i.polygon({{16, 22}, {26, 16}, {38, 16}, {48, 22}, {44, 30}, {42, 48}, {22, 48}, {20, 30}}, g);
      break;  // body
    case 3:
      i.polygon({{22, 14}, {42, 14}, {44, 50}, {35, 50}, {32, 26}, {29, 50}, {20, 50}}, g);
      break;  // legs
    case 4:
      i.line(12, 42, 52, 22, g, 4);
      i.rect(12, 40, 10, 8, g);
      break;  // gun
    default:
      break;
  }
  return i;
}

// With frame set, the result is the empty trough and fill is ignored; otherwise it is the coloured
// filling. Callers give a filling and its trough the same size so that the two can be laid over
// each other.
Image bar(int w, int h, Rgba fill, bool frame) {
  Image i(w, h);
  if (frame) {
    i.fill(rgb(20, 20, 24, 220));
    i.rect_outline(0, 0, w, h, EDGE);
  } else {
    // Integer thirds make the light top and dark bottom bands. At h = 8 the limits are 2 and 5:
    // rows 0 and 1 are lighter, 2 to 5 plain, 6 and 7 darker.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        i.set(x, y, y < h / 3 ? shade(fill, 1.2) : (y > h * 2 / 3 ? shade(fill, 0.8) : fill));
  }
  return i;
}

// Only the disc scales with size. The glyph offsets from the centre are fixed pixels, so a size 50
// button shows the same glyph as a size 96 one, just with less margin; a much smaller size would
// push the glyph past the disc.
Image round_button(int size, Rgba c, int glyph) {
  Image i(size, size);
  double r = size / 2.0 - 2;
  i.ellipse(size / 2.0, size / 2.0, r, r, with_alpha(c, 170));
  i.ellipse(size / 2.0, size / 2.0 - 2, r - 4, r - 5, with_alpha(shade(c, 1.2), 120));
  Rgba w = rgb(240, 240, 240, 230);
  double m = size / 2.0;
  switch (glyph) {
    case 0:
      i.line(m - 14, m + 14, m + 12, m - 12, w, 5);
      break;  // action: a blade
    case 1:
      i.ellipse(m, m, 10, 10, w);
      // The smaller disc in the button's own colour turns the white disc into a ring.
      i.ellipse(m, m, 5, 5, with_alpha(c, 200));
      break;  // interact
    case 2:
      i.polygon({{m - 14, m - 12}, {m + 2, m}, {m - 14, m + 12}}, w);
      i.polygon({{m - 2, m - 12}, {m + 14, m}, {m - 2, m + 12}}, w);
      break;  // sprint
    case 3:
      i.rect(int(m - 12), int(m - 8), 24, 20, w);
      i.rect(int(m - 6), int(m - 13), 12, 6, w);
      break;  // inventory
    default:
      i.ellipse(m, m - 4, 7, 10, w);
      i.rect(int(m - 1), int(m + 6), 3, 8, w);
      i.rect(int(m - 7), int(m + 13), 15, 3, w);
      break;  // talk: microphone
  }
  return i;
}

// k indexes bg without a check, so it has to be 0 to 4. The default branch is therefore picture 4.
Image carousel(int k) {
  Image i(300, 300);
  const Rgba bg[5] = {rgb(60, 80, 110), rgb(110, 60, 50), rgb(70, 100, 70), rgb(80, 80, 90),
                      rgb(100, 90, 60)};
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x) i.set(x, y, mix(bg[k], shade(bg[k], 0.5), y / 300.0));
  i.rect_outline(0, 0, 300, 300, rgb(230, 230, 230));
  Ramp skin = ramp_from(rgb(230, 190, 150)), shirt = ramp_from(rgb(90, 120, 170));
  // x and y sit inside the torso and s scales about that point: the head centre is 60 * s above it
  // and the shoulders 30 * s above it.
  auto person = [&](double x, double y, double s, const Ramp& body) {
    i.ball(x, y - 60 * s, 22 * s, 22 * s, skin);
    i.shaded_polygon({{x - 34 * s, y + 40 * s},
                      {x - 28 * s, y - 30 * s},
                      {x + 28 * s, y - 30 * s},
                      {x + 34 * s, y + 40 * s}},
                     body);
  };
  switch (k) {
    case 0:
      person(100, 180, 0.9, shirt);
      person(200, 180, 0.9, ramp_from(pal::RED));
      person(150, 170, 1.1, ramp_from(pal::GREEN));
      break;
    case 1: {
      person(150, 190, 1.5, ramp_from(rgb(120, 100, 80)));
      // This ball lands exactly on the head that person just drew: 190 - 60 * 1.5 = 100 for the
      // centre and 22 * 1.5 = 33 for the radius. Moving or scaling the figure means changing these
      // numbers and the eyes too.
      i.ball(150, 100, 33, 33, ramp_from(pal::ZOMBIE_SKIN));
      i.rect(132, 92, 10, 6, pal::RED), i.rect(158, 92, 10, 6, pal::RED);
      break;
    }
    case 2:
      i.shaded_polygon({{60, 110},
                        {110, 70},
                        {190, 70},
                        {240, 110},
                        {220, 140},
                        {200, 128},
                        {200, 240},
                        {100, 240},
                        {100, 128},
                        {80, 140}},
                       ramp_from(rgb(200, 80, 70)));
      break;
    case 3: {
      Ramp g = ramp_from(rgb(180, 180, 190));
      // Eight balls, 0.785 radians (about 45 degrees) apart, form the teeth. They are drawn before
      // the hub, whose radius of 72 passes their centres at 70, so just their outer halves stick
      // out.
      for (int t = 0; t < 8; ++t) {
        double a = t * 0.785;
        i.ball(150 + std::cos(a) * 70, 150 + std::sin(a) * 70, 22, 22, g);
      }
      i.ball(150, 150, 72, 72, g);
      // A shade of the background colour makes this disc read as a hole through the gear.
      i.ellipse(150, 150, 28, 28, shade(bg[k], 0.8));
      break;
    }
    default: {
      Ramp p = ramp_from(rgb(230, 210, 160));
      i.slab(80, 60, 140, 180, p, 10);
      // Line widths repeat as 100, 80, 60 to look like ragged text. The last line starts at y = 90
      // + 6 * 20 = 210, still inside the slab that ends at 240.
      for (int l = 0; l < 7; ++l) i.rect(100, 90 + l * 20, 100 - (l % 3) * 20, 5, rgb(120, 100, 70));
      break;
    }
  }
  i.outline(pal::OUTLINE);
  return i;
}

// Boxes take u, v and height ranges, and details are placed on a box's face by repeating its v
// limit or top height; change a box and its details must follow. An unknown kind matches no branch
// and returns a picture with no furniture in it, without an error.
Image furniture(const std::string& kind) {
  Image img(32, 64);
  Iso iso(img);
  Ramp white = ramp_from(rgb(226, 228, 226)), wood = ramp_from(pal::WOOD), steel = ramp_from(pal::STEEL);
  if (kind == "fridge") {
    iso.box(0.15, 0.85, 0.15, 0.75, 0, 42, white);
    // v = 0.75 is the limit of the box above, so the handle lies on that face at height 28.
    auto [x, y] = iso.p(0.6, 0.75, 28);
    img.rect(int(x), int(y) - 6, 1, 8, steel.shadow);
    iso.quad(0.15, 0.75, 30, 0.85, 0.75, 30, 0.85, 0.75, 31, 0.15, 0.75, 31, white.shadow);
  } else if (kind == "cupboard") {
    iso.box(0.1, 0.9, 0.15, 0.65, 0, 20, wood);
    iso.box(0.08, 0.92, 0.13, 0.67, 20, 22, ramp_from(rgb(140, 130, 120)));
    iso.quad(0.5, 0.65, 3, 0.52, 0.65, 3, 0.52, 0.65, 18, 0.5, 0.65, 18, wood.shadow);
  } else if (kind == "wardrobe") {
    iso.box(0.1, 0.9, 0.2, 0.7, 0, 44, ramp_from(rgb(120, 84, 56)));
    iso.quad(0.49, 0.7, 4, 0.51, 0.7, 4, 0.51, 0.7, 40, 0.49, 0.7, 40, pal::OUTLINE);
  } else if (kind == "med_cabinet") {
    // The height range starts at 14 instead of 0, which leaves the cabinet hanging above the
    // floor. The alarm does the same at 40.
    iso.box(0.2, 0.8, 0.2, 0.5, 14, 34, white);
    auto [x, y] = iso.p(0.5, 0.5, 24);
    img.rect(int(x) - 1, int(y) - 4, 3, 9, pal::RED), img.rect(int(x) - 4, int(y) - 1, 9, 3, pal::RED);
  } else if (kind == "toolbox") {
    iso.box(0.2, 0.8, 0.3, 0.7, 0, 10, ramp_from(pal::RED));
    iso.box(0.4, 0.6, 0.45, 0.55, 10, 14, steel);
  } else if (kind == "gun_locker") {
    iso.box(0.15, 0.85, 0.2, 0.6, 0, 46, ramp_from(rgb(70, 84, 70)));
    for (int k = 0; k < 3; ++k)
      iso.quad(0.25 + k * 0.2, 0.6, 36, 0.35 + k * 0.2, 0.6, 36, 0.35 + k * 0.2, 0.6, 40, 0.25 + k * 0.2, 0.6,
               40, rgb(40, 50, 40));
  } else if (kind == "crate") {
    iso.box(0.15, 0.85, 0.15, 0.85, 0, 18, wood);
    // The lower edge climbs from height 2 to 16 and the upper from 4 to 18, giving a diagonal
    // brace two units thick across the face.
    iso.quad(0.15, 0.85, 2, 0.85, 0.85, 16, 0.85, 0.85, 18, 0.15, 0.85, 4, wood.shadow);
  } else if (kind == "stove") {
    iso.box(0.1, 0.9, 0.15, 0.75, 0, 18, white);
    iso.box(0.08, 0.92, 0.13, 0.77, 18, 20, ramp_from(rgb(60, 60, 64)));
    // Two u values times two v values give four burners, all at height 20, the top of the slab
    // above.
    for (double u : {0.3, 0.7})
      for (double v : {0.3, 0.6}) {
        auto [x, y] = iso.p(u, v, 20);
        img.ellipse(x, y, 3, 1.5, rgb(30, 30, 34));
      }
    iso.quad(0.25, 0.75, 4, 0.75, 0.75, 4, 0.75, 0.75, 13, 0.25, 0.75, 13, rgb(40, 40, 44));
  } else if (kind == "bed") {
    // The bed is two units long in v, so it gets a wider canvas with its own origin. It returns
    // from inside the branch, and so has to call outline itself.
    Image big(64, 64);
    Iso b(big, 32, 40);
    b.box(0, 1.0, 0, 2.0, 0, 8, ramp_from(rgb(110, 84, 60)));
    b.box(0.05, 0.95, 0.1, 1.9, 8, 11, ramp_from(rgb(120, 150, 200)));
    b.box(0.15, 0.85, 0.12, 0.5, 11, 14, white);
    b.box(0, 1.0, -0.08, 0.05, 0, 20, ramp_from(rgb(110, 84, 60)));
    big.outline();
    return big;
  } else if (kind == "clock") {
    iso.box(0.3, 0.7, 0.05, 0.2, 0, 48, wood);
    auto [x, y] = iso.p(0.5, 0.2, 40);
    img.ellipse(x, y, 4, 4, rgb(240, 236, 220));
    img.line(x, y, x, y - 3, pal::OUTLINE);
    img.line(x, y, x + 2, y, pal::OUTLINE);
    iso.quad(0.45, 0.2, 12, 0.55, 0.2, 12, 0.55, 0.2, 30, 0.45, 0.2, 30, pal::YELLOW);
  } else if (kind == "alarm") {
    iso.box(0.4, 0.6, 0.02, 0.12, 40, 48, white);
    auto [x, y] = iso.p(0.5, 0.12, 44);
    img.ellipse(x, y, 2, 2, pal::RED);
  }
  img.outline();
  return img;
}

// The prototype car seen from the game's camera at 32 yaw angles: frame k
// is the car turned k / 32 of a turn. Ground point (u, v) at height z shows
// at ((u + v), 0.55 (u - v) - z) times the scale, the projection the car's
// own movement uses, and the nose points along heading yaw + 45 degrees.
Image car_frame(double yaw, int w, int h, double ox, double oy) {
  struct V3 {
    double u, v, z;
  };
  struct Face {
    std::vector<V3> pts;
    Ramp ramp;
    V3 normal;
    double depth;
  };
  const double S = 34.0;
  const double r = yaw + 3.14159265358979323846 / 4;
  // Both are unit vectors at right angles on the ground. At yaw 0, r is 45 degrees and fwd is
  // about (0.71, -0.71): u + v is 0 and u - v is positive, so the nose points straight down the
  // screen.
  const V3 fwd{std::sin(r), -std::cos(r), 0}, side{std::cos(r), std::sin(r), 0};
  auto at = [&](double a, double b, double z) {
    return V3{a * fwd.u + b * side.u, a * fwd.v + b * side.v, z};
  };
  // Toward the viewer: moving along it does not move a point on screen.
  const V3 eye{1 / 1.79, -1 / 1.79, 1.1 / 1.79};
  // Used with eye for culling and depth, and with light for shading. The eye direction can be
  // checked against the projection: a step of (1, -1, 1.1) moves x by 1 - 1 = 0 and y by 0.55 * 2
  // - 1.1 = 0.
  auto dot = [](V3 a, V3 b) { return a.u * b.u + a.v * b.v + a.z * b.z; };
  std::vector<Face> faces;
  auto box = [&](double a0, double a1, double b0, double b1, double z0, double z1, const Ramp& ramp,
                 const Ramp* front = nullptr) {
    V3 c[8];
    // The bits of i choose the corner: bit 0 the far a end, bit 1 the far b side, bit 2 the top.
    // Corners 1, 3, 5 and 7 thus all lie on the front face, and the index table below depends on
    // this numbering.
    for (int i = 0; i < 8; ++i) c[i] = at(i & 1 ? a1 : a0, i & 2 ? b1 : b0, i & 4 ? z1 : z0);
    struct Q {
      int a, b, c, d;
      V3 n;
    } quads[6] = {
        {4, 5, 7, 6, {0, 0, 1}},
        {0, 2, 3, 1, {0, 0, -1}},
        {1, 3, 7, 5, fwd},
        {0, 4, 6, 2, {-fwd.u, -fwd.v, 0}},
        {2, 6, 7, 3, side},
        {0, 1, 5, 4, {-side.u, -side.v, 0}},
    };
    for (int qi = 0; qi < 6; ++qi) {
      const Q& q = quads[qi];
      // Drops faces turned away from the viewer or almost edge-on. Opposite faces have opposite
      // normals, so at most three of the six remain; at yaw 0 both flanks give 0 and are dropped.
      if (dot(q.n, eye) <= 0.02) continue;
      V3 mid{0, 0, 0};
      for (int k : {q.a, q.b, q.c, q.d}) mid = {mid.u + c[k].u / 4, mid.v + c[k].v / 4, mid.z + c[k].z / 4};
      // Entry 2 of the table is the face along fwd, so reordering the table would move the lamp
      // colour to another side.
      const Ramp& rr = (qi == 2 && front) ? *front : ramp;
      faces.push_back({{c[q.a], c[q.b], c[q.c], c[q.d]}, rr, q.n, dot(mid, eye)});
    }
  };
  Ramp paint = ramp_from(rgb(160, 56, 50)), glass = ramp_from(rgb(120, 150, 170)),
       tyre = ramp_from(rgb(40, 40, 44)), lamp = ramp_from(rgb(236, 220, 150));
  // The tyres reach b = 0.52 in either direction while the body stops at 0.5, so they stand
  // slightly proud of the paint.
  for (double a : {-0.7, 0.7})
    for (double b : {-0.52, 0.37}) box(a - 0.22, a + 0.22, b, b + 0.15, 0, 0.34, tyre);
  box(-1.1, 1.1, -0.5, 0.5, 0.14, 0.56, paint, &lamp);
  box(-0.62, 0.42, -0.42, 0.42, 0.56, 0.94, glass);
  box(-0.58, 0.38, -0.4, 0.4, 0.94, 0.98, paint);
  // Depth grows toward the viewer, so ascending order paints the farthest faces first and lets
  // nearer ones cover them. There is no depth buffer; this sort alone decides what is hidden.
  std::sort(faces.begin(), faces.end(), [](const Face& a, const Face& b) { return a.depth < b.depth; });
  Image img(w, h);
  const V3 light{-0.45, 0.2, 0.87};
  for (const Face& f : faces) {
    std::vector<std::pair<double, double>> pts;
    for (const V3& p : f.pts) pts.emplace_back(ox + (p.u + p.v) * S, oy + (0.55 * (p.u - p.v) - p.z) * S);
    // One flat tone per face. A roof, with normal (0, 0, 1), gets 0.87 * 1.4 - 0.3 = 0.918, and
    // faces turned from the light get less.
    img.polygon(pts, f.ramp.tone(dot(f.normal, light) * 1.4 - 0.3));
  }
  img.outline();
  return img;
}

void car_sheet(Output& out) {
  // About two and a half survivors long.
  const int w = 200, h = 150, ox = 100, oy = 92;
  Anim yaw{"yaw", {}, 0, false};
  // Neighbouring frames are 11.25 degrees apart. The turn stops one step short of 360 degrees, so
  // frame 0 is not repeated at the end.
  for (int k = 0; k < 32; ++k) yaw.frames.push_back(car_frame(k * 2 * 3.14159265358979323846 / 32, w, h, ox, oy));
  // The ox and oy given here are the ones each frame was drawn around, so the recorded origin
  // stays on the car's ground centre at all angles.
  write_sprite_set(out, "wip/car/car", w, h, ox, oy, {yaw});
}

}  // namespace

void generate_ui(Output& out) {
  slot_frame(pal::WHITE, 0).save(out, "ui/EMPTY_SLOT.png");
  slot_frame(pal::WHITE, 1).save(out, "ui/HEAD_SLOT_BG.png");
  slot_frame(pal::WHITE, 2).save(out, "ui/BODY_SLOT_BG.png");
  slot_frame(pal::WHITE, 3).save(out, "ui/LEGS_SLOT_BG.png");
  slot_frame(pal::WHITE, 4).save(out, "ui/GUN_SLOT_BG.png");
  // Stove slot backgrounds: the stove off or on, an item in the slot or not.
  for (int on = 0; on < 2; ++on)
    for (int item = 0; item < 2; ++item) {
      Image s = slot_frame(pal::WHITE, 0);
      // The comma keeps both ellipses under the one if: a wide orange glow, then a smaller yellow
      // core over it.
      if (on)
        s.ellipse(32, 50, 20, 8, rgb(240, 120, 40, 150)), s.ellipse(32, 52, 12, 5, rgb(255, 200, 80, 170));
      if (item) s.rect_outline(4, 4, 56, 56, on ? pal::ORANGE : pal::GREEN);
      s.save(out, std::string("ui/ITEM_BG_STOVE_") + (on ? "ON" : "OFF") + "_ITEM_" + (item ? "ON" : "OFF") +
                      ".png");
    }
  Image text(50, 50);
  text.slab(4, 8, 42, 28, ramp_from(rgb(220, 220, 226)), 8);
  text.polygon({{12, 35}, {20, 35}, {10, 45}}, rgb(220, 220, 226));
  for (int k = 0; k < 3; ++k) text.ellipse(15 + k * 10, 22, 3, 3, pal::DARK);
  text.outline(pal::OUTLINE);
  text.save(out, "ui/text_icon.png");
  Image voice = round_button(50, pal::GREEN, 4);
  voice.save(out, "ui/voice_icon.png");
  Image voip(24, 24);
  voip.ellipse(8, 12, 4, 5, pal::WHITE);
  // Two arcs of radius 9 and 13, sampled each 6 degrees from -30 to 30. The outer one reaches x =
  // 10 + 13 = 23, the last column of the 24 pixel image.
  for (int k = 1; k <= 2; ++k)
    for (int a = -30; a <= 30; a += 6) {
      double r = 5 + k * 4, t = a * 3.14159 / 180;
      voip.set(int(10 + std::cos(t) * r), int(12 + std::sin(t) * r), pal::WHITE);
    }
  voip.save(out, "ui/voip_texture.png");
  bar(64, 8, rgb(200, 60, 50), false).save(out, "wip/progress_bar/progress_new.png");
  bar(192, 16, rgb(180, 50, 44), false).save(out, "ui/life_bar_fill.png");
  // The black fill is just a placeholder argument, since a framed bar doesn't use it.
  bar(192, 16, rgb(0, 0, 0), true).save(out, "ui/life_bar_under.png");
  bar(64, 8, rgb(230, 190, 70), false).save(out, "ui/charge_bar_fill.png");
  bar(64, 8, rgb(100, 160, 220), false).save(out, "ui/remote_bar_fill.png");
  bar(64, 8, rgb(0, 0, 0), true).save(out, "ui/bar_under.png");
  bar(512, 24, rgb(200, 200, 210), false).save(out, "ui/loading_bar_fill.png");
  bar(512, 24, rgb(0, 0, 0), true).save(out, "ui/loading_bar_under.png");
  Image light(24, 24);
  light.ball(12, 12, 10, 10, ramp_from(rgb(240, 240, 240)));
  light.ellipse(9, 8, 3, 2, rgb(255, 255, 255));
  light.outline(pal::OUTLINE);
  light.save(out, "multiplayer/lobby/ConnectionLight.png");
  Image base(160, 160);
  base.ellipse(80, 80, 76, 76, rgb(30, 30, 36, 110));
  base.ellipse(80, 80, 74, 74, rgb(200, 200, 210, 40));
  base.save(out, "ui/joystick_base.png");
  Image knob(64, 64);
  knob.ellipse(32, 32, 30, 30, rgb(220, 220, 230, 170));
  knob.ellipse(32, 28, 22, 20, rgb(255, 255, 255, 90));
  knob.save(out, "ui/joystick_knob.png");
  const char* buttons[5] = {"action", "interact", "sprint", "inventory", "talk"};
  const Rgba bc[5] = {pal::RED, pal::BLUE, pal::YELLOW, pal::BROWN, pal::GREEN};
  // k is at once the colour, the file name and the glyph number, so the order of buttons and bc
  // must match the switch in round_button. Talk is 4 and takes its default branch.
  for (int k = 0; k < 5; ++k)
    round_button(96, bc[k], k).save(out, std::string("ui/touch_") + buttons[k] + ".png");
  const char* pics[5] = {"community", "play", "customization", "settings", "credits"};
  // The names follow the scene numbers in carousel: reordering pics would save a picture under
  // another one's name.
  for (int k = 0; k < 5; ++k) carousel(k).save(out, std::string("ui/carousel/") + pics[k] + ".png");
}

void generate_furniture(Output& out) {
  // Each string is both the kind furniture compares and the file name, so a new entry here needs a
  // branch there.
  for (const char* k : {"fridge", "cupboard", "wardrobe", "med_cabinet", "toolbox", "gun_locker", "crate"})
    furniture(k).save(out, std::string("map/loot/containers/sprites/") + k + ".png");
  furniture("stove").save(out, "map/stove/stove.png");
  furniture("bed").save(out, "map/house/bed/bed.png");
  furniture("clock").save(out, "map/house/clock/clock.png");
  furniture("alarm").save(out, "map/house/alarm_house/alarm_house.png");
  car_sheet(out);
}

}  // namespace content
