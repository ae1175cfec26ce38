/*
 * Converts Variants to and from a compact binary form: a tag byte, then a payload whose layout
 * depends on the tag. encode() appends to a buffer and calls itself for the contents of
 * containers; read_value() mirrors it case by case, so a change to one side needs the same change
 * in the other. Reading advances p_ towards end_ and checks the remaining length before each
 * access. Counts, depth and text lengths are checked against limits, and the first error ends the
 * read.
 */
#include "engine/net/variant_codec.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace engine {

// Reals are copied to and from the wire in their memory layout, which is what ties the format to
// the byte order. Varints are built by shifting and do not depend on it.
static_assert(std::endian::native == std::endian::little, "the wire is little-endian; add byte swaps here");

namespace {

// These values are the type bytes on the wire, counted from 0. Inserting or reordering entries
// renumbers those that follow and breaks exchange with peers that use the old numbers. A bool has
// two tags and no payload.
enum Tag : uint8_t {
  TAG_NIL,
  TAG_FALSE,
  TAG_TRUE,
  TAG_INT,
  TAG_FLOAT,
  TAG_STRING,
  TAG_VECTOR2,
  TAG_VECTOR2I,
  TAG_VECTOR3I,
  TAG_VECTOR4I,
  TAG_RECT2,
  TAG_COLOR,
  TAG_NODE_PATH,
  TAG_OBJECT_ID,
  TAG_ARRAY,
  TAG_DICTIONARY,
  TAG_BYTES,
  TAG_FLOAT32_ARRAY,
  TAG_VECTOR2_ARRAY,
  TAG_COUNT
};

// Maps signed to unsigned so that small negatives stay short as varints: 0, -1, 1, -2 become 0, 1,
// 2, 3. The right shift yields all ones for a negative number, which flips the other bits.
uint64_t zigzag(int64_t v) { return (static_cast<uint64_t>(v) << 1) ^ static_cast<uint64_t>(v >> 63); }
// The low bit holds the sign: 3 gives 1 ^ -1, which is -2.
int64_t unzigzag(uint64_t v) { return static_cast<int64_t>(v >> 1) ^ -static_cast<int64_t>(v & 1); }

void put_raw(const void* data, size_t n, std::vector<uint8_t>& out) {
  const auto* p = static_cast<const uint8_t*>(data);
  out.insert(out.end(), p, p + n);
}
void put_vector2(Vector2 v, std::vector<uint8_t>& out) {
  float f[2] = {v.x, v.y};
  put_raw(f, 8, out);
}
void put_int(int64_t v, std::vector<uint8_t>& out) { VariantCodec::put_varint(zigzag(v), out); }

}  // namespace

// A value without a case of its own ends up at the "?" below.
const char* codec_error_text(CodecError e) {
  switch (e) {
    case CodecError::OK:
      return "ok";
    case CodecError::TRUNCATED:
      return "truncated";
    case CodecError::TRAILING_BYTES:
      return "trailing bytes";
    case CodecError::UNKNOWN_TYPE:
      return "unknown type";
    case CodecError::NON_FINITE:
      return "non-finite real";
    case CodecError::TOO_DEEP:
      return "nested too deep";
    case CodecError::TEXT_TOO_LONG:
      return "text too long";
    case CodecError::TOO_MANY_ITEMS:
      return "too many items";
    case CodecError::MESSAGE_TOO_LARGE:
      return "message too large";
    case CodecError::BAD_VARINT:
      return "integer encoded wrongly or out of range";
    case CodecError::DUPLICATE_KEY:
      return "duplicate dictionary key";
  }
  return "?";
}

// Writes seven bits per byte, lowest group first, with the high bit set on all but the last byte.
// 300 becomes 0xAC 0x02; zero still takes one byte.
void VariantCodec::put_varint(uint64_t v, std::vector<uint8_t>& out) {
  while (v >= 0x80) {
    out.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<uint8_t>(v));
}

// The length prefix counts bytes, not characters.
void VariantCodec::put_text(std::string_view text, std::vector<uint8_t>& out) {
  put_varint(text.size(), out);
  put_raw(text.data(), text.size(), out);
}

// Appends to `out` without clearing it, so several values can follow one another in one buffer.
void VariantCodec::encode(const Variant& v, std::vector<uint8_t>& out) {
  switch (v.get_type()) {
    case VariantType::NIL:
      out.push_back(TAG_NIL);
      break;
    case VariantType::BOOL:
      out.push_back(v.as_bool() ? TAG_TRUE : TAG_FALSE);
      break;
    case VariantType::INT:
      out.push_back(TAG_INT);
      put_int(v.as_int(), out);
      break;
    case VariantType::FLOAT: {
      out.push_back(TAG_FLOAT);
      // A single real keeps its full eight bytes, while vectors, rects and colours use four-byte
      // floats.
      double d = v.as_float();
      put_raw(&d, 8, out);
      break;
    }
    case VariantType::STRING:
      out.push_back(TAG_STRING);
      put_text(v.string_ref(), out);
      break;
    case VariantType::VECTOR2:
      out.push_back(TAG_VECTOR2);
      put_vector2(v.as_vector2(), out);
      break;
    case VariantType::VECTOR2I: {
      Vector2i i = v.as_vector2i();
      out.push_back(TAG_VECTOR2I);
      put_int(i.x, out);
      put_int(i.y, out);
      break;
    }
    case VariantType::VECTOR3I: {
      Vector3i i = v.as_vector3i();
      out.push_back(TAG_VECTOR3I);
      put_int(i.x, out);
      put_int(i.y, out);
      put_int(i.z, out);
      break;
    }
    case VariantType::VECTOR4I: {
      Vector4i i = v.as_vector4i();
      out.push_back(TAG_VECTOR4I);
      put_int(i.x, out);
      put_int(i.y, out);
      put_int(i.z, out);
      put_int(i.w, out);
      break;
    }
    case VariantType::RECT2: {
      Rect2 r = v.as_rect2();
      out.push_back(TAG_RECT2);
      put_vector2(r.position, out);
      put_vector2(r.size, out);
      break;
    }
    case VariantType::COLOR: {
      Color c = v.as_color();
      out.push_back(TAG_COLOR);
      float f[4] = {c.r, c.g, c.b, c.a};
      put_raw(f, 16, out);
      break;
    }
    case VariantType::NODE_PATH:
      out.push_back(TAG_NODE_PATH);
      put_text(v.as_node_path().text(), out);
      break;
    case VariantType::OBJECT_ID:
      out.push_back(TAG_OBJECT_ID);
      // Ids are unsigned, so they are written without the zigzag step.
      put_varint(v.as_object_id().value, out);
      break;
    case VariantType::ARRAY: {
      const Array& a = *v.array_ptr();
      out.push_back(TAG_ARRAY);
      put_varint(a.size(), out);
      // Each item carries its own tag, so an array may mix types. An item takes at least one byte,
      // which the reader relies on when it checks the count.
      for (const Variant& item : a) encode(item, out);
      break;
    }
    case VariantType::DICTIONARY: {
      const Dictionary& d = *v.dictionary_ptr();
      out.push_back(TAG_DICTIONARY);
      put_varint(d.size(), out);
      // Key and value alternate without a separator; the count is of pairs.
      for (const auto& [key, value] : d) {
        encode(key, out);
        encode(value, out);
      }
      break;
    }
    case VariantType::PACKED_BYTE_ARRAY: {
      const PackedByteArray& b = *v.bytes_ptr();
      out.push_back(TAG_BYTES);
      put_varint(b.size(), out);
      put_raw(b.data(), b.size(), out);
      break;
    }
    case VariantType::PACKED_FLOAT32_ARRAY: {
      const PackedFloat32Array& f = *v.float32_array_ptr();
      out.push_back(TAG_FLOAT32_ARRAY);
      // The count is of elements, not bytes: three floats are written as 3 followed by 12 bytes,
      // with no tag for each.
      put_varint(f.size(), out);
      put_raw(f.data(), f.size() * 4, out);
      break;
    }
    case VariantType::PACKED_VECTOR2_ARRAY: {
      const PackedVector2Array& a = *v.vector2_array_ptr();
      out.push_back(TAG_VECTOR2_ARRAY);
      put_varint(a.size(), out);
      for (Vector2 p : a) put_vector2(p, out);
      break;
    }
    case VariantType::TYPE_COUNT:
      // Even this type writes a tag, so whatever follows stays readable.
      out.push_back(TAG_NIL);
      break;
  }
}

// The input must hold exactly one value. With TRAILING_BYTES, `out` has already been set.
CodecError VariantCodec::decode(std::span<const uint8_t> input, Variant& out) {
  if (input.size() > MAX_MESSAGE) return CodecError::MESSAGE_TOO_LARGE;
  VariantReader reader(input);
  CodecError e = reader.read(out);
  if (e != CodecError::OK) return e;
  return reader.at_end() ? CodecError::OK : CodecError::TRAILING_BYTES;
}

CodecError VariantReader::read_u8(uint8_t& out) {
  if (p_ == end_) return CodecError::TRUNCATED;
  out = *p_++;
  return CodecError::OK;
}

// Reverses put_varint: 0xAC 0x02 gives 44 + (2 << 7) = 300. `out` is written only on success,
// though the read position has moved by then.
CodecError VariantReader::read_varint(uint64_t& out) {
  uint64_t v = 0;
  for (int shift = 0; shift < 64; shift += 7) {
    if (p_ == end_) return CodecError::TRUNCATED;
    uint8_t b = *p_++;
    // The tenth byte may only carry the top bit.
    if (shift == 63 && b > 1) return CodecError::BAD_VARINT;
    v |= static_cast<uint64_t>(b & 0x7f) << shift;
    if (!(b & 0x80)) {
      out = v;
      return CodecError::OK;
    }
  }
  return CodecError::BAD_VARINT;
}

// The limit is checked first, so that n is bounded before it is multiplied. For 100 elements of 8
// bytes, at least 800 bytes must remain.
CodecError VariantReader::read_count(size_t limit, size_t min_bytes_each, size_t& out) {
  uint64_t n = 0;
  if (CodecError e = read_varint(n); e != CodecError::OK) return e;
  if (n > limit) return CodecError::TOO_MANY_ITEMS;
  // Each element takes at least this many bytes: a count the rest of the
  // input cannot hold is a truncation, found before anything is allocated.
  if (n * min_bytes_each > remaining()) return CodecError::TRUNCATED;
  out = static_cast<size_t>(n);
  return CodecError::OK;
}

CodecError VariantReader::read_text(std::string& out) {
  uint64_t n = 0;
  if (CodecError e = read_varint(n); e != CodecError::OK) return e;
  // Both checks come before the copy, so a huge claimed length neither allocates memory nor reads
  // past the end.
  if (n > VariantCodec::MAX_TEXT) return CodecError::TEXT_TOO_LONG;
  if (n > remaining()) return CodecError::TRUNCATED;
  out.assign(reinterpret_cast<const char*>(p_), static_cast<size_t>(n));
  p_ += n;
  return CodecError::OK;
}

CodecError VariantReader::read_f32(float& out) {
  if (remaining() < 4) return CodecError::TRUNCATED;
  // The position in the message need not be aligned for a float, hence memcpy instead of a cast.
  std::memcpy(&out, p_, 4);
  p_ += 4;
  // NaN and infinities are refused here, which covers vectors, rects, colours and the packed real
  // arrays, as they all read through this method.
  return std::isfinite(out) ? CodecError::OK : CodecError::NON_FINITE;
}

CodecError VariantReader::read_vector2(Vector2& out) {
  if (CodecError e = read_f32(out.x); e != CodecError::OK) return e;
  return read_f32(out.y);
}

namespace {

CodecError read_int32(VariantReader& r, int32_t& out) {
  uint64_t raw = 0;
  if (CodecError e = r.read_varint(raw); e != CodecError::OK) return e;
  int64_t v = unzigzag(raw);
  // The check is made in 64 bits, so 2147483648 is refused instead of wrapping to a negative
  // number.
  if (v < INT32_MIN || v > INT32_MAX) return CodecError::BAD_VARINT;
  out = static_cast<int32_t>(v);
  return CodecError::OK;
}

}  // namespace

// Each container reads its contents at depth + 1, so the depth limit also bounds the recursion on
// the stack. Values inside containers count towards values_ too. The cases build their result in a
// local and assign `out` last, so a failed read leaves it unchanged.
CodecError VariantReader::read_value(Variant& out, int depth) {
  if (depth > VariantCodec::MAX_DEPTH) return CodecError::TOO_DEEP;
  if (++values_ > VariantCodec::MAX_VALUES) return CodecError::TOO_MANY_ITEMS;
  uint8_t tag = 0;
  if (CodecError e = read_u8(tag); e != CodecError::OK) return e;
  CodecError e = CodecError::OK;
  switch (tag) {
    case TAG_NIL:
      out = Variant();
      return e;
    case TAG_FALSE:
      out = false;
      return e;
    case TAG_TRUE:
      out = true;
      return e;
    case TAG_INT: {
      uint64_t raw = 0;
      // Every 64-bit pattern maps to a valid integer, so no range check follows.
      if ((e = read_varint(raw)) == CodecError::OK) out = unzigzag(raw);
      return e;
    }
    case TAG_FLOAT: {
      if (remaining() < 8) return CodecError::TRUNCATED;
      double d;
      std::memcpy(&d, p_, 8);
      p_ += 8;
      // Doubles do not pass through read_f32(), so they need their own check.
      if (!std::isfinite(d)) return CodecError::NON_FINITE;
      out = d;
      return e;
    }
    case TAG_STRING: {
      std::string s;
      if ((e = read_text(s)) == CodecError::OK) out = std::move(s);
      return e;
    }
    case TAG_VECTOR2: {
      Vector2 v;
      if ((e = read_vector2(v)) == CodecError::OK) out = v;
      return e;
    }
    case TAG_VECTOR2I: {
      Vector2i v;
      if ((e = read_int32(*this, v.x)) != CodecError::OK || (e = read_int32(*this, v.y)) != CodecError::OK)
        return e;
      out = v;
      return e;
    }
    case TAG_VECTOR3I: {
      Vector3i v;
      if ((e = read_int32(*this, v.x)) != CodecError::OK || (e = read_int32(*this, v.y)) != CodecError::OK ||
          (e = read_int32(*this, v.z)) != CodecError::OK)
        return e;
      out = v;
      return e;
    }
    case TAG_VECTOR4I: {
      Vector4i v;
      if ((e = read_int32(*this, v.x)) != CodecError::OK || (e = read_int32(*this, v.y)) != CodecError::OK ||
          (e = read_int32(*this, v.z)) != CodecError::OK || (e = read_int32(*this, v.w)) != CodecError::OK)
        return e;
      out = v;
      return e;
    }
    case TAG_RECT2: {
      Rect2 r;
      if ((e = read_vector2(r.position)) != CodecError::OK || (e = read_vector2(r.size)) != CodecError::OK)
        return e;
      out = r;
      return e;
    }
    case TAG_COLOR: {
      Color c;
      if ((e = read_f32(c.r)) != CodecError::OK || (e = read_f32(c.g)) != CodecError::OK ||
          (e = read_f32(c.b)) != CodecError::OK || (e = read_f32(c.a)) != CodecError::OK)
        return e;
      out = c;
      return e;
    }
    case TAG_NODE_PATH: {
      std::string s;
      if ((e = read_text(s)) == CodecError::OK) out = NodePath(s);
      return e;
    }
    case TAG_OBJECT_ID: {
      uint64_t id = 0;
      if ((e = read_varint(id)) == CodecError::OK) out = ObjectID(id);
      return e;
    }
    case TAG_ARRAY: {
      size_t n = 0;
      if ((e = read_count(VariantCodec::MAX_ITEMS, 1, n)) != CodecError::OK) return e;
      // Allocated in full only now that the count is known to fit both the limit and the remaining
      // input.
      Array a(n);
      for (size_t i = 0; i < n; ++i)
        if ((e = read_value(a[i], depth + 1)) != CodecError::OK) return e;
      out = std::move(a);
      return e;
    }
    case TAG_DICTIONARY: {
      size_t n = 0;
      // A pair takes at least two bytes: one tag for the key and one for the value.
      if ((e = read_count(VariantCodec::MAX_DICTIONARY, 2, n)) != CodecError::OK) return e;
      Dictionary d;
      for (size_t i = 0; i < n; ++i) {
        Variant key, value;
        if ((e = read_value(key, depth + 1)) != CodecError::OK ||
            (e = read_value(value, depth + 1)) != CodecError::OK)
          return e;
        // Checked before set(), so that a repeated key is an error and neither entry silently
        // wins.
        if (d.has(key)) return CodecError::DUPLICATE_KEY;
        d.set(key, std::move(value));
      }
      out = std::move(d);
      return e;
    }
    case TAG_BYTES: {
      size_t n = 0;
      if ((e = read_count(VariantCodec::MAX_BYTES, 1, n)) != CodecError::OK) return e;
      // read_count() made sure that n bytes remain, so the range ends within the input.
      out = PackedByteArray(p_, p_ + n);
      p_ += n;
      return e;
    }
    case TAG_FLOAT32_ARRAY: {
      size_t n = 0;
      if ((e = read_count(VariantCodec::MAX_ITEMS, 4, n)) != CodecError::OK) return e;
      PackedFloat32Array f(n);
      // Read one by one so that each element gets the finite check. Packed elements do not count
      // towards values_.
      for (size_t i = 0; i < n; ++i)
        if ((e = read_f32(f[i])) != CodecError::OK) return e;
      out = std::move(f);
      return e;
    }
    case TAG_VECTOR2_ARRAY: {
      size_t n = 0;
      // Two floats make eight bytes per element.
      if ((e = read_count(VariantCodec::MAX_ITEMS, 8, n)) != CodecError::OK) return e;
      PackedVector2Array a(n);
      for (size_t i = 0; i < n; ++i)
        if ((e = read_vector2(a[i])) != CodecError::OK) return e;
      out = std::move(a);
      return e;
    }
    default:
      // The payload length of an unknown tag cannot be told, so it cannot be skipped and reading
      // has to stop.
      return CodecError::UNKNOWN_TYPE;
  }
}

}  // namespace engine
