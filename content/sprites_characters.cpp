// The survivor's ten layers, the zombie's three and the chicken, all drawn from
// one posed 3D figure per frame so that every layer lines up.
#include <cmath>
#include <map>

#include "content/figure.h"
#include "content/generators.h"
#include "content/rng.h"
#include "content/sprite_sheet.h"

namespace content {

namespace {

constexpr double PI_ = 3.14159265358979323846;

// These values index the canvas layers, the vectors from render_player() and PLAYER_OCCLUDERS.
// N_LAYERS must stay last, as it is the count.
enum PlayerLayer { SHOES, LEGS, BODY, BACKPACK, HANDS, HEAD, HAIR, OVERLAY, WEAPONS, BACK_WEAPON, N_LAYERS };
// One flag per PlayerLayer, in the enum's order; reordering or adding a layer means editing this
// list too.
const std::vector<bool> PLAYER_OCCLUDERS = {true, true, true, false, true, true, false, false, false, false};

enum class Weapon { NONE, HAMMER, SHOTGUN };
enum class Shirt { DEFAULT, SHIRT, BROWN, WHITE };
enum class Pants { DEFAULT, JEANS, BLACK };
enum class Overlay { BANDANA, BANDANA_RED, MASK };

struct Outfit {
  Shirt shirt;
  Pants pants;
  Overlay overlay;
  Weapon weapon;
};

// Pose in the body's own frame: a forward, b to the right hand, z up.
struct Pose {
  // Index 0 is the left side (negative b) and 1 the right. A foot at z 1.5 is on the ground.
  double bob = 0, lean = 0, head_fwd = 0;
  V3 foot[2] = {{0, -3.3, 1.5}, {0, 3.3, 1.5}};
  V3 hand[2] = {{0.5, -7.3, 19.5}, {0.5, 7.3, 19.5}};
  bool rifle = false;
  // How far recoil pushes the gun back. The hands and the gun both subtract it, so the grip holds.
  double gun_back = 0;
  double fall = 0;  // death: radians tipped over sideways
};

struct AnimDef {
  std::string base;
  int frames;
  double fps;
  bool loop;
};

const Ramp SKIN = ramp_from(pal::SKIN_GREY);
const Ramp EYE = {pal::OUTLINE, rgb(40, 32, 44), rgb(40, 32, 44), rgb(60, 50, 60)};

// The feet swing in opposite directions, and each lifts only while it moves forward, then stays
// down as it slides back. At phase 0 with lift 2.2, foot 0 is at its highest, z 3.7, and foot 1 is
// on the ground at 1.5.
void walk_legs(Pose& p, double phase, double swing, double lift) {
  double s = std::sin(phase), c = std::cos(phase);
  p.foot[0] = {swing * s, -3.3, 1.5 + std::max(0.0, c) * lift};
  p.foot[1] = {-swing * s, 3.3, 1.5 + std::max(0.0, -c) * lift};
}

// Gives the pose for frame k of n. Names with tables below accept only as many frames as the table
// holds: 5 for attack, 4 for rifle, 6 for death.
Pose player_pose(const std::string& anim, int k, int n) {
  Pose p;
  // Divides by n, not n - 1, so the last frame stops one step short of the first and a loop shows
  // no doubled frame.
  double phase = 2 * PI_ * k / n;
  bool rifle = anim.rfind("rifle", 0) == 0;
  // "rifle_walk" becomes "walk" and shares its legs. Plain "rifle" is too short to be cut, so it
  // reaches its own recoil branch.
  std::string move = rifle && anim.size() > 6 ? anim.substr(6) : anim;
  if (move == "idle" || (rifle && anim == "rifle_idle")) {
    p.bob = (k == 1 || k == 2) ? -0.7 : 0;
  } else if (move == "walk") {
    walk_legs(p, phase, 4.5, 2.2);
    // Rounded to whole units, so over six frames the bob is 0, -1, -1, 0, -1, -1: lowest while the
    // legs are spread.
    p.bob = -std::round(std::abs(std::sin(phase)));
    // Each hand swings against the foot on its own side, as in a natural walk.
    p.hand[0].x = -3.6 * std::sin(phase);
    p.hand[1].x = 3.6 * std::sin(phase);
  } else if (move == "run") {
    walk_legs(p, phase, 6.5, 3.6);
    p.bob = -1.0 - std::round(std::abs(std::sin(phase)));
    p.lean = 2.2;
    p.hand[0] = {-5.0 * std::sin(phase) + 2, -7.0, 23};
    p.hand[1] = {5.0 * std::sin(phase) + 2, 7.0, 23};
  } else if (anim == "attack") {
    // The hammer hand rises to z 49 in frame 1, strikes forward in frame 2 and recovers; lean
    // follows the same rhythm.
    const V3 hand[5] = {{-3, 6, 44}, {0, 5.5, 49}, {11, 4, 33}, {9, 3, 22}, {3, 7, 20}};
    const double lean[5] = {-0.5, -1, 2, 2.5, 0.5};
    p.hand[1] = hand[k];
    p.hand[0] = {3, -7, 22};
    p.lean = lean[k];
    p.foot[0] = {2.5, -3.6, 1.5};
    p.foot[1] = {-2, 3.6, 1.5};
  } else if (anim == "rifle") {
    // The kick is strongest in frame 1, 2.6 units, then settles. Leaning back by 0.3 of it lets
    // the body absorb the shot.
    const double back[4] = {0, 2.6, 1.2, 0.3};
    p.gun_back = back[k];
    p.lean = -back[k] * 0.3;
    p.foot[0] = {2, -3.6, 1.5};
    p.foot[1] = {-1.5, 3.6, 1.5};
  } else if (anim == "death") {
    // Angles in radians, ending at a quarter turn, when the body lies flat.
    const double fall[6] = {0, 0.25, 0.6, 1.0, 1.35, 1.5708};
    p.fall = fall[k];
    p.hand[0] = {1, -8, 21.0 + k};
    p.hand[1] = {1, 8, 21.0 + k};
  }
  // Comes after the branches so that it replaces their arm swing with a two-handed grip, while the
  // legs, bob and lean they set remain.
  if (rifle || anim == "rifle") {
    p.rifle = true;
    p.hand[1] = {5 - p.gun_back, 3, 24};
    p.hand[0] = {11 - p.gun_back, -1.5, 26.5};
  }
  return p;
}

// Maps the body frame to the world for a facing, with the death tip-over.
struct Frame {
  // f points forward and s to the figure's right, both flat on the ground. Facing down the screen,
  // s is (-1, 0), so the right hand appears on the left.
  V3 f, s;
  double fall;
  V3 operator()(double a, double b, double z) const {
    V3 w = f * a + s * b + V3{0, 0, z};
    if (fall != 0) {
      // Tip over toward the right of the screen about the hip line, then lie
      // centred in the cell on the ground.
      V3 pivot{0, 0, 0};
      w = rotate_about(w - pivot, {0, 1, 0}, fall) + pivot;
      // Grows with the tilt, so an upright figure is not moved. At a quarter turn the head, 44
      // units up, lands at x 22 and the feet near -22, which centres the body.
      w = w + V3{-22 * std::sin(fall), 0, 6 * std::sin(fall)};
    }
    return w;
  }
  // Directions are only turned. Sending one through operator() would also add the offset and spoil
  // it.
  V3 dir(V3 v) const { return fall != 0 ? rotate_about(v, {0, 1, 0}, fall) : v; }
};

// Paints an eye where the surface normal is within about 13 degrees of either eye direction, and
// skin elsewhere. The directions are turned with the body, so eyes follow the facing and the fall.
// The returned painter holds copies, so it outlives this call.
Painter head_painter(Frame fr, const Ramp& skin, Rgba eye) {
  V3 eyes[2] = {(fr.dir(fr.f) * 0.92 + fr.dir(fr.s) * -0.37 + fr.dir({0, 0, 1}) * 0.12).normalized(),
                (fr.dir(fr.f) * 0.92 + fr.dir(fr.s) * 0.37 + fr.dir({0, 0, 1}) * 0.12).normalized()};
  return [=](V3, V3 n, double l) {
    for (auto& e : eyes)
      if (n.dot(e) > 0.975) return eye;
    return skin.tone(l * 1.5 - 0.3);
  };
}

struct Colours {
  Ramp shirt, pants, shoes, overlay, pack, steel, wood;
};

// style picks the decoration: 1 buttoned shirt, 2 checks, 3 seam, 4 blood spots; any other number
// is plain. q is the point in the part's own coordinates, so a pattern moves with the part.
Painter pattern_painter(const Ramp& r, int style) {
  return [=](V3 q, V3, double l) {
    Rgba c = r.tone(l * 1.5 - 0.3);
    if (style == 1 && std::abs(q.y) < 0.1 && q.x > 0.55) c = r.shadow;  // button placket
    if (style == 1 && q.z > 0.78 && q.x > 0.1) c = r.light;             // collar
    // Stripes along y and z are added and the odd sums darkened, giving a checkerboard. At y 0, z
    // 0 the sum is 7 + 8 = 15, dark; at y 0.3 it is 16, plain.
    if (style == 2 && ((int(std::floor((q.y + 2) * 3.5)) + int(std::floor((q.z + 2) * 4))) % 2))
      c = mix(c, r.shadow, 0.6);
    if (style == 3 && std::abs(q.y) < 0.06) c = r.shadow;  // trouser seam
    // Hashing the cell instead of drawing random numbers keeps the spots in place from frame to
    // frame. About one cell in seven is stained.
    if (style == 4 && hash_real(int(q.y * 6 + 9), int(q.z * 6 + 9), 7) > 0.86) c = rgb(120, 34, 34);  // gore
    return c;
  };
}

// Builds one posed figure and files each part under its layer. The survivor uses PlayerLayer; the
// zombie uses 0 for skin, 1 for shirt and 2 for trousers. Parts are placed through w, so pose and
// facing apply to all layers alike.
void add_player(FigureCanvas& cv, const Pose& p, const Frame& w, const Outfit& o, const Colours& col,
                bool zombie = false) {
  double bz = p.bob;
  double ln = p.lean;
  auto A = [&](double a, double b, double z) { return w(a, b, z); };
  // Axes are turned along with the fall, so the ellipsoids tip over with the points they sit on.
  V3 F = w.dir(w.f), S = w.dir(w.s), Z = w.dir({0, 0, 1});
  // The zombie's skin is one layer; the survivor's parts sit on their own.
  int l_legs = zombie ? 0 : LEGS, l_shoes = zombie ? 0 : SHOES, l_body = zombie ? 0 : BODY;
  int l_hands = zombie ? 0 : HANDS, l_head = zombie ? 0 : HEAD;
  const Ramp skin = zombie ? ramp_from(pal::ZOMBIE_SKIN) : SKIN;
  for (int side = 0; side < 2; ++side) {
    double b = side ? 3.3 : -3.3;
    V3 hip = A(ln * 0.3, b, 20);
    V3 foot = A(p.foot[side].x, p.foot[side].y, p.foot[side].z);
    // The midpoint of hip and foot is pushed forward, further as the foot lifts: 1.2 on the
    // ground, 2.52 at z 3.7. That bends the knee of the moving leg.
    V3 knee = (hip + foot) * 0.5 + F * (1.2 + (p.foot[side].z - 1.5) * 0.6);
    cv.add_capsule(l_legs, hip, knee, zombie ? 2.4 : 2.7, zombie ? skin : col.pants, 10 + side,
                   zombie ? Painter{} : pattern_painter(col.pants, o.pants == Pants::JEANS ? 3 : 0));
    cv.add_capsule(l_legs, knee, foot + Z * 1.0, zombie ? 2.1 : 2.5, zombie ? skin : col.pants, 10 + side,
                   zombie ? Painter{} : pattern_painter(col.pants, o.pants == Pants::JEANS ? 3 : 0));
    cv.add_capsule(l_shoes, foot + F * -1.2 + Z * 0.5, foot + F * 2.6 + Z * 0.5, 2.1,
                   zombie ? skin : col.shoes, 12 + side);
    // The zombie's trousers are a wider shell over the bare legs, radius 3.1 over 2.4. They end
    // 2.5 above the foot point, leaving the feet bare.
    if (zombie) {
      cv.add_capsule(2, hip + Z * 0.3, knee, 3.1, col.pants, 10 + side, pattern_painter(col.pants, 3));
      cv.add_capsule(2, knee, foot + Z * 2.5, 2.8, col.pants, 10 + side, pattern_painter(col.pants, 3));
    }
  }
  if (!zombie)
    cv.add_ellipsoid(LEGS, A(ln * 0.3, 0, 20.5), F, S, Z, 4, 6, 3.2, col.pants, 10);
  else
    cv.add_ellipsoid(2, A(ln * 0.3, 0, 20.5), F, S, Z, 4.6, 6.6, 3.6, col.pants, 10);
  // Torso, leaning forward with the pose.
  V3 up = (Z * 8.5 + F * ln).normalized();
  V3 fwd = up.cross(S).normalized();
  V3 torso = A(ln * 0.5, 0, 27.5 + bz);
  // The style comes out as 1 for Shirt::SHIRT, 2 for BROWN and 0 for the other two.
  cv.add_ellipsoid(
      l_body, torso, fwd, S, up, 4.6, 6.8, 8.3, zombie ? skin : col.shirt, 20,
      zombie ? Painter{}
             : pattern_painter(col.shirt, int(o.shirt == Shirt::SHIRT) + 2 * int(o.shirt == Shirt::BROWN)));
  if (zombie)
    cv.add_ellipsoid(1, torso, fwd, S, up, 4.9, 6.9, 8.6, col.shirt, 20, pattern_painter(col.shirt, 4));
  // Arms.
  for (int side = 0; side < 2; ++side) {
    double b = side ? 6.9 : -6.9;
    V3 sh = A(ln, b, 32.5 + bz);
    V3 hand = A(p.hand[side].x + ln * 0.5, p.hand[side].y, p.hand[side].z + bz);
    // The elbow is set outward and slightly down from the middle of the arm.
    V3 mid = (sh + hand) * 0.5 + S * (side ? 1.3 : -1.3) + Z * -1.0;
    // Arms reaching forward sag more and spread less at the elbow.
    if (p.rifle || zombie) mid = (sh + hand) * 0.5 + Z * -2.0 + S * (side ? 1.0 : -1.0);
    int l_sleeve = zombie ? 1 : BODY;
    // The shoulder belongs to the shirt's layer, not the arm's. It takes the checks but not the
    // buttoned pattern, which is meant for the chest only.
    cv.add_sphere(l_sleeve, sh + Z * -0.6, 3.1, col.shirt, 20,
                  pattern_painter(col.shirt, zombie ? 4 : 2 * int(o.shirt == Shirt::BROWN)));
    cv.add_capsule(l_hands, sh, mid, 1.9, skin, 30 + side);
    cv.add_capsule(l_hands, mid, hand, 1.8, skin, 30 + side);
    cv.add_sphere(l_hands, hand, 2.3, skin, 30 + side);
    if (zombie)
      cv.add_capsule(1, sh, sh * 0.6 + mid * 0.4, 2.5, col.shirt, 20, pattern_painter(col.shirt, 4));
  }
  // Head.
  V3 head = A(ln * 1.3 + p.head_fwd, 0, 44 + bz);
  Rgba eye = zombie ? rgb(196, 48, 40) : EYE.base;
  cv.add_ellipsoid(l_head, head, F, S, Z, 7.8, 8.1, 7.7, skin, 40, head_painter(w, skin, eye));
  for (int side = 0; side < 2; ++side)
    cv.add_sphere(l_head, head + S * (side ? 7.9 : -7.9) + Z * -0.5, 1.5, skin, 41);
  // The neck, running from between the shoulders up into the head, so leaning opens no gap.
  cv.add_capsule(l_head, A(ln, 0, 34 + bz), head, 2.8, skin, 40);
  if (zombie) {
    // Patchy hair on the zombie skin.
    cv.add_ellipsoid(0, head + Z * 0.8 + F * -0.6, F, S, Z, 8.2, 8.5, 8.0, ramp_from(rgb(70, 66, 60)), 42,
                     [F](V3 q, V3 n, double l) {
                       if (!(n.dot(F) < 0.1 || n.z > 0.55)) return Rgba{};
                       // Drops about four in ten small cells, which leaves bald patches that stay
                       // put between frames.
                       if (hash_real(int(q.x * 5 + 9), int(q.y * 5 + 9), int(q.z * 5 + 9)) > 0.6)
                         return Rgba{};
                       return ramp_from(rgb(70, 66, 60)).tone(l);
                     });
    // The zombie's canvas has only three layers, so nothing below, which writes to higher ones,
    // may run for it.
    return;
  }
  const Ramp hair = ramp_from(rgb(208, 206, 210));
  cv.add_ellipsoid(HAIR, head + Z * 0.9 + F * -0.7, F, S, Z, 8.4, 8.7, 8.2, hair, 42,
                   [F, hair](V3 q, V3 n, double l) {
                     // Hair is kept at the back, on the crown, and in a lower band at the sides;
                     // the face stays open. Returning Rgba{} leaves the point unpainted.
                     if (!(n.dot(F) < -0.05 || n.z > 0.72 || (n.z > 0.45 && std::abs(n.dot(F)) < 0.55)))
                       return Rgba{};
                     Rgba c = hair.tone(l * 1.5 - 0.3);
                     if (int(std::floor((q.y + q.z * 0.5) * 7)) % 3 == 0) c = mix(c, hair.shadow, 0.5);
                     return c;
                   });
  // Head overlay.
  if (o.overlay == Overlay::MASK) {
    cv.add_ellipsoid(OVERLAY, head, F, S, Z, 8.5, 8.7, 8.3, col.overlay, 43,
                     [F, r = col.overlay](V3, V3 n, double l) {
                       // Keeps only the front of the shell, from just above the middle of the head
                       // down to near the chin.
                       if (n.dot(F) > 0.3 && n.z < 0.28 && n.z > -0.8) return r.tone(l * 1.5 - 0.3);
                       return Rgba{};
                     });
  } else {
    // A thin band round the whole head. Its radii exceed the hair's, so it sits outside the hair.
    cv.add_ellipsoid(OVERLAY, head + Z * 0.6, F, S, Z, 8.9, 9.2, 8.6, col.overlay, 43,
                     [r = col.overlay](V3, V3 n, double l) {
                       if (n.z > 0.5 && n.z < 0.74) return r.tone(l * 1.5 - 0.3);
                       return Rgba{};
                     });
    // The knot at the back of the head, followed by its hanging tail.
    cv.add_sphere(OVERLAY, head + F * -8.6 + Z * 4.5, 1.8, col.overlay, 44);
    cv.add_capsule(OVERLAY, head + F * -8.6 + Z * 4, head + F * -9.5 + Z * 0 + S * 1.5, 1.0, col.overlay, 44);
  }
  // Backpack and straps.
  V3 pack = A(ln * 0.7 - 6.0, 0, 29 + bz);
  cv.add_ellipsoid(BACKPACK, pack, fwd, S, up, 2.9, 5.3, 6.8, col.pack, 50);
  cv.add_ellipsoid(BACKPACK, pack + fwd * -2.2 + up * -2.5, fwd, S, up, 1.2, 3.6, 2.6,
                   ramp_from(shade(col.pack.base, 0.85)), 51);
  for (int side = 0; side < 2; ++side) {
    double b = side ? 3.8 : -3.8;
    cv.add_capsule(BACKPACK, A(ln + 0.6, b, 34.2 + bz), A(ln * 0.5 + 4.1, b, 25 + bz), 0.9, col.pack, 52);
  }
  // Shotgun slung across the back.
  cv.add_capsule(BACK_WEAPON, A(ln * 0.7 - 7.6, -5.5, 17 + bz), A(ln * 0.7 - 7.6, 5, 41 + bz), 1.15,
                 col.steel, 60);
  cv.add_capsule(BACK_WEAPON, A(ln * 0.7 - 7.6, -5.8, 16 + bz), A(ln * 0.7 - 7.6, -3.5, 23 + bz), 1.9,
                 col.wood, 61);
  // The weapon in the hand.
  V3 hand = A(p.hand[1].x + ln * 0.5, p.hand[1].y, p.hand[1].z + bz);
  if (o.weapon == Weapon::HAMMER) {
    V3 sh = A(ln, 6.2, 32.5 + bz);
    // The hammer continues the line from shoulder to hand, so the attack's hand positions alone
    // make it swing. In a rifle pose it points straight ahead.
    V3 dir = (hand - sh).normalized();
    if (p.rifle) dir = F;
    V3 tip = hand + dir * 9.5;
    cv.add_capsule(WEAPONS, hand + dir * -2.0, tip, 0.95, col.wood, 70);
    V3 across = dir.cross(S).normalized();
    // Applies only if the handle lies along the sideways axis, where the cross product gives no
    // usable direction.
    if (std::abs(across.dot(across)) < 0.5) across = F;
    cv.add_capsule(WEAPONS, tip + across * -3.0, tip + across * 2.6, 1.6, col.steel, 71);
  } else if (o.weapon == Weapon::SHOTGUN) {
    V3 g0, g1;
    // In a rifle pose the gun is placed from the body's centre line and slides back with gun_back.
    // Otherwise it hangs from the right hand with the muzzle lower than the stock.
    if (p.rifle) {
      g0 = A(1 - p.gun_back + ln * 0.5, 2.6, 25 + bz);
      g1 = A(21 - p.gun_back + ln * 0.5, 0, 27.2 + bz);
    } else {
      g0 = hand + F * -4 + Z * 2.5;
      g1 = hand + F * 12 + Z * -6;
    }
    V3 d = (g1 - g0).normalized();
    cv.add_capsule(WEAPONS, g0, g0 + d * 6, 1.8, col.wood, 72);
    // Starts one unit inside the stock, so no gap shows at the joint.
    cv.add_capsule(WEAPONS, g0 + d * 5, g1, 1.05, col.steel, 73);
    cv.add_capsule(WEAPONS, g0 + d * 9, g0 + d * 13 + Z * -0.8, 1.35, col.wood, 74);
  }
}

// Each entry is drawn once per facing. Frame counts for attack and rifle must not exceed the
// tables in player_pose().
const std::vector<AnimDef> PLAYER_ANIMS = {{"idle", 4, 6, true},        {"walk", 6, 10, true},
                                           {"run", 6, 12, true},        {"rifle_idle", 4, 6, true},
                                           {"rifle_walk", 6, 10, true}, {"rifle_run", 6, 12, true},
                                           {"attack", 5, 10, false},    {"rifle", 4, 10, false}};

// The plain bandana and the mask share one pale colour; only BANDANA_RED differs.
Colours colours_for(const Outfit& o) {
  Colours c;
  switch (o.shirt) {
    case Shirt::DEFAULT:
      c.shirt = ramp_from(rgb(96, 112, 138));
      break;
    case Shirt::SHIRT:
      c.shirt = ramp_from(rgb(226, 224, 218));
      break;
    case Shirt::BROWN:
      c.shirt = ramp_from(rgb(214, 190, 160));
      break;
    case Shirt::WHITE:
      c.shirt = ramp_from(rgb(244, 242, 238));
      break;
  }
  switch (o.pants) {
    case Pants::DEFAULT:
      c.pants = ramp_from(rgb(84, 78, 72));
      break;
    case Pants::JEANS:
      c.pants = ramp_from(rgb(206, 208, 214));
      break;
    case Pants::BLACK:
      c.pants = ramp_from(rgb(62, 60, 66));
      break;
  }
  c.shoes = ramp_from(rgb(92, 64, 46));
  c.overlay = ramp_from(o.overlay == Overlay::BANDANA_RED ? rgb(184, 52, 48) : rgb(228, 226, 222));
  c.pack = ramp_from(rgb(112, 118, 72));
  c.steel = ramp_from(pal::STEEL);
  c.wood = ramp_from(pal::WOOD);
  return c;
}

using LayerAnims = std::vector<std::vector<Anim>>;  // [layer] -> animations

// Poses the figure once per frame and splits it into layers, so all ten come from the same
// geometry. Each layer gets the same 42 animations in the same order (8 for 5 facings, plus 2),
// which makes a given cell show the same moment in every sheet.
LayerAnims render_player(const Outfit& o) {
  LayerAnims out(N_LAYERS);
  Colours col = colours_for(o);
  auto render = [&](const std::string& name, const std::string& pose_name, const Facing& fc, int frames,
                    double fps, bool loop) {
    std::vector<Anim> anims(N_LAYERS);
    for (int l = 0; l < N_LAYERS; ++l) anims[l] = Anim{name, {}, fps, loop};
    for (int k = 0; k < frames; ++k) {
      Pose p = player_pose(pose_name, k, frames);
      // The second vector is the facing turned a quarter, giving the figure's right.
      Frame fr{{fc.fx, fc.fy, 0}, {-fc.fy, fc.fx, 0}, p.fall};
      FigureCanvas cv(64, 64, 32, 57, N_LAYERS);
      add_player(cv, p, fr, o, col);
      auto imgs = cv.render(PLAYER_OCCLUDERS);
      for (int l = 0; l < N_LAYERS; ++l) anims[l].frames.push_back(std::move(imgs[l]));
    }
    for (int l = 0; l < N_LAYERS; ++l) out[l].push_back(std::move(anims[l]));
  };
  for (auto& a : PLAYER_ANIMS)
    for (auto& fc : FACINGS) render(a.base + "_" + fc.name, a.base, fc, a.frames, a.fps, a.loop);
  render("death_down", "death", FACINGS[2], 6, 8, false);
  // Plain "attack" repeats the down_right attack under a name without a facing.
  render("attack", "attack", FACINGS[1], 5, 10, false);
  return out;
}

// Copies the animations whose names do not start with prefix. Plain "attack" does not start with
// "attack_", so it has its own flag.
std::vector<Anim> without(const std::vector<Anim>& anims, const std::string& prefix, bool drop_plain_attack) {
  std::vector<Anim> r;
  for (auto& a : anims) {
    if (a.name.rfind(prefix, 0) == 0) continue;
    if (drop_plain_attack && a.name == "attack") continue;
    r.push_back(a);
  }
  return r;
}

// The origin is the middle of the 64-pixel cell, the same for all character layers, so they stack
// without offsets.
void write_char(Output& out, const std::string& path, const std::vector<Anim>& anims) {
  write_sprite_set(out, path, 64, 64, 32, 32, anims);
}

// Draws the zombie's three layers with add_player() in zombie mode. The outfit mostly fills in
// colours, and its shirt and trousers are replaced just below.
void zombie_sets(Output& out) {
  const std::vector<bool> occl = {true, true, false};
  std::vector<std::vector<Anim>> layers(3);
  Outfit o{Shirt::WHITE, Pants::JEANS, Overlay::BANDANA, Weapon::NONE};
  Colours col = colours_for(o);
  col.shirt = ramp_from(rgb(230, 226, 218));
  col.pants = ramp_from(rgb(210, 210, 214));
  // kind selects the pose: 0 shambling walk, 1 attack, anything else death. The tables allow 5
  // attack frames and 6 death frames.
  auto render = [&](const std::string& name, const Facing& fc, int frames, double fps, bool loop, int kind) {
    std::vector<Anim> anims(3);
    for (int l = 0; l < 3; ++l) anims[l] = Anim{name, {}, fps, loop};
    for (int k = 0; k < frames; ++k) {
      Pose p;
      double ph = 2 * PI_ * k / frames;
      if (kind == 0) {
        walk_legs(p, ph, 3.6, 1.6);
        p.lean = 2.2;
        p.head_fwd = 1.2;
        p.bob = -std::round(std::abs(std::sin(ph)));
        // Both arms stay stretched forward and sway in opposition: at phase 0 the hands are at
        // heights 32 and 30.
        p.hand[0] = {12 + std::sin(ph) * 1.5, -5, 31 + std::cos(ph)};
        p.hand[1] = {12 - std::sin(ph) * 1.5, 5, 31 - std::cos(ph)};
      } else if (kind == 1) {
        // Reach, height and lean per frame: the arms draw back in frame 1, then lunge to 15 with
        // the deepest lean in frame 2.
        const double a[5] = {8, 5, 15, 14, 10}, z[5] = {33, 37, 30, 29, 31}, ln[5] = {1, 0, 4, 3.5, 2};
        p.lean = ln[k];
        p.head_fwd = ln[k] * 0.5;
        p.hand[0] = {a[k], -4.5, z[k]};
        p.hand[1] = {a[k] - 1, 4.5, z[k] + 1};
        p.foot[0] = {2.5, -3.6, 1.5};
        p.foot[1] = {-2, 3.6, 1.5};
      } else {
        const double fall[6] = {0, 0.25, 0.6, 1.0, 1.35, 1.5708};
        p.fall = fall[k];
        p.hand[0] = {8, -5, 30};
        p.hand[1] = {8, 5, 30};
      }
      Frame fr{{fc.fx, fc.fy, 0}, {-fc.fy, fc.fx, 0}, p.fall};
      FigureCanvas cv(64, 64, 32, 57, 3);
      add_player(cv, p, fr, o, col, true);
      auto imgs = cv.render(occl);
      for (int l = 0; l < 3; ++l) anims[l].frames.push_back(std::move(imgs[l]));
    }
    for (int l = 0; l < 3; ++l) layers[l].push_back(std::move(anims[l]));
  };
  for (auto& fc : FACINGS) render(std::string("walk_") + fc.name, fc, 6, 8, true, 0);
  for (auto& fc : FACINGS) render(std::string("attack_") + fc.name, fc, 5, 10, false, 1);
  render("death_down", FACINGS[2], 6, 8, false, 2);
  write_char(out, "zombie/sprites/skin/skin", layers[0]);
  write_char(out, "zombie/sprites/body/shirt", layers[1]);
  write_char(out, "zombie/sprites/legs/pants", layers[2]);
}

void chicken_set(Output& out) {
  // Index 3, up_right, is left out, so the chicken has four facings.
  const Facing faces[4] = {FACINGS[0], FACINGS[1], FACINGS[2], FACINGS[4]};
  const Ramp white = ramp_from(rgb(238, 234, 224)), red = ramp_from(rgb(196, 50, 44)),
             beak = ramp_from(rgb(228, 168, 60)), leg = ramp_from(rgb(214, 140, 52));
  std::vector<Anim> anims;
  // Draws one chicken frame on a single layer. leg_phase moves the legs, head_dip of 1 is a full
  // peck, and fall rolls the bird about its forward axis, unlike the sideways tip in Frame.
  auto frame = [&](const Facing& fc, double leg_phase, double head_dip, double fall) {
    FigureCanvas cv(32, 32, 16, 25, 1);
    Frame fr{{fc.fx, fc.fy, 0}, {-fc.fy, fc.fx, 0}, 0};
    V3 F = fr.f, S = fr.s, Z{0, 0, 1};
    auto W = [&](double a, double b, double z) {
      V3 v = F * a + S * b + Z * z;
      // Raises the bird as it rolls, by 3.5 units at a quarter turn.
      if (fall != 0) v = rotate_about(v, F, fall) + Z * (3.5 * std::sin(fall));
      return v;
    };
    for (int side = 0; side < 2; ++side) {
      // The sign flips per side, so the legs step in opposition.
      double b = side ? 1.5 : -1.5, sw = (side ? 1 : -1) * std::sin(leg_phase) * 1.8;
      cv.add_capsule(0, W(0.4, b, 5), W(sw, b, 0.6), 0.6, leg, 1 + side);
      cv.add_capsule(0, W(sw - 0.5, b, 0.4), W(sw + 1.6, b, 0.4), 0.55, leg, 1 + side);
    }
    cv.add_ellipsoid(0, W(0, 0, 8), F, S, Z, 5.6, 4.1, 4.2, white, 3);
    cv.add_ellipsoid(0, W(-5.2, 0, 10.8), (F * 0.6 + Z * 0.8).normalized(), S,
                     (Z * 0.6 + F * -0.8).normalized(), 2.2, 2.4, 3.3, white, 4);
    // A full dip moves the head 1.2 forward and 4.5 down, from 13.5 to 9.
    V3 head = W(4.6 + head_dip * 1.2, 0, 13.5 - head_dip * 4.5);
    // Eyes sit almost at the sides of the head. They are painted only when fall is 0, so the dead
    // bird has none.
    V3 eyes[2] = {(F * 0.3 + S * 0.95).normalized(), (F * 0.3 + S * -0.95).normalized()};
    cv.add_sphere(0, head, 2.8, white, 5, [=](V3, V3 n, double l) {
      for (auto& e : eyes)
        if (n.dot(e) > 0.94 && fall == 0) return pal::OUTLINE;
      return white.tone(l * 1.5 - 0.3);
    });
    cv.add_sphere(0, head + Z * 2.6 + F * 0.3, 1.3, red, 6);
    cv.add_sphere(0, head + Z * 2.3 + F * -1.0, 1.1, red, 6);
    cv.add_sphere(0, head + F * 1.4 + Z * -2.0, 0.9, red, 7);
    cv.add_capsule(0, head + F * 2.2, head + F * 3.6 + Z * -0.4, 0.75, beak, 8);
    // render() returns a temporary holding one image; it is moved out before the temporary is
    // destroyed.
    return std::move(cv.render({true})[0]);
  };
  for (auto& fc : faces) {
    Anim walk{std::string("walk_") + fc.name, {}, 8, true};
    // Four quarter steps of the stride, with a slight nod on the odd frames.
    for (int k = 0; k < 4; ++k) walk.frames.push_back(frame(fc, 2 * PI_ * k / 4, k % 2 ? 0.15 : 0, 0));
    anims.push_back(std::move(walk));
    Anim idle{std::string("idle_") + fc.name, {}, 4, true};
    idle.frames.push_back(frame(fc, 0, 0, 0));
    // The second idle frame is a full peck, so at 4 frames a second the bird dips its head twice a
    // second.
    idle.frames.push_back(frame(fc, 0, 1.0, 0));
    anims.push_back(std::move(idle));
  }
  Anim dead{"dead", {}, 8, false};
  const double falls[4] = {0.4, 0.9, 1.35, 1.5708};
  for (double f : falls) dead.frames.push_back(frame(FACINGS[0], 0, 0.3, f));
  anims.push_back(std::move(dead));
  write_sprite_set(out, "animals/chicken/sprites/chicken_white", 32, 32, 16, 16, anims);
}

}  // namespace

// Renders four complete outfits and takes from each only the layers it is needed for. Outfit a
// supplies the default clothes and shared parts; d is rendered just for its white shirt.
void generate_characters(Output& out) {
  Outfit a{Shirt::DEFAULT, Pants::DEFAULT, Overlay::BANDANA, Weapon::HAMMER};
  Outfit b{Shirt::SHIRT, Pants::JEANS, Overlay::BANDANA_RED, Weapon::SHOTGUN};
  Outfit c{Shirt::BROWN, Pants::BLACK, Overlay::MASK, Weapon::NONE};
  Outfit d{Shirt::WHITE, Pants::DEFAULT, Overlay::BANDANA, Weapon::NONE};
  LayerAnims ra = render_player(a), rb = render_player(b), rc = render_player(c), rd = render_player(d);
  const std::string P = "player/sprites/";
  write_char(out, P + "shoes/default/shoes", ra[SHOES]);
  write_char(out, P + "legs/default/legs", ra[LEGS]);
  write_char(out, P + "body/default/body", ra[BODY]);
  write_char(out, P + "hands/default/hands", ra[HANDS]);
  write_char(out, P + "head/default/head", ra[HEAD]);
  write_char(out, P + "hair/default/hair", ra[HAIR]);
  write_char(out, P + "head/bandana/bandana", ra[OVERLAY]);
  write_char(out, P + "head/bandana_red/bandana_red", rb[OVERLAY]);
  write_char(out, P + "head/mask/mask", rc[OVERLAY]);
  write_char(out, P + "body/shirt/shirt", rb[BODY]);
  write_char(out, P + "body/shirt_brown/shirt_brown", rc[BODY]);
  write_char(out, P + "body/shirt_white/shirt_white", rd[BODY]);
  write_char(out, P + "legs/grey_jeans/jeans", rb[LEGS]);
  write_char(out, P + "legs/black_jeans/pants_black", rc[LEGS]);
  write_char(out, P + "backpack/civil_backpack/civil_backpack", ra[BACKPACK]);
  write_char(out, P + "backpack_weapon/backpack_weapon/backpack_weapon", ra[BACK_WEAPON]);
  write_char(out, P + "weapons/hammer/hammer", ra[WEAPONS]);
  // The shotgun has no swing, so its six attack rows are dropped. Rows after them move up:
  // rifle_right is row 30 here but 35 in the other sheets, counting from 0, so match sheets by
  // name, not row.
  write_char(out, P + "weapons/shotgun/shotgun", without(rb[WEAPONS], "attack_", true));
  zombie_sets(out);
  chicken_set(out);
}

}  // namespace content
