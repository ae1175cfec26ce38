#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/node.h"

namespace engine {

// Nodes in tree order, sorted by the order keys the tree gives them (for a
// group's members and the per-frame callback lists). A node that joins waits
// beside the list until the next settle() merges it in; one that leaves
// leaves a hole until then. Joining and leaving cost a push or a binary
// search; settling costs the part of the list behind the first change, so
// nodes added at the end of the tree cost what they are.
class TreeOrderList {
 public:
  explicit TreeOrderList(bool with_classes = false) : with_classes_(with_classes) {}

  // The node's place among the joiners, for leave().
  int32_t join(Node* n) {
    ++count_;
    joining_.push_back(n);
    return int32_t(joining_.size() - 1);
  }
  // A joiner leaves by its place there, a settled node by its key (the one
  // it had when it was settled); `hint` is where it was settled, still its
  // place unless later merges moved it.
  void leave(Node* n, int32_t joining_slot, uint64_t key, size_t hint) {
    --count_;
    if (joining_slot >= 0) {
      joining_[size_t(joining_slot)] = nullptr;
      return;
    }
    if (hint < nodes_.size() && nodes_[hint] == n) {
      nodes_[hint] = nullptr;
      ++holes_;
      first_hole_ = std::min(first_hole_, hint);
      return;
    }
    for (size_t i = size_t(std::lower_bound(keys_.begin(), keys_.end(), key) - keys_.begin());
         i < keys_.size() && keys_[i] == key; ++i)
      if (nodes_[i] == n) {
        nodes_[i] = nullptr;
        ++holes_;
        first_hole_ = std::min(first_hole_, i);
        return;
      }
    // Never: a settled member keeps its key. Should it happen, the node
    // must still not stay behind to be walked after it is freed.
    for (size_t i = 0; i < nodes_.size(); ++i)
      if (nodes_[i] == n) {
        nodes_[i] = nullptr;
        ++holes_;
        first_hole_ = std::min(first_hole_, i);
        return;
      }
  }
  // Merges the joiners in and closes the holes; `settled(node, index)` for
  // each joiner that takes its place.
  template <class F>
  void settle(F&& settled) {
    if (joining_.empty() && holes_ == 0) return;
    std::vector<Node*>& in = incoming_;
    in.clear();
    for (Node* n : joining_)
      if (n) in.push_back(n);
    joining_.clear();
    if (in.empty() && holes_ == 0) return;
    // A subtree's nodes join in tree order as they enter: most often sorted.
    auto by_key = [](const Node* a, const Node* b) { return a->_order_key() < b->_order_key(); };
    if (!std::is_sorted(in.begin(), in.end(), by_key)) std::sort(in.begin(), in.end(), by_key);
    size_t start = holes_ ? first_hole_ : nodes_.size();
    if (!in.empty()) {
      const uint64_t first = in.front()->_order_key();
      start = std::min(start, size_t(std::lower_bound(keys_.begin(), keys_.end(), first) - keys_.begin()));
    }
    tail_nodes_.clear();
    tail_keys_.clear();
    tail_classes_.clear();
    size_t i = start, j = 0;
    while (i < nodes_.size() || j < in.size()) {
      if (i < nodes_.size() && !nodes_[i]) {
        ++i;
        continue;
      }
      const bool old = j == in.size() || (i < nodes_.size() && keys_[i] < in[j]->_order_key());
      if (old) {
        tail_nodes_.push_back(nodes_[i]);
        tail_keys_.push_back(keys_[i]);
        if (with_classes_) tail_classes_.push_back(classes_[i]);
        ++i;
      } else {
        settled(in[j], start + tail_nodes_.size());
        tail_nodes_.push_back(in[j]);
        tail_keys_.push_back(in[j]->_order_key());
        if (with_classes_) tail_classes_.push_back(&in[j]->get_class_info());
        ++j;
      }
    }
    nodes_.resize(start);
    keys_.resize(start);
    nodes_.insert(nodes_.end(), tail_nodes_.begin(), tail_nodes_.end());
    keys_.insert(keys_.end(), tail_keys_.begin(), tail_keys_.end());
    if (with_classes_) {
      classes_.resize(start);
      classes_.insert(classes_.end(), tail_classes_.begin(), tail_classes_.end());
    }
    holes_ = 0;
    first_hole_ = SIZE_MAX;
  }
  // For a list built in tree order from scratch: no joiners, no holes.
  size_t append(Node* n) {
    ++count_;
    nodes_.push_back(n);
    keys_.push_back(n->_order_key());
    if (with_classes_) classes_.push_back(&n->get_class_info());
    return nodes_.size() - 1;
  }
  // Empties the list; `dropped(node)` for each member.
  template <class F>
  void clear(F&& dropped) {
    for (Node* n : nodes_)
      if (n) dropped(n);
    for (Node* n : joining_)
      if (n) dropped(n);
    nodes_.clear();
    keys_.clear();
    classes_.clear();
    joining_.clear();
    holes_ = 0;
    first_hole_ = SIZE_MAX;
    count_ = 0;
  }
  // The tree gave the nodes between `after` and `before` new keys in the
  // same order: the entries there take them (a hole the key before it).
  void rekey(uint64_t after, uint64_t before) {
    size_t i = size_t(std::upper_bound(keys_.begin(), keys_.end(), after) - keys_.begin());
    const size_t end = size_t(std::lower_bound(keys_.begin(), keys_.end(), before) - keys_.begin());
    for (uint64_t last = after; i < end; ++i) keys_[i] = last = nodes_[i] ? nodes_[i]->_order_key() : last;
  }

  // Settled members and their classes (holes, as null, until settled).
  const std::vector<Node*>& nodes() const { return nodes_; }
  const std::vector<const ClassInfo*>& classes() const { return classes_; }
  size_t size() const { return count_; }

 private:
  std::vector<Node*> nodes_;
  std::vector<uint64_t> keys_;
  std::vector<const ClassInfo*> classes_;
  std::vector<Node*> joining_;
  size_t holes_ = 0;
  size_t first_hole_ = SIZE_MAX;
  size_t count_ = 0;
  bool with_classes_;
  std::vector<Node*> incoming_, tail_nodes_;
  std::vector<uint64_t> tail_keys_;
  std::vector<const ClassInfo*> tail_classes_;
};

}  // namespace engine
