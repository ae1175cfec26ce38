/*
 * Hands out link numbers in rising order and remembers in which flush each was defined, so that
 * find() can tell whether the definition has already gone out.
 */
#include "engine/net/rpc_link_send_table.h"

namespace engine {

std::optional<RpcLinkSendTable::Found> RpcLinkSendTable::find(std::string_view text) const {
  auto it = texts_.find(text);
  if (it == texts_.end()) return std::nullopt;
  // A text defined in flush 3 counts as sent once flushed() has raised the counter to 4.
  return Found{it->second.number, it->second.flush < flushes_};
}

std::optional<uint32_t> RpcLinkSendTable::define(std::string_view text) {
  if (by_number_.size() >= MAX_TEXTS || text.size() > MAX_TEXT || bytes_ + text.size() > MAX_BYTES)
    return std::nullopt;
  const auto number = static_cast<uint32_t>(by_number_.size());
  auto [it, added] = texts_.emplace(std::string(text), Entry{number, flushes_});
  if (!added) return it->second.number;
  by_number_.push_back(&it->first);
  bytes_ += text.size();
  return number;
}

void RpcLinkSendTable::forget(const std::vector<uint32_t>& numbers) {
  for (uint32_t n : numbers) {
    if (n >= by_number_.size() || !by_number_[n]) continue;
    texts_.erase(*by_number_[n]);
    // The slot stays, so the number is not handed out again.
    by_number_[n] = nullptr;
  }
}

}  // namespace engine
