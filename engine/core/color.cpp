/*
 * Converts colours between text, HSV and float components, and samples gradients. Text is tried as
 * hex digits first and then as a name, and the callers decide what a failure yields: white, a
 * fallback or false. Gradient keeps its points sorted as they are added, and sampling relies on
 * that order to find the two neighbours to blend.
 */
#include "engine/core/color.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "engine/core/math.h"

namespace engine {

namespace {

// The colour is packed as 0xRRGGBB with no alpha, which is why "transparent" is handled outside
// the table. Names must be lower case without separators, or the folded key can never match them.
struct NamedColor {
  const char* name;
  unsigned rgb;
};

// X11 colour names, written without separators; lookups fold case and drop
// '_' and ' ' so "YELLOW_GREEN", "yellow green" and "yellowgreen" agree.
constexpr NamedColor kNamed[] = {
    {"aliceblue", 0xF0F8FF}, {"antiquewhite", 0xFAEBD7}, {"aqua", 0x00FFFF}, {"aquamarine", 0x7FFFD4},
    {"azure", 0xF0FFFF}, {"beige", 0xF5F5DC}, {"bisque", 0xFFE4C4}, {"black", 0x000000},
    {"blanchedalmond", 0xFFEBCD}, {"blue", 0x0000FF}, {"blueviolet", 0x8A2BE2}, {"brown", 0xA52A2A},
    {"burlywood", 0xDEB887}, {"cadetblue", 0x5F9EA0}, {"chartreuse", 0x7FFF00}, {"chocolate", 0xD2691E},
    {"coral", 0xFF7F50}, {"cornflowerblue", 0x6495ED}, {"cornsilk", 0xFFF8DC}, {"crimson", 0xDC143C},
    {"cyan", 0x00FFFF}, {"darkblue", 0x00008B}, {"darkcyan", 0x008B8B}, {"darkgoldenrod", 0xB8860B},
    {"darkgray", 0xA9A9A9}, {"darkgreen", 0x006400}, {"darkkhaki", 0xBDB76B}, {"darkmagenta", 0x8B008B},
    {"darkolivegreen", 0x556B2F}, {"darkorange", 0xFF8C00}, {"darkorchid", 0x9932CC}, {"darkred", 0x8B0000},
    {"darksalmon", 0xE9967A}, {"darkseagreen", 0x8FBC8F}, {"darkslateblue", 0x483D8B},
    {"darkslategray", 0x2F4F4F}, {"darkturquoise", 0x00CED1}, {"darkviolet", 0x9400D3},
    {"deeppink", 0xFF1493}, {"deepskyblue", 0x00BFFF}, {"dimgray", 0x696969}, {"dodgerblue", 0x1E90FF},
    {"firebrick", 0xB22222}, {"floralwhite", 0xFFFAF0}, {"forestgreen", 0x228B22}, {"fuchsia", 0xFF00FF},
    {"gainsboro", 0xDCDCDC}, {"ghostwhite", 0xF8F8FF}, {"gold", 0xFFD700}, {"goldenrod", 0xDAA520},
    {"gray", 0xBEBEBE}, {"green", 0x00FF00}, {"greenyellow", 0xADFF2F}, {"honeydew", 0xF0FFF0},
    {"hotpink", 0xFF69B4}, {"indianred", 0xCD5C5C}, {"indigo", 0x4B0082}, {"ivory", 0xFFFFF0},
    {"khaki", 0xF0E68C}, {"lavender", 0xE6E6FA}, {"lavenderblush", 0xFFF0F5}, {"lawngreen", 0x7CFC00},
    {"lemonchiffon", 0xFFFACD}, {"lightblue", 0xADD8E6}, {"lightcoral", 0xF08080}, {"lightcyan", 0xE0FFFF},
    {"lightgoldenrod", 0xFAFAD2}, {"lightgray", 0xD3D3D3}, {"lightgreen", 0x90EE90}, {"lightpink", 0xFFB6C1},
    {"lightsalmon", 0xFFA07A}, {"lightseagreen", 0x20B2AA}, {"lightskyblue", 0x87CEFA},
    {"lightslategray", 0x778899}, {"lightsteelblue", 0xB0C4DE}, {"lightyellow", 0xFFFFE0},
    {"lime", 0x00FF00}, {"limegreen", 0x32CD32}, {"linen", 0xFAF0E6}, {"magenta", 0xFF00FF},
    {"maroon", 0xB03060}, {"mediumaquamarine", 0x66CDAA}, {"mediumblue", 0x0000CD},
    {"mediumorchid", 0xBA55D3}, {"mediumpurple", 0x9370DB}, {"mediumseagreen", 0x3CB371},
    {"mediumslateblue", 0x7B68EE}, {"mediumspringgreen", 0x00FA9A}, {"mediumturquoise", 0x48D1CC},
    {"mediumvioletred", 0xC71585}, {"midnightblue", 0x191970}, {"mintcream", 0xF5FFFA},
    {"mistyrose", 0xFFE4E1}, {"moccasin", 0xFFE4B5}, {"navajowhite", 0xFFDEAD}, {"navyblue", 0x000080},
    {"navy", 0x000080}, {"oldlace", 0xFDF5E6}, {"olive", 0x808000}, {"olivedrab", 0x6B8E23},
    {"orange", 0xFFA500}, {"orangered", 0xFF4500}, {"orchid", 0xDA70D6}, {"palegoldenrod", 0xEEE8AA},
    {"palegreen", 0x98FB98}, {"paleturquoise", 0xAFEEEE}, {"palevioletred", 0xDB7093},
    {"papayawhip", 0xFFEFD5}, {"peachpuff", 0xFFDAB9}, {"peru", 0xCD853F}, {"pink", 0xFFC0CB},
    {"plum", 0xDDA0DD}, {"powderblue", 0xB0E0E6}, {"purple", 0xA020F0}, {"rebeccapurple", 0x663399},
    {"red", 0xFF0000}, {"rosybrown", 0xBC8F8F}, {"royalblue", 0x4169E1}, {"saddlebrown", 0x8B4513},
    {"salmon", 0xFA8072}, {"sandybrown", 0xF4A460}, {"seagreen", 0x2E8B57}, {"seashell", 0xFFF5EE},
    {"sienna", 0xA0522D}, {"silver", 0xC0C0C0}, {"skyblue", 0x87CEEB}, {"slateblue", 0x6A5ACD},
    {"slategray", 0x708090}, {"snow", 0xFFFAFA}, {"springgreen", 0x00FF7F}, {"steelblue", 0x4682B4},
    {"tan", 0xD2B48C}, {"teal", 0x008080}, {"thistle", 0xD8BFD8}, {"tomato", 0xFF6347},
    {"turquoise", 0x40E0D0}, {"violet", 0xEE82EE}, {"webgray", 0x808080}, {"webgreen", 0x008000},
    {"webmaroon", 0x800000}, {"webpurple", 0x800080}, {"wheat", 0xF5DEB3}, {"white", 0xFFFFFF},
    {"whitesmoke", 0xF5F5F5}, {"yellow", 0xFFFF00}, {"yellowgreen", 0x9ACD32},
};

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // -1 cannot be a digit's value, so parse_hex() uses it to reject the text.
  return -1;
}

// Accepts 3, 4, 6 or 8 digits with an optional '#'. Everything is checked before `out` is written,
// so a failure leaves it unchanged and Color::parse() can go on to try names.
bool parse_hex(std::string_view s, Color& out) {
  if (!s.empty() && s[0] == '#') s.remove_prefix(1);
  if (s.size() != 3 && s.size() != 4 && s.size() != 6 && s.size() != 8) return false;
  for (char c : s)
    if (hex_value(c) < 0) return false;
  auto component = [&](size_t i, size_t width) {
    // Multiplying by 17 repeats the digit: '8' becomes 136, the same as "88", and 'f' becomes 255.
    if (width == 1) return float(hex_value(s[i]) * 17) / 255.0f;
    return float(hex_value(s[i]) * 16 + hex_value(s[i + 1])) / 255.0f;
  };
  // Three or four digits use one per component, six or eight use two. So "#f80" and "#ff8800" give
  // the same colour.
  size_t w = (s.size() <= 4) ? 1 : 2;
  out.r = component(0, w);
  out.g = component(w, w);
  out.b = component(2 * w, w);
  // Alpha is the last component when given; without it the colour is opaque.
  out.a = (s.size() == 4 || s.size() == 8) ? component(3 * w, w) : 1.0f;
  return true;
}

}  // namespace

bool Color::is_equal_approx(const Color& o) const {
  // The namespace is spelled out because the member of the same name would otherwise hide the
  // float version.
  return engine::is_equal_approx(r, o.r) && engine::is_equal_approx(g, o.g) && engine::is_equal_approx(b, o.b) &&
         engine::is_equal_approx(a, o.a);
}

std::string Color::to_html(bool with_alpha) const {
  // Clamps before scaling, so each component prints as exactly two digits; 0.5 gives 127.5, rounds
  // to 128 and prints "80". Values outside 0 to 1 do not survive a round trip.
  auto byte = [](float v) { return int(std::lround(clamp(v, 0.0f, 1.0f) * 255.0f)); };
  char buf[16];
  if (with_alpha)
    std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x", byte(r), byte(g), byte(b), byte(a));
  else
    std::snprintf(buf, sizeof buf, "%02x%02x%02x", byte(r), byte(g), byte(b));
  return buf;
}

bool Color::named(std::string_view name, Color& out) {
  std::string key;
  key.reserve(name.size());
  for (char c : name) {
    // Only '_' and ' ' are dropped; a name with a hyphen does not match.
    if (c == '_' || c == ' ') continue;
    // The cast matters because tolower() is undefined for negative values, which a plain char may
    // hold.
    key.push_back(char(std::tolower(static_cast<unsigned char>(c))));
  }
  if (key == "transparent") {
    // White with zero alpha, not black.
    out = Color(1, 1, 1, 0);
    return true;
  }
  for (const auto& n : kNamed) {
    if (key == n.name) {
      // Unpacks from the top byte down: 0xFF7F50 gives 255, 127, 80.
      out = from_rgba8((n.rgb >> 16) & 0xFF, (n.rgb >> 8) & 0xFF, n.rgb & 0xFF);
      return true;
    }
  }
  return false;
}

Color Color::parse(std::string_view text, bool* ok) {
  Color c;
  // Since '#' is optional, a word made only of hex digits counts as hex: "fade" reads as ffaaddee
  // and never reaches the name lookup.
  bool good = parse_hex(text, c) || named(text, c);
  if (ok) *ok = good;
  // White is also a valid result, so pass `ok` when failure must be told apart.
  return good ? c : Color(1, 1, 1, 1);
}

Color Color::from_string(std::string_view text, Color fallback) {
  bool ok = false;
  Color c = parse(text, &ok);
  return ok ? c : fallback;
}

bool Color::html_is_valid(std::string_view text) {
  Color c;
  // Names do not count here: "red" is false although parse() accepts it.
  return parse_hex(text, c);
}

Color Color::from_hsv(float h, float s, float v, float a) {
  // Wraps the hue into one turn and splits it into six sectors, so -0.25 becomes 0.75 and then
  // 4.5: sector 4, halfway through.
  h = float(fposmod(h, 1.0)) * 6.0f;
  int i = int(std::floor(h));
  float f = h - float(i);
  // p is the lowest component, q falls across the sector and t rises. For that hue with s = v = 1
  // they are 0, 0.5 and 0.5, which gives (0.5, 0, 1).
  float p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  // Rounding can lift a tiny negative hue to a full turn, making i 6; the remainder sends it back
  // to sector 0.
  switch (i % 6) {
    case 0: return {v, t, p, a};
    case 1: return {q, v, p, a};
    case 2: return {p, v, t, a};
    case 3: return {p, q, v, a};
    case 4: return {t, p, v, a};
    default: return {v, p, q, a};
  }
}

std::string Color::to_string() const {
  char buf[96];
  // %g prints up to six significant digits, so the text is for reading and may not restore the
  // exact floats.
  std::snprintf(buf, sizeof buf, "(%g, %g, %g, %g)", double(r), double(g), double(b), double(a));
  return buf;
}

void Gradient::add_point(float offset, Color color) {
  // upper_bound places a new point after those with the same offset, so the order of adding
  // decides which side of a hard edge each colour takes.
  auto it = std::upper_bound(points_.begin(), points_.end(), offset,
                             [](float o, const Point& p) { return o < p.offset; });
  points_.insert(it, Point{offset, color});
}

Color Gradient::sample(float offset) const {
  if (points_.empty()) return Color(0, 0, 0, 1);
  // Offsets outside the points take the nearest end colour; with a single point every ordinary
  // offset ends here or on the next line.
  if (offset <= points_.front().offset) return points_.front().color;
  if (offset >= points_.back().offset) return points_.back().color;
  for (size_t i = 1; i < points_.size(); ++i) {
    // The first point at or beyond the offset closes the segment. With red and then blue both at
    // 0.5, sampling 0.5 gives red and anything just above starts from blue.
    if (offset <= points_[i].offset) {
      const Point& a = points_[i - 1];
      const Point& b = points_[i];
      float span = b.offset - a.offset;
      // Two points at one offset have no span, so t falls back to 0 rather than dividing by zero.
      // Between 0.2 and 0.6, offset 0.3 gives t = 0.25.
      float t = span > 0 ? (offset - a.offset) / span : 0;
      return a.color.lerp(b.color, t);
    }
  }
  // A NaN offset fails every comparison above and ends here with the last colour.
  return points_.back().color;
}

}  // namespace engine
