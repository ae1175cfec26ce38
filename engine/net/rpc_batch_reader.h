#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/net/variant_codec.h"

namespace engine {

class RpcLinkReceiveTable;

// One decoded call of a message. Path and method are text ids: a number in
// the message's own table, a number in the link's table (LINK_TEXT + n), or a
// link number the receiver never learnt (UNKNOWN_TEXT + n); each distinct
// text is resolved once per message.
struct RpcCall {
  uint32_t path = 0;
  uint32_t method = 0;
  std::vector<Variant> args;
};

// Reads the calls of a message written by RpcBatchWriter, one at a time. The
// message's definitions go into the link's table first; when one is malformed
// the whole message is refused (table_error()). Otherwise the first malformed
// byte ends the message: what follows cannot be trusted. A call naming an
// unknown link number is handed out all the same (its arguments are intact)
// for the caller to refuse.
class RpcBatchReader {
 public:
  static constexpr int MAX_ARGS = 16;
  static constexpr uint32_t LINK_TEXT = 1u << 24;
  static constexpr uint32_t UNKNOWN_TEXT = 1u << 25;

  // Without a link table, definitions are checked and then ignored, and
  // every link number is unknown.
  explicit RpcBatchReader(std::span<const uint8_t> message, RpcLinkReceiveTable* link = nullptr);
  // The next call, or false at the end or on an error (see error()).
  bool next(RpcCall& call);
  CodecError error() const { return error_; }
  bool table_error() const { return table_error_; }
  bool known(uint32_t id) const { return id < UNKNOWN_TEXT; }
  // A known id's text.
  const std::string& text(uint32_t id) const;
  // The text, or "#n" for an unknown link number.
  std::string describe(uint32_t id) const;

 private:
  CodecError read_table();
  CodecError read_ref(uint32_t& out);
  VariantReader reader_;
  RpcLinkReceiveTable* link_;
  std::vector<std::string> table_;
  CodecError error_ = CodecError::OK;
  bool table_error_ = false;
};

}  // namespace engine
