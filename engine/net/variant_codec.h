#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/core/variant.h"

namespace engine {

// Why a decode failed. Every failure drops the whole message.
enum class CodecError : uint8_t {
  OK,
  TRUNCATED,          // input ends inside a value
  TRAILING_BYTES,     // input goes on after the value
  UNKNOWN_TYPE,       // a type tag no version writes
  NON_FINITE,         // NaN or infinity in a real, vector, rect or colour
  TOO_DEEP,           // containers nested deeper than MAX_DEPTH
  TEXT_TOO_LONG,      // text or node path over MAX_TEXT bytes
  TOO_MANY_ITEMS,     // a container or packed array over its limit
  MESSAGE_TOO_LARGE,  // input over MAX_MESSAGE bytes
  BAD_VARINT,         // an integer encoded in too many bytes
  DUPLICATE_KEY,      // a dictionary with the same key twice
};
const char* codec_error_text(CodecError e);

// The compact binary form of Variants. Each value is a type tag byte and its
// payload: integers as zigzag varints (every int64 exact), reals as float64,
// vectors, rects and colours as float32, texts, node paths, bytes and packed
// arrays with a varint length, containers with a varint count.
class VariantCodec {
 public:
  static constexpr int MAX_DEPTH = 8;
  static constexpr size_t MAX_TEXT = 65535;
  static constexpr size_t MAX_ITEMS = 65536;  // array items, packed array elements
  static constexpr size_t MAX_DICTIONARY = 512;
  static constexpr size_t MAX_BYTES = 1 << 20;
  static constexpr size_t MAX_VALUES = 65536;  // values in one message, all levels
  static constexpr size_t MAX_MESSAGE = 4 << 20;

  // Appends the value's form to `out`.
  static void encode(const Variant& value, std::vector<uint8_t>& out);
  static void put_varint(uint64_t v, std::vector<uint8_t>& out);
  static void put_text(std::string_view text, std::vector<uint8_t>& out);

  // Decodes exactly one value that fills the whole input.
  static CodecError decode(std::span<const uint8_t> input, Variant& out);
};

// Reads values one after another from a message without ever reading past
// it; the budget of MAX_VALUES counts across the whole message.
class VariantReader {
 public:
  explicit VariantReader(std::span<const uint8_t> input)
      : p_(input.data()), end_(input.data() + input.size()) {}
  CodecError read(Variant& out) { return read_value(out, 1); }
  CodecError read_varint(uint64_t& out);
  CodecError read_u8(uint8_t& out);
  CodecError read_text(std::string& out);
  bool at_end() const { return p_ == end_; }
  size_t remaining() const { return static_cast<size_t>(end_ - p_); }

 private:
  CodecError read_value(Variant& out, int depth);
  CodecError read_f32(float& out);
  CodecError read_vector2(Vector2& out);
  CodecError read_count(size_t limit, size_t min_bytes_each, size_t& out);
  const uint8_t* p_;
  const uint8_t* end_;
  size_t values_ = 0;
};

}  // namespace engine
