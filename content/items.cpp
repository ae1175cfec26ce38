// Item icons, 32x32. The texture path is the item's identity, so every path
// here is one the loot tables name. Clothes are drawn light for the tint.
#include <cmath>
#include <functional>

#include "content/generators.h"
#include "content/image.h"

namespace content {

namespace {

using Draw = std::function<void(Image&)>;

// Starts from a fully transparent 32x32 canvas, lets the callback paint it, then outlines and
// saves it. The callback runs before icon returns, so a lambda passed in may capture the caller's
// locals by reference.
void icon(Output& out, const std::string& path, const Draw& d) {
  Image img(32, 32);
  d(img);
  // Outlining comes after all the drawing, so the line follows the finished silhouette instead of
  // being painted over. OUTLINE has alpha 255, which selects this fixed colour; alpha 0 would ask
  // for a darkened neighbour colour instead.
  img.outline(pal::OUTLINE);
  img.save(out, path, "item_icon");
}

// The body is painted first and covers rows 6 to 26. The band and the steel rims go over it, and
// the top rim at rows 5 and 6 overlaps the body by one row so that no gap shows.
void can(Image& i, Rgba c, Rgba band) {
  Ramp r = ramp_from(c);
  i.slab(10, 6, 12, 21, r, 2);
  i.rect(10, 13, 12, 6, band);
  i.rect(11, 5, 10, 2, ramp_from(pal::STEEL).light);
  i.rect(11, 27, 10, 1, ramp_from(pal::STEEL).base);
}

// Neck and body share row 11, and the cap covers the first row of the neck, so the parts join
// without a seam. The cap has to be drawn after the neck for that.
void bottle(Image& i, Rgba glass, Rgba label, Rgba cap) {
  Ramp g = ramp_from(glass);
  i.slab(11, 11, 10, 18, g, 3);
  i.rect(13, 4, 6, 8, g.base);
  i.rect(13, 4, 2, 8, g.light);
  i.rect(12, 2, 8, 3, cap);
  i.rect(11, 16, 10, 7, label);
}

// Radius 0 keeps the slab's corners square, so its 14 pixel width meets the gable's base from x 9
// to 23. The picture is centred on the same axis, x 16.
void carton(Image& i, Rgba c, Rgba picture) {
  Ramp r = ramp_from(c);
  i.slab(9, 10, 14, 19, r, 0);
  i.polygon({{9, 10}, {16, 4}, {23, 10}}, r.light);
  i.rect(15, 2, 3, 3, r.shadow);
  i.ball(16, 19, 4, 4, ramp_from(picture));
}

// The sides flare from 16 pixels wide at the top to 20 at the bottom. The stripe is a plain
// rectangle, kept narrow enough to stay inside the slanted sides.
void bag(Image& i, Rgba c, Rgba stripe) {
  Ramp r = ramp_from(c);
  i.shaded_polygon({{8, 6}, {24, 6}, {26, 27}, {6, 27}}, r);
  i.rect(8, 5, 16, 2, r.light);
  i.rect(8, 26, 18, 2, r.shadow);
  i.rect(9, 14, 15, 5, stripe);
}

// Sleeves and body are a single ten-point polygon, symmetric about x 16, so the shading runs
// across them without joints. The neckline is painted over it in the shadow tone: a V for a
// collar, a shallow ellipse otherwise.
void shirt(Image& i, Rgba c, bool collar) {
  Ramp r = ramp_from(c);
  i.shaded_polygon(
      {{4, 10}, {11, 5}, {21, 5}, {28, 10}, {25, 15}, {22, 13}, {22, 27}, {10, 27}, {10, 13}, {7, 15}}, r);
  if (collar)
    i.polygon({{12, 5}, {16, 10}, {20, 5}}, r.shadow);
  else
    i.ellipse(16, 6, 3.5, 2, r.shadow);
}

// The point at (16, 12) cuts a notch up from the hem and so splits one polygon into two legs. The
// short line at x 15 ends just above that notch.
void pants(Image& i, Rgba c) {
  Ramp r = ramp_from(c);
  i.shaded_polygon({{9, 4}, {23, 4}, {25, 28}, {18, 28}, {16, 12}, {14, 28}, {7, 28}}, r);
  i.rect(9, 4, 14, 3, r.shadow);
  i.rect(15, 7, 1, 4, r.shadow);
}

void bandana(Image& i, Rgba c) {
  Ramp r = ramp_from(c);
  i.shaded_polygon({{3, 10}, {29, 10}, {16, 28}}, r);
  i.rect(3, 9, 26, 3, r.light);
  // Dots land at x 8, 12, 16, 20 and 24, with y alternating between 14 and 16. All of them fall
  // inside the triangle.
  for (int k = 0; k < 5; ++k) i.set(8 + k * 4, 14 + (k % 2) * 2, r.shadow);
  i.line(27, 10, 30, 5, r.base, 1.5);
}

}  // namespace

// Paints and saves the icons one after another. Coordinates are pixels on the 32x32 canvas, and
// within an icon later shapes cover earlier ones, so the order of calls in a lambda matters.
void generate_items(Output& out) {
  const std::string F = "itens/textures/food/";
  icon(out, F + "apple.png", [](Image& i) {
    i.ball(16, 18, 10, 9, ramp_from(rgb(196, 48, 44)));
    i.line(16, 10, 17, 4, pal::BROWN, 1.5);
    i.shaded_polygon({{18, 7}, {24, 4}, {22, 9}}, ramp_from(pal::GREEN));
  });
  icon(out, F + "carrots.png", [](Image& i) {
    for (int k = 0; k < 2; ++k) {
      // The second carrot is the first one moved 6 pixels right, leaves included, and it overlaps
      // the first because it is drawn later.
      int o = k * 6;
      i.shaded_polygon({{6 + o, 10}, {13 + o, 8}, {22 + o, 28}}, ramp_from(pal::ORANGE));
      i.line(8 + o, 9, 6 + o, 3, pal::GREEN, 1.5);
      i.line(10 + o, 9, 12 + o, 3, pal::DARK_GREEN, 1.5);
    }
  });
  icon(out, F + "chips.png", [](Image& i) { bag(i, rgb(220, 190, 60), pal::RED); });
  icon(out, F + "chips_2.png", [](Image& i) { bag(i, rgb(70, 130, 200), pal::YELLOW); });
  icon(out, F + "chips_3.png", [](Image& i) { bag(i, rgb(90, 160, 80), pal::WHITE); });
  icon(out, F + "honey.png", [](Image& i) {
    i.slab(8, 10, 16, 18, ramp_from(rgb(226, 160, 40)), 4);
    i.rect(9, 6, 14, 5, pal::WOOD);
    i.rect(11, 16, 10, 6, rgb(250, 230, 160));
  });
  icon(out, F + "pickles.png", [](Image& i) {
    i.slab(8, 8, 16, 21, ramp_from(rgb(150, 180, 150)), 3);
    i.rect(9, 4, 14, 5, ramp_from(pal::RED).base);
    // The centres are (12, 19), (16, 22) and (20, 19). They are drawn after the jar, since the
    // jar's slab would hide them.
    for (int k = 0; k < 3; ++k) i.ball(12 + k * 4, 19 + (k % 2) * 3, 2, 5, ramp_from(rgb(90, 130, 50)));
  });
  icon(out, F + "pepper.png", [](Image& i) {
    i.shaded_polygon({{10, 9}, {22, 9}, {24, 18}, {18, 29}, {14, 29}, {8, 18}}, ramp_from(rgb(200, 40, 36)));
    i.rect(14, 4, 4, 6, pal::GREEN);
  });
  icon(out, F + "cake.png", [](Image& i) {
    i.shaded_polygon({{4, 16}, {26, 10}, {28, 22}, {6, 28}}, ramp_from(rgb(230, 200, 160)));
    // The icing reuses the cake's top edge, (4, 16) to (26, 10), and hangs about 4 pixels below
    // it; move both polygons together.
    i.polygon({{4, 16}, {26, 10}, {27, 14}, {5, 20}}, rgb(240, 130, 160));
    i.ball(20, 9, 3, 3, ramp_from(pal::RED));
  });
  icon(out, F + "grape.png", [](Image& i) {
    // px and py are read in pairs, so they need the same length as the loop bound, 9. Radius 3.6
    // is more than half the 6 pixel spacing in a row, which makes neighbouring grapes overlap.
    const int px[] = {10, 16, 22, 13, 19, 16, 13, 19, 16};
    const int py[] = {10, 10, 10, 15, 15, 20, 20 + 4, 20 + 4, 27};
    for (int k = 0; k < 9; ++k) i.ball(px[k], py[k] - 1, 3.6, 3.6, ramp_from(pal::PURPLE));
    i.line(16, 7, 18, 2, pal::BROWN, 1.5);
  });
  icon(out, F + "soda.png", [](Image& i) { can(i, rgb(60, 140, 200), pal::WHITE); });
  icon(out, F + "cola.png", [](Image& i) { can(i, rgb(180, 30, 36), pal::WHITE); });
  icon(out, F + "beer.png", [](Image& i) { bottle(i, rgb(120, 80, 30), rgb(230, 210, 150), pal::YELLOW); });
  icon(out, F + "orange_juice.png", [](Image& i) { carton(i, rgb(240, 170, 60), pal::ORANGE); });
  icon(out, F + "milk.png", [](Image& i) { carton(i, rgb(236, 236, 240), pal::SKY); });
  const std::string C = "itens/textures/food_cook/chicken_drumstick/chicken_drumstick_";
  // meat and state share an index: k = 1 gives the file ending in cooked.png, painted with (196,
  // 120, 60).
  const Rgba meat[3] = {rgb(226, 150, 140), rgb(196, 120, 60), rgb(70, 44, 34)};
  const char* state[3] = {"raw", "cooked", "burnt"};
  for (int k = 0; k < 3; ++k)
    icon(out, C + state[k] + ".png", [&, k](Image& i) {
      i.ball(13, 13, 9, 8, ramp_from(meat[k]));
      i.line(18, 18, 26, 26, rgb(236, 230, 214), 3);
      // The two knobs cover the end of the bone line, so they follow it.
      i.ball(26, 27, 2.5, 2.5, ramp_from(rgb(236, 230, 214)));
      i.ball(28, 25, 2.5, 2.5, ramp_from(rgb(236, 230, 214)));
    });
  const std::string H = "itens/textures/health/";
  icon(out, H + "rag.png", [](Image& i) {
    i.shaded_polygon({{4, 12}, {14, 6}, {28, 10}, {26, 22}, {16, 27}, {6, 24}},
                     ramp_from(rgb(214, 206, 190)));
    i.line(8, 14, 24, 12, rgb(170, 160, 140));
    i.line(8, 19, 22, 20, rgb(170, 160, 140));
  });
  auto pills = [&](const std::string& p, Rgba body, Rgba cap) {
    // Body and cap are copied into the inner lambda, while the outer one only refers to out and H.
    icon(out, H + p, [=](Image& i) {
      i.slab(9, 10, 14, 19, ramp_from(body), 3);
      i.rect(8, 5, 16, 6, cap);
      i.rect(11, 15, 10, 8, pal::WHITE);
      // Both bars are centred on (16, 19), the middle of the white panel: 2x6 upright and 6x2
      // across.
      i.rect(15, 16, 2, 6, pal::RED), i.rect(13, 18, 6, 2, pal::RED);
    });
  };
  pills("pills_sick.png", rgb(230, 140, 50), pal::WHITE);
  pills("pills_immunity.png", rgb(70, 120, 200), pal::WHITE);
  icon(out, "itens/textures/weapons/axe.png", [](Image& i) {
    // The handle's upper end lies inside the head's polygon and is hidden by drawing the head
    // second. The hammer below works the same way.
    i.line(7, 27, 22, 6, pal::WOOD, 3);
    i.shaded_polygon({{17, 3}, {28, 6}, {27, 15}, {21, 11}}, ramp_from(pal::STEEL));
  });
  icon(out, "itens/textures/weapons/hammer.png", [](Image& i) {
    i.line(8, 28, 20, 9, pal::WOOD, 3);
    i.shaded_polygon({{13, 4}, {27, 10}, {25, 15}, {11, 9}}, ramp_from(rgb(110, 114, 122)));
  });
  icon(out, "itens/textures/guns/shotgun.png", [](Image& i) {
    i.line(2, 23, 30, 9, ramp_from(pal::STEEL).base, 2.2);
    i.line(3, 24, 29, 11, ramp_from(pal::STEEL).shadow, 1);
    i.shaded_polygon({{1, 21}, {9, 18}, {11, 24}, {3, 29}}, ramp_from(pal::WOOD));
    i.shaded_polygon({{15, 16}, {21, 13}, {22, 16}, {16, 19}}, ramp_from(pal::WOOD));
  });
  icon(out, "itens/textures/guns/ammo/green_shells.png", [](Image& i) {
    for (int k = 0; k < 3; ++k) {
      int x = 7 + k * 7;
      i.slab(x, 8 + k, 6, 14, ramp_from(rgb(70, 150, 80)), 1);
      // The lower part starts on the last row of the upper one, 21 + k. Shells are 6 wide at a
      // step of 7, leaving one column between them for the outline.
      i.slab(x, 21 + k, 6, 5, ramp_from(rgb(214, 180, 80)), 1);
    }
  });
  icon(out, "map/placemente/bear_trap/beartrap_icon.png", [](Image& i) {
    Ramp s = ramp_from(rgb(130, 132, 138));
    i.ellipse(16, 18, 13, 8, s.shadow);
    i.ellipse(16, 18, 9, 5, Rgba{});
    // Seven teeth, from x 5 to 26.6 in steps of 3.6, each rising from y 13 to 9.
    for (int k = 0; k < 7; ++k) i.line(5 + k * 3.6, 13, 5 + k * 3.6, 9, s.light, 1.5);
    i.ellipse(16, 18, 4, 2.5, s.base);
  });
  const std::string W = "itens/textures/clothes/";
  icon(out, W + "shirt.png", [](Image& i) { shirt(i, rgb(226, 224, 218), true); });
  icon(out, W + "shirt_brown.png", [](Image& i) { shirt(i, rgb(200, 170, 130), true); });
  icon(out, W + "shirt_white.png", [](Image& i) { shirt(i, rgb(246, 244, 240), false); });
  icon(out, W + "jeans.png", [](Image& i) { pants(i, rgb(206, 208, 214)); });
  icon(out, W + "jeans_black.png", [](Image& i) { pants(i, rgb(70, 68, 74)); });
  icon(out, W + "bandana.png", [](Image& i) { bandana(i, rgb(228, 226, 222)); });
  icon(out, W + "bandana_red.png", [](Image& i) { bandana(i, rgb(190, 54, 50)); });
  icon(out, W + "bandana_blue.png", [](Image& i) { bandana(i, rgb(60, 100, 180)); });
  icon(out, W + "mask.png", [](Image& i) {
    Ramp r = ramp_from(rgb(230, 232, 230));
    i.shaded_polygon({{6, 11}, {26, 11}, {24, 23}, {16, 26}, {8, 23}}, r);
    i.line(6, 12, 2, 8, r.shadow), i.line(26, 12, 30, 8, r.shadow);
    i.line(8, 16, 24, 16, r.shadow);
  });
  icon(out, "itens/textures/backpack/backpack.png", [](Image& i) {
    Ramp r = ramp_from(rgb(112, 118, 72));
    i.slab(7, 7, 18, 22, r, 4);
    // The pocket gets its own ramp from a darkened base, so it stands out from the pack behind it.
    i.slab(10, 17, 12, 9, ramp_from(shade(r.base, 0.85)), 2);
    i.line(12, 7, 14, 2, r.shadow, 2), i.line(20, 7, 18, 2, r.shadow, 2);
  });
}

}  // namespace content
