#pragma once
// Stand-in for engine/io until it lands on main; the canvas only needs these names.
#include <string>
namespace engine {
class Resource {
 public:
  virtual ~Resource() = default;
  const std::string& get_path() const { return path_; }
  void set_path(std::string p) { path_ = std::move(p); }

 private:
  std::string path_;
};
}  // namespace engine
