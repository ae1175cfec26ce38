/*
 * Finds children by name with linear probing over a power-of-two table. Each slot keeps the name's
 * hash beside the node, so growing and shifting never read names again. Erasing closes the gap
 * instead of leaving a marker, which lets a search stop at the first empty slot.
 */
#include "engine/core/child_name_index.h"

#include <functional>

#include "engine/core/node.h"

namespace engine {

namespace {
size_t hash_name(std::string_view name) { return std::hash<std::string_view>()(name); }
}  // namespace

Node* ChildNameIndex::find(std::string_view name) const {
  if (slots_.empty()) return nullptr;
  const size_t hash = hash_name(name);
  // The loop ends because insert() always leaves some slots empty.
  for (size_t i = home(hash);; i = (i + 1) & (slots_.size() - 1)) {
    const Slot& s = slots_[i];
    if (!s.node) return nullptr;
    if (s.hash == hash && s.node->get_name() == name) return s.node;
  }
}

void ChildNameIndex::insert(Node* child) {
  // With 32 slots, 24 children fit and the 25th doubles the table. An empty table also passes this
  // test and gets its first 32 slots.
  if ((count_ + 1) * 4 > slots_.size() * 3) grow();
  const size_t hash = hash_name(child->get_name());
  size_t i = home(hash);
  while (slots_[i].node) i = (i + 1) & (slots_.size() - 1);
  slots_[i] = {hash, child};
  ++count_;
}

void ChildNameIndex::erase(const Node* child) {
  if (slots_.empty()) return;
  const size_t mask = slots_.size() - 1;
  // The search starts from the child's current name, so a rename before this call would begin at
  // the wrong slot.
  size_t i = home(hash_name(child->get_name()));
  while (slots_[i].node != child) {
    if (!slots_[i].node) return;
    i = (i + 1) & mask;
  }
  // Backward shift: move up every later entry of the run that may fill the gap.
  for (size_t j = (i + 1) & mask; slots_[j].node; j = (j + 1) & mask) {
    // With 32 slots, a gap at 30 and an entry at 1, home 31 stays but home 30 moves into the gap.
    const size_t want = home(slots_[j].hash);
    // Entry j may move to i when its home is not in the cyclic range (i, j].
    const bool stays = i <= j ? (want > i && want <= j) : (want > i || want <= j);
    if (stays) continue;
    slots_[i] = slots_[j];
    i = j;
  }
  slots_[i] = {};
  --count_;
}

void ChildNameIndex::clear() {
  slots_.clear();
  slots_.shrink_to_fit();
  count_ = 0;
}

void ChildNameIndex::grow() {
  std::vector<Slot> old = std::move(slots_);
  slots_.assign(old.empty() ? 32 : old.size() * 2, Slot{});
  for (const Slot& s : old) {
    if (!s.node) continue;
    size_t i = home(s.hash);
    while (slots_[i].node) i = (i + 1) & (slots_.size() - 1);
    slots_[i] = s;
  }
}

}  // namespace engine
