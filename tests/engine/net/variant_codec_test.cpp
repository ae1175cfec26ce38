/*
 * Checks that Variant values survive encoding and decoding unchanged, and that broken bytes are
 * refused with one exact CodecError. The helpers build inputs: real values go through encode()
 * first, while malformed ones are written byte by byte or made by damaging encoder output.
 * Hand-written inputs begin with a type tag, so a change of tag numbers or of the varint layout
 * breaks these tests even if the round trip still works. The tests share no state and can run in
 * any order.
 */
#include "engine/net/variant_codec.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace engine {
namespace {

std::vector<uint8_t> encode(const Variant& v) {
  std::vector<uint8_t> out;
  VariantCodec::encode(v, out);
  return out;
}

// The depth counts the innermost integer too: nested(1) is the bare 1 and nested(3) is [[1]].
// MAX_DEPTH must therefore still decode, and MAX_DEPTH + 1 is the first depth refused.
Variant nested(int depth) {
  Variant v = int64_t(1);
  for (int i = 1; i < depth; ++i) v = Array{v};
  return v;
}

TEST(VariantCodecTest, EveryTypeRoundTrips) {
  Dictionary record{{"id", int64_t(7)}, {"pos", Vector2(1.5f, -2.25f)}, {Variant(int64_t(3)), "three"}};
  const std::vector<Variant> values = {
      Variant(),
      true,
      false,
      int64_t(0),
      int64_t(-1),
      std::numeric_limits<int64_t>::max(),
      std::numeric_limits<int64_t>::min(),
      int64_t(0x1234567890abcdefLL) * 3,  // seeds travel exactly
      0.1,
      -1e300,
      std::string(""),
      std::string("Olá, mundo ☃"),
      Vector2(0.1f, -3e38f),
      Vector2i(-2147483647 - 1, 2147483647),
      Vector3i(1, -2, 3),
      Vector4i(4, 5, -6, 7),
      Rect2(1, 2, 3, 4),
      Color(0.1f, 0.2f, 0.3f, 0.4f),
      NodePath("/root/main_menu/Main/World"),
      ObjectID(0xffffffffffffffffULL),
      Array{int64_t(1), "two", Array{3.0}, Variant()},
      record,
      PackedByteArray{0, 1, 255},
      PackedFloat32Array{1.0f, -0.5f},
      PackedVector2Array{Vector2(1, 2), Vector2(3, 4)},
      nested(VariantCodec::MAX_DEPTH),
  };
  for (const Variant& v : values) {
    SCOPED_TRACE(v.to_string());
    Variant back;
    ASSERT_EQ(VariantCodec::decode(encode(v), back), CodecError::OK);
    EXPECT_EQ(back, v);
    // Compared on its own, so the test does not depend on how strictly == treats values of
    // different types.
    EXPECT_EQ(back.get_type(), v.get_type());
  }
  // Dictionaries keep their order.
  Variant back;
  ASSERT_EQ(VariantCodec::decode(encode(record), back), CodecError::OK);
  EXPECT_EQ(back.dictionary_ptr()->keys(), record.keys());
}

// Sizes include the one-byte type tag. The integer 5 adds one varint byte, a bool adds nothing, a
// Vector2 adds 2 * 4 bytes, and "abc" adds a length byte and three letters.
TEST(VariantCodecTest, SmallValuesAreCompact) {
  EXPECT_EQ(encode(int64_t(5)).size(), 2u);
  EXPECT_EQ(encode(true).size(), 1u);
  EXPECT_EQ(encode(Vector2(1, 2)).size(), 9u);  // 32-bit floats
  EXPECT_EQ(encode(std::string("abc")).size(), 5u);
}

// Only the last float is bad and those before it are 1.0, so a decoder that checks just the first
// component would fail these cases. with_float(6, 2, NaN) gives nine bytes: the tag, 1.0 and NaN.
std::vector<uint8_t> with_float(uint8_t tag, size_t floats, float bad) {
  std::vector<uint8_t> out{tag};
  for (size_t i = 0; i < floats; ++i) {
    float f = i == floats - 1 ? bad : 1.0f;
    uint8_t b[4];
    std::memcpy(b, &f, 4);
    out.insert(out.end(), b, b + 4);
  }
  return out;
}

TEST(VariantCodecTest, MalformedInputIsRejected) {
  const double nan = std::nan("");
  std::vector<uint8_t> nan_double{4};
  nan_double.resize(9);
  std::memcpy(&nan_double[1], &nan, 8);
  std::vector<uint8_t> inf_double = nan_double;
  const double inf = std::numeric_limits<double>::infinity();
  std::memcpy(&inf_double[1], &inf, 8);

  // The text is really present in full, so its length is the only thing wrong and the answer
  // cannot be TRUNCATED.
  std::vector<uint8_t> long_text{5};
  VariantCodec::put_varint(VariantCodec::MAX_TEXT + 1, long_text);
  long_text.resize(long_text.size() + VariantCodec::MAX_TEXT + 1, 'a');

  // No items follow the count, yet TOO_MANY_ITEMS is expected: the limit has to be checked before
  // the count is compared with the bytes left.
  std::vector<uint8_t> huge_array{14};
  VariantCodec::put_varint(VariantCodec::MAX_ITEMS + 1, huge_array);
  std::vector<uint8_t> lying_array{14};  // claims more items than bytes left
  VariantCodec::put_varint(1000, lying_array);
  lying_array.push_back(0);

  std::vector<uint8_t> duplicate{15, 2, 3, 2, 0, 3, 2, 0};  // {1: nil, 1: nil}
  std::vector<uint8_t> too_deep = encode(nested(VariantCodec::MAX_DEPTH + 1));
  std::vector<uint8_t> trailing = encode(int64_t(1));
  trailing.push_back(0);
  std::vector<uint8_t> truncated = encode(std::string("hello"));
  truncated.pop_back();
  std::vector<uint8_t> vector_in_array{14, 1};
  auto bad_vec = with_float(6, 2, std::numeric_limits<float>::quiet_NaN());
  vector_in_array.insert(vector_in_array.end(), bad_vec.begin(), bad_vec.end());

  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    CodecError error;
  };
  // Two varint cases sit right at a bound. A 64-bit value needs at most ten groups of seven bits,
  // and the endless one has eleven bytes. The vector2i component reads as 0x10 << 28 = 2^32, which
  // in zigzag form is 2^31, one more than a 32-bit integer holds.
  const std::vector<Case> cases = {
      {"empty input", {}, CodecError::TRUNCATED},
      {"unknown tag", {200}, CodecError::UNKNOWN_TYPE},
      {"NaN real", nan_double, CodecError::NON_FINITE},
      {"infinite real", inf_double, CodecError::NON_FINITE},
      {"NaN in a vector", with_float(6, 2, std::nanf("")), CodecError::NON_FINITE},
      {"infinity in a colour", with_float(11, 4, INFINITY), CodecError::NON_FINITE},
      {"NaN in a rect", with_float(10, 4, std::nanf("")), CodecError::NON_FINITE},
      {"NaN inside an array", vector_in_array, CodecError::NON_FINITE},
      {"real cut short", {4, 0, 0, 0}, CodecError::TRUNCATED},
      {"text too long", long_text, CodecError::TEXT_TOO_LONG},
      {"text cut short", truncated, CodecError::TRUNCATED},
      {"too many items", huge_array, CodecError::TOO_MANY_ITEMS},
      {"count beyond the input", lying_array, CodecError::TRUNCATED},
      {"nesting over the limit", too_deep, CodecError::TOO_DEEP},
      {"trailing bytes", trailing, CodecError::TRAILING_BYTES},
      {"endless varint",
       {3, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x01},
       CodecError::BAD_VARINT},
      {"varint cut short", {3, 0x80}, CodecError::TRUNCATED},
      {"vector2i component over 32 bits", {7, 0x80, 0x80, 0x80, 0x80, 0x10, 0}, CodecError::BAD_VARINT},
      {"duplicate dictionary key", duplicate, CodecError::DUPLICATE_KEY},
      {"message too large", std::vector<uint8_t>(VariantCodec::MAX_MESSAGE + 1, 0),
       CodecError::MESSAGE_TOO_LARGE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Variant out = "untouched";
    // The message decodes a second time to name the error received; it is evaluated only when the
    // check fails.
    EXPECT_EQ(VariantCodec::decode(c.bytes, out), c.error)
        << codec_error_text(VariantCodec::decode(c.bytes, out));
    EXPECT_NE(std::string(codec_error_text(c.error)), "?");
  }
}

// The outer array promises five items, so no shorter prefix can pass for a complete value. The
// cuts also fall inside a two-byte varint (300), a text, floats, a nested dictionary and the final
// double.
TEST(VariantCodecTest, EveryPrefixOfAValidValueIsTruncated) {
  Variant v = Array{int64_t(300), "text", Vector2(1, 2), Dictionary{{"k", PackedByteArray{1, 2, 3}}}, 2.5};
  std::vector<uint8_t> bytes = encode(v);
  for (size_t n = 0; n < bytes.size(); ++n) {
    // A copy of exactly n bytes, so a read past it shows under the sanitizers.
    std::vector<uint8_t> prefix(bytes.begin(), bytes.begin() + n);
    Variant out;
    EXPECT_EQ(VariantCodec::decode(prefix, out), CodecError::TRUNCATED) << n;
  }
}

}  // namespace
}  // namespace engine
