#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace content {

using Json = nlohmann::ordered_json;

// Where generated files go. Every file is written through here, so the
// manifest lists exactly what a run produced.
class Output {
 public:
  explicit Output(std::string root) : root_(std::move(root)) {}
  const std::string& root() const { return root_; }
  // Absolute path for a content-relative one, creating its folders.
  std::string prepare(const std::string& rel);
  void write_bytes(const std::string& rel, const std::string& bytes, const std::string& kind);
  void write_json(const std::string& rel, const Json& j, const std::string& kind);
  // Records a file written by other means (the PNG writer).
  void record(const std::string& rel, const std::string& kind);
  void write_manifest();

 private:
  std::string root_;
  std::vector<std::pair<std::string, std::string>> files_;
};

}  // namespace content
