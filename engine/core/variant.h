#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/math.h"
#include "engine/core/node_path.h"
#include "engine/core/object_id.h"

namespace engine {

class Variant;
class Dictionary;
using Array = std::vector<Variant>;
using PackedByteArray = std::vector<uint8_t>;
using PackedVector2Array = std::vector<Vector2>;
using PackedFloat32Array = std::vector<float>;

// Copyable owning pointer: gives the recursive types value semantics.
template <class T>
class Boxed {
 public:
  Boxed() : p_(std::make_unique<T>()) {}
  Boxed(T v) : p_(std::make_unique<T>(std::move(v))) {}
  Boxed(const Boxed& o) : p_(std::make_unique<T>(*o.p_)) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& o) {
    if (this != &o) p_ = std::make_unique<T>(*o.p_);
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;
  T& operator*() { return *p_; }
  const T& operator*() const { return *p_; }
  T* operator->() { return p_.get(); }
  const T* operator->() const { return p_.get(); }

 private:
  std::unique_ptr<T> p_;
};

enum class VariantType : uint8_t {
  NIL,
  BOOL,
  INT,
  FLOAT,
  STRING,
  VECTOR2,
  VECTOR2I,
  VECTOR3I,
  VECTOR4I,
  RECT2,
  COLOR,
  NODE_PATH,
  OBJECT_ID,
  ARRAY,
  DICTIONARY,
  PACKED_BYTE_ARRAY,
  PACKED_FLOAT32_ARRAY,
  PACKED_VECTOR2_ARRAY,
  TYPE_COUNT
};
const char* variant_type_name(VariantType t);

// A dynamically typed value. Accessors never throw: asking for the wrong type
// gives the caller's default (ints and floats convert into each other).
class Variant {
 public:
  Variant() = default;
  Variant(std::nullptr_t) {}
  Variant(bool v) : v_(v) {}
  Variant(int v) : v_(int64_t(v)) {}
  Variant(unsigned v) : v_(int64_t(v)) {}
  Variant(long v) : v_(int64_t(v)) {}
  Variant(long long v) : v_(int64_t(v)) {}
  Variant(unsigned long v) : v_(int64_t(v)) {}
  Variant(unsigned long long v) : v_(int64_t(v)) {}
  Variant(float v) : v_(double(v)) {}
  Variant(double v) : v_(v) {}
  // Texts are built in place: no string made first and then moved in.
  Variant(const char* v) : v_(std::in_place_type<std::string>, v) {}
  Variant(std::string v) : v_(std::move(v)) {}
  Variant(std::string_view v) : v_(std::in_place_type<std::string>, v) {}
  Variant(Vector2 v) : v_(v) {}
  Variant(Vector2i v) : v_(v) {}
  Variant(Vector3i v) : v_(v) {}
  Variant(Vector4i v) : v_(v) {}
  Variant(Rect2 v) : v_(v) {}
  Variant(Color v) : v_(v) {}
  Variant(NodePath v) : v_(std::move(v)) {}
  Variant(ObjectID v) : v_(v) {}
  Variant(Array v);
  Variant(Dictionary v);
  Variant(PackedByteArray v) : v_(Boxed<PackedByteArray>(std::move(v))) {}
  Variant(PackedFloat32Array v) : v_(Boxed<PackedFloat32Array>(std::move(v))) {}
  Variant(PackedVector2Array v) : v_(Boxed<PackedVector2Array>(std::move(v))) {}

  VariantType get_type() const { return VariantType(v_.index()); }
  bool is_nil() const { return v_.index() == 0; }
  bool is(VariantType t) const { return get_type() == t; }
  bool is_number() const { return is(VariantType::INT) || is(VariantType::FLOAT); }

  bool as_bool(bool def = false) const;
  int64_t as_int(int64_t def = 0) const;
  double as_float(double def = 0.0) const;
  // The text, or `def`'s text when not a text.
  std::string as_string(std::string_view def = {}) const;
  // Borrowed text; empty when not a text.
  const std::string& string_ref() const;
  Vector2 as_vector2(Vector2 def = {}) const;
  Vector2i as_vector2i(Vector2i def = {}) const;
  Vector3i as_vector3i(Vector3i def = {}) const;
  Vector4i as_vector4i(Vector4i def = {}) const;
  Rect2 as_rect2(Rect2 def = {}) const;
  Color as_color(Color def = {}) const;
  NodePath as_node_path() const;
  ObjectID as_object_id() const;
  // Copies; empty when of another type.
  Array as_array() const;
  Dictionary as_dictionary() const;
  PackedByteArray as_bytes() const;
  PackedFloat32Array as_float32_array() const;
  PackedVector2Array as_vector2_array() const;
  // Pointers into the value, or null when of another type (no copy).
  const Array* array_ptr() const;
  Array* array_ptr();
  const Dictionary* dictionary_ptr() const;
  Dictionary* dictionary_ptr();
  const PackedByteArray* bytes_ptr() const;
  const PackedVector2Array* vector2_array_ptr() const;
  const PackedFloat32Array* float32_array_ptr() const;

  // A readable form for logs and labels ("(1, 2)", "[1, 2]", "{a: 1}").
  std::string to_string() const;
  // False for nil, false, 0, empty texts and containers.
  bool booleanize() const;

  // Equality is by type and value: 1 and 1.0 differ, as keys must.
  bool operator==(const Variant& o) const;
  bool operator!=(const Variant& o) const { return !(*this == o); }
  size_t hash() const;

 private:
  std::variant<std::monostate, bool, int64_t, double, std::string, Vector2, Vector2i, Vector3i, Vector4i, Rect2,
               Color, NodePath, ObjectID, Boxed<Array>, Boxed<Dictionary>, Boxed<PackedByteArray>,
               Boxed<PackedFloat32Array>, Boxed<PackedVector2Array>>
      v_;
};

// A map that keeps insertion order, as records and merges expect.
class Dictionary {
 public:
  Dictionary() = default;
  Dictionary(std::initializer_list<std::pair<Variant, Variant>> init);

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  bool has(const Variant& key) const { return find_index(key) >= 0; }
  // The value under `key`, or `def` (nil) when absent.
  Variant get(const Variant& key, const Variant& def = Variant()) const;
  // The stored value, or a shared nil: no copy, and safe to take pointers into
  // while the dictionary lives (unlike get(), which returns a copy).
  const Variant& get_ref(const Variant& key) const;
  const Variant* find(const Variant& key) const;
  Variant* find(const Variant& key);
  // Inserts at the end, or overwrites in place.
  void set(const Variant& key, Variant value);
  // Room for `n` entries without growing.
  void reserve(size_t n) { entries_.reserve(n); }
  // Inserts at the end a key the caller knows is not there yet (a record
  // being built); skips the search `set` makes. The key and the value are
  // made right in the entry from anything a Variant is made from.
  template <class K, class V>
  void append_new(K&& key, V&& value) {
    entries_.emplace_back(std::forward<K>(key), std::forward<V>(value));
  }
  Variant& operator[](const Variant& key);
  bool erase(const Variant& key);
  void clear() { entries_.clear(); }
  // Copies every entry of `other`, overwriting same keys when asked.
  void merge(const Dictionary& other, bool overwrite = true);
  Array keys() const;
  Array values() const;
  const std::vector<std::pair<Variant, Variant>>& entries() const { return entries_; }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }
  bool operator==(const Dictionary& o) const { return entries_ == o.entries_; }

 private:
  long find_index(const Variant& key) const;
  std::vector<std::pair<Variant, Variant>> entries_;
};

}  // namespace engine

template <>
struct std::hash<engine::Variant> {
  size_t operator()(const engine::Variant& v) const noexcept { return v.hash(); }
};
