/*
 * Keeps a link's texts indexed by their number, with known_ marking the filled slots and bytes_
 * holding the total text size that define() checks against the limit.
 */
#include "engine/net/rpc_link_receive_table.h"

#include "engine/net/rpc_link_send_table.h"

namespace engine {

CodecError RpcLinkReceiveTable::define(uint64_t number, std::string text) {
  if (number >= RpcLinkSendTable::MAX_TEXTS) return CodecError::TOO_MANY_ITEMS;
  if (known(number)) return texts_[number] == text ? CodecError::OK : CodecError::DUPLICATE_KEY;
  if (text.size() > RpcLinkSendTable::MAX_TEXT) return CodecError::TEXT_TOO_LONG;
  if (bytes_ + text.size() > RpcLinkSendTable::MAX_BYTES) return CodecError::MESSAGE_TOO_LARGE;
  // Numbers may leave gaps: 5 in an empty table makes six slots, five of them unknown.
  if (number >= texts_.size()) {
    texts_.resize(number + 1);
    known_.resize(number + 1, 0);
  }
  bytes_ += text.size();
  texts_[number] = std::move(text);
  known_[number] = 1;
  return CodecError::OK;
}

void RpcLinkReceiveTable::undefine(uint32_t number) {
  if (!known(number)) return;
  bytes_ -= texts_[number].size();
  texts_[number].clear();
  texts_[number].shrink_to_fit();
  known_[number] = 0;
}

}  // namespace engine
