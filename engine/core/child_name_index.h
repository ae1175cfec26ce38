#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace engine {

class Node;

// A node's children by name, for nodes with many children: an open-addressed
// table of the children themselves (keys are their names), so adding and
// removing a child allocates nothing. Names are unique among siblings.
class ChildNameIndex {
 public:
  Node* find(std::string_view name) const;
  // `child` must not be in the index, nor another child of its name.
  void insert(Node* child);
  // Call before the child's name changes.
  void erase(const Node* child);
  void clear();
  bool empty() const { return count_ == 0; }

 private:
  struct Slot {
    size_t hash = 0;
    Node* node = nullptr;
  };
  void grow();
  size_t home(size_t hash) const { return hash & (slots_.size() - 1); }
  std::vector<Slot> slots_;  // a power of two, at most three quarters full
  size_t count_ = 0;
};

}  // namespace engine
