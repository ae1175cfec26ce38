#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/net/variant_codec.h"

namespace engine {

// One decoded call of a message; path and method are numbers in the reader's
// text table, so each distinct text is resolved once per message.
struct RpcCall {
  uint32_t path = 0;
  uint32_t method = 0;
  std::vector<Variant> args;
};

// Reads the calls of a message written by RpcBatchWriter, one at a time. The
// first malformed byte ends the message: what follows cannot be trusted.
class RpcBatchReader {
 public:
  static constexpr int MAX_ARGS = 16;

  explicit RpcBatchReader(std::span<const uint8_t> message);
  // The next call, or false at the end or on an error (see error()).
  bool next(RpcCall& call);
  CodecError error() const { return error_; }
  const std::string& text(uint32_t index) const { return table_[index]; }
  size_t text_count() const { return table_.size(); }

 private:
  CodecError read_ref(uint32_t& out);
  VariantReader reader_;
  std::vector<std::string> table_;
  CodecError error_ = CodecError::OK;
};

}  // namespace engine
