#include "engine/net/rpc_batch_reader.h"

#include "engine/net/rpc_batch_writer.h"

namespace engine {

RpcBatchReader::RpcBatchReader(std::span<const uint8_t> message) : reader_(message) {
  uint8_t version = 0;
  if (message.size() > VariantCodec::MAX_MESSAGE)
    error_ = CodecError::MESSAGE_TOO_LARGE;
  else if ((error_ = reader_.read_u8(version)) == CodecError::OK && version != RpcBatchWriter::VERSION)
    error_ = CodecError::UNKNOWN_TYPE;
}

CodecError RpcBatchReader::read_ref(uint32_t& out) {
  uint64_t ref = 0;
  if (CodecError e = reader_.read_varint(ref); e != CodecError::OK) return e;
  if (ref & 1) {
    if (ref != 1) return CodecError::BAD_VARINT;
    std::string text;
    if (CodecError e = reader_.read_text(text); e != CodecError::OK) return e;
    if (table_.size() < RpcBatchWriter::MAX_TABLE) {
      table_.push_back(std::move(text));
      out = static_cast<uint32_t>(table_.size() - 1);
    } else {
      // A full table: the text is used once, from a scratch slot at the end.
      if (table_.size() == RpcBatchWriter::MAX_TABLE) table_.emplace_back();
      table_.back() = std::move(text);
      out = static_cast<uint32_t>(table_.size() - 1);
    }
    return CodecError::OK;
  }
  uint64_t index = ref >> 1;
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
  call.args.resize(argc);
  for (uint8_t i = 0; i < argc; ++i)
    if ((error_ = reader_.read(call.args[i])) != CodecError::OK) return false;
  return true;
}

}  // namespace engine
