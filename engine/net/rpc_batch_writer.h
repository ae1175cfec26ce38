#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/text_hash.h"

namespace engine {

class RpcLinkSendTable;

// The remote calls of one frame to one peer on one class, as one message.
// Message: a version byte; the link's table: a varint count of definitions,
// each a varint number and the text it stands for from now on; then calls.
// Call: node path, method name, argument count (u8), then the arguments in
// the Variant codec's form. A path or name is a varint reference:
//   even        number << 1 in the link's table (defined here or earlier);
//   1           new text that follows, taking the next number in this
//               message's own table;
//   3 mod 4     number << 2 in this message's own table.
// Texts the link has no number for (no link, a full table, an unreliable
// channel before the definition is sure to be there) use the message's own
// table, so such a message stands alone.
class RpcBatchWriter {
 public:
  static constexpr uint8_t VERSION = 2;
  static constexpr size_t MAX_TABLE = 4096;

  // Names path and method through `link` where it may. `definitions` is the
  // writer of the link's reliable channel, where new numbers are defined: this
  // writer itself for a reliable call; for another class the call spells a
  // new text out once and the number serves from the next flush on.
  void add_call(std::string_view path, std::string_view method, uint8_t argc, std::span<const uint8_t> args,
                RpcLinkSendTable* link = nullptr, RpcBatchWriter* definitions = nullptr);
  // A definition for the link's table, in this message.
  void add_definition(uint32_t number, std::string_view text);
  bool empty() const { return bytes_.empty() && defined_.empty(); }
  size_t size() const { return 2 + table_bytes_.size() + bytes_.size(); }
  // The finished message; the writer starts over. `defined` gets the numbers
  // this message defines.
  std::vector<uint8_t> take(std::vector<uint32_t>* defined = nullptr);

 private:
  void put_ref(std::string_view text, RpcLinkSendTable* link, RpcBatchWriter* definitions);
  void put_own_ref(std::string_view text);
  std::vector<uint8_t> bytes_;        // the calls
  std::vector<uint8_t> table_bytes_;  // the link definitions
  std::vector<uint32_t> defined_;
  std::unordered_map<std::string, uint32_t, TextHash, std::equal_to<>> table_;
};

}  // namespace engine
