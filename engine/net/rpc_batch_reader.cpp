/*
 * Decodes one received message into calls. The constructor checks size and version and consumes
 * the link definitions, which leaves the read position at the first call for next(). Paths and
 * methods come out as ids that point into the message's own table or the link's, and text()
 * resolves them. The first failure stays in error_, and from then on next() returns false without
 * reading.
 */
#include "engine/net/rpc_batch_reader.h"

#include "engine/net/rpc_batch_writer.h"
#include "engine/net/rpc_link_receive_table.h"
#include "engine/net/rpc_link_send_table.h"

namespace engine {

// Only a failure inside read_table() sets table_error_; a message that is too large or has another
// version sets error_ alone.
RpcBatchReader::RpcBatchReader(std::span<const uint8_t> message, RpcLinkReceiveTable* link)
    : reader_(message), link_(link) {
  uint8_t version = 0;
  if (message.size() > VariantCodec::MAX_MESSAGE)
    error_ = CodecError::MESSAGE_TOO_LARGE;
  else if ((error_ = reader_.read_u8(version)) == CodecError::OK && version != RpcBatchWriter::VERSION)
    error_ = CodecError::UNKNOWN_TYPE;
  else if (error_ == CodecError::OK && (error_ = read_table()) != CodecError::OK)
    table_error_ = true;
}

CodecError RpcBatchReader::read_table() {
  uint64_t count = 0;
  if (CodecError e = reader_.read_varint(count); e != CodecError::OK) return e;
  // A definition takes at least two bytes.
  if (count > RpcLinkSendTable::MAX_TEXTS) return CodecError::TOO_MANY_ITEMS;
  // Three definitions need at least six bytes: one for each number and one for each text length.
  if (count * 2 > reader_.remaining()) return CodecError::TRUNCATED;
  std::vector<uint32_t> added;
  CodecError e = CodecError::OK;
  for (uint64_t i = 0; i < count && e == CodecError::OK; ++i) {
    uint64_t number = 0;
    std::string text;
    if ((e = reader_.read_varint(number)) != CodecError::OK || (e = reader_.read_text(text)) != CodecError::OK)
      break;
    // Without a link the entries are still parsed, since the calls begin right after them.
    if (!link_) {
      if (number >= RpcLinkSendTable::MAX_TEXTS) e = CodecError::TOO_MANY_ITEMS;
      continue;
    }
    // Only numbers this message introduced may be rolled back; one repeated from an earlier
    // message has to stay known.
    const bool was_known = link_->known(number);
    if ((e = link_->define(number, std::move(text))) == CodecError::OK && !was_known)
      added.push_back(static_cast<uint32_t>(number));
  }
  // All or nothing: a table that is partly wrong teaches nothing.
  if (e != CodecError::OK)
    for (uint32_t n : added) link_->undefine(n);
  return e;
}

const std::string& RpcBatchReader::text(uint32_t id) const {
  return id >= LINK_TEXT ? link_->text(id - LINK_TEXT) : table_[id];
}

std::string RpcBatchReader::describe(uint32_t id) const {
  return known(id) ? text(id) : "#" + std::to_string(id - UNKNOWN_TEXT);
}

CodecError RpcBatchReader::read_ref(uint32_t& out) {
  uint64_t ref = 0;
  if (CodecError e = reader_.read_varint(ref); e != CodecError::OK) return e;
  // An even reference is a link number shifted by one, so 10 means number 5.
  if ((ref & 1) == 0) {
    const uint64_t number = ref >> 1;
    if (number >= RpcLinkSendTable::MAX_TEXTS) return CodecError::BAD_VARINT;
    const bool found = link_ && link_->known(number);
    out = static_cast<uint32_t>(number) + (found ? LINK_TEXT : UNKNOWN_TEXT);
    return CodecError::OK;
  }
  if (ref == 1) {
    std::string text;
    if (CodecError e = reader_.read_text(text); e != CodecError::OK) return e;
    if (table_.size() < RpcBatchWriter::MAX_TABLE) {
      table_.push_back(std::move(text));
    } else {
      // A full table: the text is used once, from a scratch slot at the end.
      if (table_.size() == RpcBatchWriter::MAX_TABLE) table_.emplace_back();
      table_.back() = std::move(text);
    }
    out = static_cast<uint32_t>(table_.size() - 1);
    return CodecError::OK;
  }
  // Own-table references end in binary 11: 7 is index 1, while 5 is refused.
  if ((ref & 3) != 3) return CodecError::BAD_VARINT;
  uint64_t index = ref >> 2;
  if (index >= table_.size() || index >= RpcBatchWriter::MAX_TABLE) return CodecError::BAD_VARINT;
  out = static_cast<uint32_t>(index);
  return CodecError::OK;
}

bool RpcBatchReader::next(RpcCall& call) {
  if (error_ != CodecError::OK || reader_.at_end()) return false;
  uint8_t argc = 0;
  if ((error_ = read_ref(call.path)) != CodecError::OK ||
      (error_ = read_ref(call.method)) != CodecError::OK ||
      (error_ = reader_.read_u8(argc)) != CodecError::OK)
    return false;
  if (argc > MAX_ARGS) {
    error_ = CodecError::TOO_MANY_ITEMS;
    return false;
  }
  // On a failure from here on, the call is left partly filled, so its contents count only when
  // next() returns true.
  call.args.resize(argc);
  for (uint8_t i = 0; i < argc; ++i)
    if ((error_ = reader_.read(call.args[i])) != CodecError::OK) return false;
  return true;
}

}  // namespace engine
