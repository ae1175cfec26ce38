/*
 * Packs an item into a dictionary and reads its loosely typed numbers back as integers; make()
 * stores durability and amount in whatever variant type they arrive, and read_int() evens that
 * out.
 */
#include "game/items/item_record.h"

#include <charconv>
#include <cmath>

namespace game {
using namespace engine;

Dictionary ItemRecord::make(std::string texture_path, Variant durability, Variant amount, int64_t ammo,
                            bool cocked, Color color) {
  return Dictionary{{"texture_path", std::move(texture_path)},
                    {"durability", std::move(durability)},
                    {"amount", std::move(amount)},
                    {"ammo", ammo},
                    {"cocked", cocked},
                    {"item_color", color}};
}

int64_t ItemRecord::read_int(const Variant& v, int64_t missing) {
  switch (v.get_type()) {
    case VariantType::NIL:
      return missing;
    case VariantType::INT:
      return v.as_int();
    case VariantType::FLOAT: {
      double d = v.as_float();
      // Must come before the cast, since converting NaN, infinity or a value beyond int64_t is
      // undefined. In range, -2.7 gives -2.
      if (!std::isfinite(d) || std::fabs(d) > 9e15) return 0;
      return int64_t(d);
    }
    case VariantType::BOOL:
      return v.as_bool() ? 1 : 0;
    case VariantType::STRING: {
      const std::string& s = v.string_ref();
      size_t at = 0;
      while (at < s.size() && s[at] == ' ') ++at;
      int64_t out = 0;
      // Parsing stops at the first character that does not fit: "12abc" gives 12 and "-4" gives
      // -4, while "+5" or a number too large for int64_t gives 0.
      auto [end, err] = std::from_chars(s.data() + at, s.data() + s.size(), out);
      if (err != std::errc()) return 0;
      // "3.0" reads as 3: the whole part of a decimal text.
      (void)end;
      return out;
    }
    default:
      return 0;
  }
}

}  // namespace game
