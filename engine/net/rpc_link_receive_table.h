#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/net/variant_codec.h"

namespace engine {

// The texts a peer has numbered on its link to us (see RpcLinkSendTable),
// within the same limits. Lives as long as the link.
class RpcLinkReceiveTable {
 public:
  // Learns one number. A number already known may only be repeated with the
  // same text; one past the limits is refused.
  CodecError define(uint64_t number, std::string text);
  // Undoes the definitions of one message that turned out malformed.
  void undefine(uint32_t number);
  bool known(uint64_t number) const { return number < known_.size() && known_[number]; }
  const std::string& text(uint32_t number) const { return texts_[number]; }

 private:
  std::vector<std::string> texts_;
  std::vector<uint8_t> known_;
  size_t bytes_ = 0;
};

}  // namespace engine
