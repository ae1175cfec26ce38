#pragma once

#include <string>

namespace engine {

// Content loaded by path. The path is part of the identity: items are known
// by their texture's path, so a handle keeps it.
class Resource {
 public:
  virtual ~Resource() = default;
  const std::string& get_path() const { return path_; }
  void set_path(std::string path) { path_ = std::move(path); }

 private:
  std::string path_;
};

}  // namespace engine
