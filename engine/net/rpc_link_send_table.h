#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/text_hash.h"

namespace engine {

// The texts (node paths, method names) one link has numbered on its way out.
// A text gets its number the first time it is sent and keeps it for as long as
// the link lives; a number is never given to another text, also when one is
// forgotten. The receiver learns a number from the definition that travels on
// the reliable channel; the unreliable channels may use a number only once
// that definition went out in an earlier flush (the channels are not ordered
// with each other).
class RpcLinkSendTable {
 public:
  // Limits both ends keep, so a table cannot grow without bound.
  static constexpr uint32_t MAX_TEXTS = 16384;
  static constexpr size_t MAX_TEXT = 255;
  static constexpr size_t MAX_BYTES = 512 * 1024;

  struct Found {
    uint32_t number = 0;
    bool sent = false;  // its definition went out in an earlier flush
  };
  std::optional<Found> find(std::string_view text) const;
  // Numbers a new text; nothing once the table is full or the text too long.
  std::optional<uint32_t> define(std::string_view text);
  // The definitions of these numbers were not sent: their texts get new
  // numbers when next used (the old ones stay unused).
  void forget(const std::vector<uint32_t>& numbers);
  // Everything defined so far has gone out on the reliable channel.
  void flushed() { ++flushes_; }
  size_t size() const { return texts_.size(); }

 private:
  struct Entry {
    uint32_t number;
    uint64_t flush;  // the flush it was defined in
  };
  std::unordered_map<std::string, Entry, TextHash, std::equal_to<>> texts_;
  std::vector<const std::string*> by_number_;  // null once forgotten
  size_t bytes_ = 0;
  uint64_t flushes_ = 0;
};

}  // namespace engine
