#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

// The remote calls of one frame to one peer on one class, as one message.
// Message: a version byte, then calls. Call: node path, method name, argument
// count (u8), then the arguments in the Variant codec's form. A path or name
// is a varint reference: odd = new text that follows (it takes the next number
// in this message's table), even = number << 1 of a text seen earlier in the
// same message. Every message stands alone, so a lost unreliable one costs
// nothing later.
class RpcBatchWriter {
 public:
  static constexpr uint8_t VERSION = 1;
  static constexpr size_t MAX_TABLE = 4096;

  void add_call(std::string_view path, std::string_view method, uint8_t argc, std::span<const uint8_t> args);
  bool empty() const { return bytes_.size() <= 1; }
  size_t size() const { return bytes_.size(); }
  // The finished message; the writer starts over.
  std::vector<uint8_t> take();

 private:
  void put_ref(std::string_view text);
  std::vector<uint8_t> bytes_{VERSION};
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::unordered_map<std::string, uint32_t, TextHash, std::equal_to<>> table_;
};

}  // namespace engine
