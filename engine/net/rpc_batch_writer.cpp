#include "engine/net/rpc_batch_writer.h"

#include "engine/net/variant_codec.h"

namespace engine {

void RpcBatchWriter::put_ref(std::string_view text) {
  auto it = table_.find(text);
  if (it != table_.end()) {
    VariantCodec::put_varint(static_cast<uint64_t>(it->second) << 1, bytes_);
    return;
  }
  // Past the table's size, texts are simply repeated.
  if (table_.size() < MAX_TABLE) table_.emplace(std::string(text), static_cast<uint32_t>(table_.size()));
  VariantCodec::put_varint(1, bytes_);
  VariantCodec::put_text(text, bytes_);
}

void RpcBatchWriter::add_call(std::string_view path, std::string_view method, uint8_t argc,
                              std::span<const uint8_t> args) {
  put_ref(path);
  put_ref(method);
  bytes_.push_back(argc);
  bytes_.insert(bytes_.end(), args.begin(), args.end());
}

std::vector<uint8_t> RpcBatchWriter::take() {
  std::vector<uint8_t> out = std::move(bytes_);
  bytes_ = {VERSION};
  table_.clear();
  return out;
}

}  // namespace engine
