/*
 * Holds a path as split names and as text rebuilt from them; both are set at construction, so
 * equality can compare the text alone.
 */
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A path of node names, absolute ("/root/Global") or relative ("../tilemaps/wall_layer").
class NodePath {
 public:
  NodePath() = default;
  NodePath(std::string_view text);
  // The pointer must not be null: string_view reads it to find the length.
  NodePath(const char* text) : NodePath(std::string_view(text)) {}
  NodePath(const std::string& text) : NodePath(std::string_view(text)) {}

  bool is_absolute() const { return absolute_; }
  bool is_empty() const { return names_.empty() && !absolute_; }
  const std::vector<std::string>& names() const { return names_; }
  size_t get_name_count() const { return names_.size(); }
  // Unchecked: i must be below get_name_count().
  const std::string& get_name(size_t i) const { return names_[i]; }
  const std::string& text() const { return text_; }
  bool operator==(const NodePath& o) const { return text_ == o.text_; }

 private:
  std::string text_;
  std::vector<std::string> names_;
  bool absolute_ = false;
};

}  // namespace engine
