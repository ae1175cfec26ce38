/*
 * Gives each supported C++ type a Variant tag, a conversion into Variant and a checked conversion
 * back. The general template is only declared, so using a type with no specialization fails to
 * compile. Each typed `from` tests the stored type before it calls the Variant accessor, because
 * an accessor given the wrong type quietly returns a default. The bool result is therefore the one
 * sign that a conversion worked, and a type mismatch leaves `out` as it was.
 */
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>

#include "engine/core/variant.h"

namespace engine {

// Typed conversion between C++ values and Variants for bound members. `from`
// is strict: a wrong type fails, so a remote call with bad arguments drops.
template <class T, class Enable = void>
struct VariantCast;

template <>
struct VariantCast<Variant> {
  // NIL is only the tag here: `from` takes a value of any type, not just nil.
  static constexpr VariantType type = VariantType::NIL;
  static Variant to(const Variant& v) { return v; }
  static bool from(const Variant& v, Variant& out) {
    out = v;
    return true;
  }
};

// Bools match exactly: an INT of 1 is refused, and the integer specialization below leaves bool
// out so the two never compete.
template <>
struct VariantCast<bool> {
  static constexpr VariantType type = VariantType::BOOL;
  static Variant to(bool v) { return v; }
  static bool from(const Variant& v, bool& out) {
    if (!v.is(VariantType::BOOL)) return false;
    out = v.as_bool();
    return true;
  }
};

// Integers and enumerations travel as ints.
template <class T>
struct VariantCast<T, std::enable_if_t<(std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_enum_v<T>>> {
  static constexpr VariantType type = VariantType::INT;
  // A 64-bit unsigned value above the signed range is stored as a negative number, and the cast in
  // `from` restores it: the largest one travels as -1.
  static Variant to(T v) { return Variant(int64_t(v)); }
  static bool from(const Variant& v, T& out) {
    // as_int would convert a FLOAT, so the type is tested first and 2.0 is refused for an integer.
    if (!v.is(VariantType::INT)) return false;
    out = T(v.as_int());
    return true;
  }
};

template <class T>
struct VariantCast<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static constexpr VariantType type = VariantType::FLOAT;
  static Variant to(T v) { return Variant(double(v)); }
  // Ints are accepted where reals are wanted; non-finite reals never are.
  static bool from(const Variant& v, T& out) {
    if (!v.is_number()) return false;
    double d = v.as_float();
    // Tested before the write, so an infinity or NaN leaves `out` unchanged.
    if (!std::isfinite(d)) return false;
    out = T(d);
    return true;
  }
};

// For types that need nothing beyond an exact type match. Vector2 is written by hand below, since
// it has one more condition.
#define HT_VARIANT_CAST(T, TYPE, getter)                         \
  template <>                                                    \
  struct VariantCast<T> {                                        \
    static constexpr VariantType type = VariantType::TYPE;       \
    static Variant to(const T& v) { return Variant(v); }         \
    static bool from(const Variant& v, T& out) {                 \
      if (!v.is(VariantType::TYPE)) return false;                \
      out = v.getter();                                          \
      return true;                                               \
    }                                                            \
  };
HT_VARIANT_CAST(std::string, STRING, as_string)
HT_VARIANT_CAST(Vector2i, VECTOR2I, as_vector2i)
HT_VARIANT_CAST(Vector3i, VECTOR3I, as_vector3i)
HT_VARIANT_CAST(Vector4i, VECTOR4I, as_vector4i)
HT_VARIANT_CAST(Rect2, RECT2, as_rect2)
HT_VARIANT_CAST(Color, COLOR, as_color)
HT_VARIANT_CAST(NodePath, NODE_PATH, as_node_path)
HT_VARIANT_CAST(ObjectID, OBJECT_ID, as_object_id)
HT_VARIANT_CAST(Array, ARRAY, as_array)
HT_VARIANT_CAST(Dictionary, DICTIONARY, as_dictionary)
HT_VARIANT_CAST(PackedByteArray, PACKED_BYTE_ARRAY, as_bytes)
HT_VARIANT_CAST(PackedFloat32Array, PACKED_FLOAT32_ARRAY, as_float32_array)
HT_VARIANT_CAST(PackedVector2Array, PACKED_VECTOR2_ARRAY, as_vector2_array)
#undef HT_VARIANT_CAST

template <>
struct VariantCast<Vector2> {
  static constexpr VariantType type = VariantType::VECTOR2;
  static Variant to(const Vector2& v) { return Variant(v); }
  static bool from(const Variant& v, Vector2& out) {
    if (!v.is(VariantType::VECTOR2)) return false;
    out = v.as_vector2();
    // `out` has already been written at this point, even when a non-finite component makes the
    // result false.
    return out.is_finite();
  }
};

}  // namespace engine
