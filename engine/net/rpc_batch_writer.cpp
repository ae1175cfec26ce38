/*
 * Collects calls in bytes_ and link definitions in table_bytes_ until take() joins them behind a
 * version byte and the definition count. Each text is written as a link number where the receiver
 * can know it, otherwise through the message's own table.
 */
#include "engine/net/rpc_batch_writer.h"

#include "engine/net/rpc_link_send_table.h"
#include "engine/net/variant_codec.h"

namespace engine {

// An own number is the table's size at insertion, which matches the order in which the reader
// appends new texts. Index 2 is written as 11.
void RpcBatchWriter::put_own_ref(std::string_view text) {
  auto it = table_.find(text);
  if (it != table_.end()) {
    VariantCodec::put_varint((static_cast<uint64_t>(it->second) << 2) | 3, bytes_);
    return;
  }
  // Past the table's size, texts are simply repeated.
  if (table_.size() < MAX_TABLE) table_.emplace(std::string(text), static_cast<uint32_t>(table_.size()));
  VariantCodec::put_varint(1, bytes_);
  VariantCodec::put_text(text, bytes_);
}

void RpcBatchWriter::put_ref(std::string_view text, RpcLinkSendTable* link, RpcBatchWriter* definitions) {
  if (link && definitions) {
    // A definition in this same message is read before its calls, so the number can be used at
    // once.
    const bool reliable = definitions == this;
    if (auto found = link->find(text)) {
      if (reliable || found->sent) {
        VariantCodec::put_varint(static_cast<uint64_t>(found->number) << 1, bytes_);
        return;
      }
    } else if (auto number = link->define(text)) {
      definitions->add_definition(*number, text);
      if (reliable) {
        VariantCodec::put_varint(static_cast<uint64_t>(*number) << 1, bytes_);
        return;
      }
    }
  }
  put_own_ref(text);
}

void RpcBatchWriter::add_definition(uint32_t number, std::string_view text) {
  VariantCodec::put_varint(number, table_bytes_);
  VariantCodec::put_text(text, table_bytes_);
  defined_.push_back(number);
}

void RpcBatchWriter::add_call(std::string_view path, std::string_view method, uint8_t argc,
                              std::span<const uint8_t> args, RpcLinkSendTable* link,
                              RpcBatchWriter* definitions) {
  put_ref(path, link, definitions);
  put_ref(method, link, definitions);
  bytes_.push_back(argc);
  bytes_.insert(bytes_.end(), args.begin(), args.end());
}

// Clearing table_ restarts the message's own numbering at 0, as the reader begins each message
// with an empty table.
std::vector<uint8_t> RpcBatchWriter::take(std::vector<uint32_t>* defined) {
  std::vector<uint8_t> out;
  out.reserve(size() + 8);
  out.push_back(VERSION);
  VariantCodec::put_varint(defined_.size(), out);
  out.insert(out.end(), table_bytes_.begin(), table_bytes_.end());
  out.insert(out.end(), bytes_.begin(), bytes_.end());
  if (defined) *defined = std::move(defined_);
  defined_.clear();
  bytes_.clear();
  table_bytes_.clear();
  table_.clear();
  return out;
}

}  // namespace engine
