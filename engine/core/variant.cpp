/*
 * Implements a tagged value and the insertion-ordered dictionary built on it. The as_ getters
 * return a default or an empty value on a type mismatch instead of failing, while the _ptr
 * accessors give null and avoid a copy. Equality and hash() both start from the stored type, so
 * values of different types never compare equal. Dictionary finds its keys by that equality, in a
 * linear scan that its lookups and changes share.
 */
#include "engine/core/variant.h"

#include <fmt/format.h>

#include <cmath>

namespace engine {

// Indexed by the enum's numeric value, so the names must stay in the order of VariantType. A value
// past the table gives "?".
const char* variant_type_name(VariantType t) {
  static const char* names[] = {"Nil",         "bool",    "int",      "float",  "String",   "Vector2",
                                "Vector2i",    "Vector3i", "Vector4i", "Rect2",  "Color",    "NodePath",
                                "ObjectID",    "Array",   "Dictionary", "PackedByteArray", "PackedFloat32Array",
                                "PackedVector2Array"};
  auto i = size_t(t);
  return i < sizeof(names) / sizeof(names[0]) ? names[i] : "?";
}

Variant::Variant(Array v) : v_(Boxed<Array>(std::move(v))) {}
Variant::Variant(Dictionary v) : v_(Boxed<Dictionary>(std::move(v))) {}

// Does not convert: an int 1 gives `def`. Use booleanize() for truthiness.
bool Variant::as_bool(bool def) const {
  if (auto* p = std::get_if<bool>(&v_)) return *p;
  return def;
}

int64_t Variant::as_int(int64_t def) const {
  if (auto* p = std::get_if<int64_t>(&v_)) return *p;
  if (auto* p = std::get_if<double>(&v_)) {
    // Out-of-range or non-finite reals must not become undefined casts.
    if (!std::isfinite(*p) || *p >= 9.2e18 || *p <= -9.2e18) return def;
    // Drops the fraction toward zero: 2.9 gives 2 and -2.9 gives -2.
    return int64_t(*p);
  }
  return def;
}

double Variant::as_float(double def) const {
  if (auto* p = std::get_if<double>(&v_)) return *p;
  // Ints beyond 2^53 may lose their low digits here.
  if (auto* p = std::get_if<int64_t>(&v_)) return double(*p);
  return def;
}

// Only a stored string counts; to_string() is the one that turns other types into text.
std::string Variant::as_string(std::string_view def) const {
  if (auto* p = std::get_if<std::string>(&v_)) return *p;
  return std::string(def);
}

// Avoids the copy as_string() makes. The reference points into this variant, or to a shared empty
// string for other types, so don't hold it across an assignment.
const std::string& Variant::string_ref() const {
  static const std::string empty;
  if (auto* p = std::get_if<std::string>(&v_)) return *p;
  return empty;
}

// Getters for types that accept nothing but an exact match. as_vector2() is written out because it
// also takes a Vector2i.
#define HT_VARIANT_GET(T, fn)                       \
  T Variant::fn(T def) const {                      \
    if (auto* p = std::get_if<T>(&v_)) return *p;   \
    return def;                                     \
  }
HT_VARIANT_GET(Vector2i, as_vector2i)
HT_VARIANT_GET(Vector3i, as_vector3i)
HT_VARIANT_GET(Vector4i, as_vector4i)
HT_VARIANT_GET(Rect2, as_rect2)
HT_VARIANT_GET(Color, as_color)
#undef HT_VARIANT_GET

Vector2 Variant::as_vector2(Vector2 def) const {
  if (auto* p = std::get_if<Vector2>(&v_)) return *p;
  if (auto* p = std::get_if<Vector2i>(&v_)) return p->to_vector2();
  return def;
}

NodePath Variant::as_node_path() const {
  if (auto* p = std::get_if<NodePath>(&v_)) return *p;
  // A plain string is accepted as a path, so callers may pass either.
  if (auto* p = std::get_if<std::string>(&v_)) return NodePath(*p);
  return {};
}

ObjectID Variant::as_object_id() const {
  if (auto* p = std::get_if<ObjectID>(&v_)) return *p;
  return {};
}

// A Boxed value is reached through two dereferences: the variant's pointer, then the box. Another
// type gives an empty T.
template <class T, class V>
static T copy_boxed(const V& v) {
  if (auto* p = std::get_if<Boxed<T>>(&v)) return **p;
  return {};
}

Array Variant::as_array() const { return copy_boxed<Array>(v_); }
Dictionary Variant::as_dictionary() const { return copy_boxed<Dictionary>(v_); }
PackedByteArray Variant::as_bytes() const { return copy_boxed<PackedByteArray>(v_); }
PackedFloat32Array Variant::as_float32_array() const { return copy_boxed<PackedFloat32Array>(v_); }
PackedVector2Array Variant::as_vector2_array() const { return copy_boxed<PackedVector2Array>(v_); }

// The pointer accessors return null for another type. The result points into the box, so it must
// not be used after this variant is assigned a new value.
const Array* Variant::array_ptr() const {
  auto* p = std::get_if<Boxed<Array>>(&v_);
  return p ? &**p : nullptr;
}
Array* Variant::array_ptr() {
  auto* p = std::get_if<Boxed<Array>>(&v_);
  return p ? &**p : nullptr;
}
const Dictionary* Variant::dictionary_ptr() const {
  auto* p = std::get_if<Boxed<Dictionary>>(&v_);
  return p ? &**p : nullptr;
}
Dictionary* Variant::dictionary_ptr() {
  auto* p = std::get_if<Boxed<Dictionary>>(&v_);
  return p ? &**p : nullptr;
}
const PackedByteArray* Variant::bytes_ptr() const {
  auto* p = std::get_if<Boxed<PackedByteArray>>(&v_);
  return p ? &**p : nullptr;
}
const PackedVector2Array* Variant::vector2_array_ptr() const {
  auto* p = std::get_if<Boxed<PackedVector2Array>>(&v_);
  return p ? &**p : nullptr;
}
const PackedFloat32Array* Variant::float32_array_ptr() const {
  auto* p = std::get_if<Boxed<PackedFloat32Array>>(&v_);
  return p ? &**p : nullptr;
}

// Whole reals keep one decimal, so 3.0 prints as "3.0" and can be told from the int 3. From 1e15
// up, and for infinities and NaN, fmt's default form is used.
static std::string float_text(double d) {
  if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 1e15) return fmt::format("{:.1f}", d);
  return fmt::format("{}", d);
}

std::string Variant::to_string() const {
  switch (get_type()) {
    case VariantType::NIL: return "<null>";
    case VariantType::BOOL: return as_bool() ? "true" : "false";
    case VariantType::INT: return std::to_string(as_int());
    case VariantType::FLOAT: return float_text(as_float());
    case VariantType::STRING: return string_ref();
    case VariantType::VECTOR2: return as_vector2().to_string();
    case VariantType::VECTOR2I: return as_vector2i().to_string();
    case VariantType::VECTOR3I: return as_vector3i().to_string();
    case VariantType::VECTOR4I: return as_vector4i().to_string();
    case VariantType::RECT2: return as_rect2().to_string();
    case VariantType::COLOR: return as_color().to_string();
    case VariantType::NODE_PATH: return as_node_path().text();
    case VariantType::OBJECT_ID: return fmt::format("<Object#{}>", as_object_id().value);
    case VariantType::ARRAY: {
      std::string s = "[";
      bool first = true;
      // The dereference is valid because get_type() has just said this is an array. Elements print
      // recursively, with strings unquoted here.
      for (const auto& e : *array_ptr()) {
        if (!first) s += ", ";
        first = false;
        s += e.to_string();
      }
      return s + "]";
    }
    case VariantType::DICTIONARY: {
      std::string s = "{";
      bool first = true;
      for (const auto& [k, v] : *dictionary_ptr()) {
        if (!first) s += ", ";
        first = false;
        // Strings are quoted as keys and values, so the key "1" reads differently from the int key
        // 1.
        s += k.is(VariantType::STRING) ? "\"" + k.string_ref() + "\"" : k.to_string();
        s += ": ";
        s += v.is(VariantType::STRING) ? "\"" + v.string_ref() + "\"" : v.to_string();
      }
      return s + "}";
    }
    // Packed arrays show only their size, which keeps large buffers out of logs; hash() relies on
    // this text as well.
    case VariantType::PACKED_BYTE_ARRAY: return fmt::format("<{} bytes>", bytes_ptr()->size());
    case VariantType::PACKED_FLOAT32_ARRAY: return fmt::format("<{} floats>", float32_array_ptr()->size());
    case VariantType::PACKED_VECTOR2_ARRAY: return fmt::format("<{} vectors>", vector2_array_ptr()->size());
    case VariantType::TYPE_COUNT: break;
  }
  return "?";
}

bool Variant::booleanize() const {
  switch (get_type()) {
    case VariantType::NIL: return false;
    case VariantType::BOOL: return as_bool();
    case VariantType::INT: return as_int() != 0;
    case VariantType::FLOAT: return as_float() != 0.0;
    case VariantType::STRING: return !string_ref().empty();
    case VariantType::ARRAY: return !array_ptr()->empty();
    case VariantType::DICTIONARY: return !dictionary_ptr()->empty();
    case VariantType::OBJECT_ID: return as_object_id().is_valid();
    // Vectors, colours, rects, node paths and packed arrays count as true whatever they hold, even
    // when zero or empty.
    default: return true;
  }
}

// An int 1 and a float 1.0 differ, since the type index is compared first. That check also lets
// std::get below succeed. A NaN is unequal even to itself, so as a dictionary key it can't be
// found again.
bool Variant::operator==(const Variant& o) const {
  if (v_.index() != o.v_.index()) return false;
  return std::visit(
      [&](const auto& a) -> bool {
        using T = std::decay_t<decltype(a)>;
        const auto& b = std::get<T>(o.v_);
        if constexpr (std::is_same_v<T, std::monostate>) {
          return true;
        } else if constexpr (std::is_same_v<T, Boxed<Array>> || std::is_same_v<T, Boxed<Dictionary>> ||
                             std::is_same_v<T, Boxed<PackedByteArray>> ||
                             std::is_same_v<T, Boxed<PackedFloat32Array>> ||
                             std::is_same_v<T, Boxed<PackedVector2Array>>) {
          // Compares the contents, not the boxes, so two separate arrays with equal elements are
          // equal.
          return *a == *b;
        } else {
          return a == b;
        }
      },
      v_);
}

// Folds v into h so that order matters: [1, 2] and [2, 1] will normally hash differently.
static size_t mix(size_t h, size_t v) { return h ^ (v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2)); }

// Must agree with operator==: a type whose equality changes needs the same change here. Seeding
// with the type index sets apart equal-looking values such as int 1 and float 1.0.
size_t Variant::hash() const {
  size_t h = v_.index();
  switch (get_type()) {
    case VariantType::BOOL: return mix(h, as_bool());
    case VariantType::INT: return mix(h, std::hash<int64_t>()(as_int()));
    case VariantType::FLOAT: return mix(h, std::hash<double>()(as_float()));
    case VariantType::STRING: return mix(h, std::hash<std::string>()(string_ref()));
    case VariantType::VECTOR2: {
      auto v = as_vector2();
      return mix(mix(h, std::hash<float>()(v.x)), std::hash<float>()(v.y));
    }
    case VariantType::VECTOR2I: return mix(h, std::hash<Vector2i>()(as_vector2i()));
    case VariantType::NODE_PATH: return mix(h, std::hash<std::string>()(as_node_path().text()));
    case VariantType::OBJECT_ID: return mix(h, as_object_id().value);
    case VariantType::ARRAY:
      for (const auto& e : *array_ptr()) h = mix(h, e.hash());
      return h;
    // The remaining types hash by their text. For a packed array that is just the element count,
    // so arrays of one type and length share a hash and equality has to tell them apart.
    default: return mix(h, std::hash<std::string>()(to_string()));
  }
}

// A key given twice keeps its first position and takes its last value.
Dictionary::Dictionary(std::initializer_list<std::pair<Variant, Variant>> init) {
  for (const auto& [k, v] : init) set(k, v);
}

// Compares keys one by one, so each lookup costs time in proportion to the size. Returns -1 when
// the key is absent.
long Dictionary::find_index(const Variant& key) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].first == key) return long(i);
  return -1;
}

Variant Dictionary::get(const Variant& key, const Variant& def) const {
  long i = find_index(key);
  return i >= 0 ? entries_[size_t(i)].second : def;
}

// A missing key gives a shared nil, which looks the same as a stored nil; find() tells the two
// apart. The reference is into entries_, so don't keep it across an insertion or erase.
const Variant& Dictionary::get_ref(const Variant& key) const {
  static const Variant nil;
  long i = find_index(key);
  return i >= 0 ? entries_[size_t(i)].second : nil;
}

const Variant* Dictionary::find(const Variant& key) const {
  long i = find_index(key);
  return i >= 0 ? &entries_[size_t(i)].second : nullptr;
}

Variant* Dictionary::find(const Variant& key) {
  long i = find_index(key);
  return i >= 0 ? &entries_[size_t(i)].second : nullptr;
}

// Replacing a value leaves the key in its place; a new key goes to the end.
void Dictionary::set(const Variant& key, Variant value) {
  long i = find_index(key);
  if (i >= 0) {
    entries_[size_t(i)].second = std::move(value);
  } else {
    entries_.emplace_back(key, std::move(value));
  }
}

// A missing key is inserted with nil, even if the caller only reads. Use get() or find() to look
// without adding.
Variant& Dictionary::operator[](const Variant& key) {
  long i = find_index(key);
  if (i >= 0) return entries_[size_t(i)].second;
  entries_.emplace_back(key, Variant());
  return entries_.back().second;
}

bool Dictionary::erase(const Variant& key) {
  long i = find_index(key);
  if (i < 0) return false;
  // Later entries move down by one, which keeps the order but makes earlier indices and pointers
  // stale.
  entries_.erase(entries_.begin() + i);
  return true;
}

// Merging {a: 2, b: 3} into {a: 1} gives {a: 1, b: 3}, or {a: 2, b: 3} with `overwrite`. New keys
// are appended in the other dictionary's order.
void Dictionary::merge(const Dictionary& other, bool overwrite) {
  for (const auto& [k, v] : other.entries_) {
    if (overwrite || !has(k)) set(k, v);
  }
}

// keys() and values() walk the same entries, so the two arrays match index by index while the
// dictionary is unchanged.
Array Dictionary::keys() const {
  Array out;
  out.reserve(entries_.size());
  for (const auto& e : entries_) out.push_back(e.first);
  return out;
}

Array Dictionary::values() const {
  Array out;
  out.reserve(entries_.size());
  for (const auto& e : entries_) out.push_back(e.second);
  return out;
}

}  // namespace engine
