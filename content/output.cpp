/*
 * Writes files below a root directory and remembers each path and kind for the manifest.
 * write_json goes through write_bytes, which records a file only if the stream shows no error, so
 * write_manifest belongs after all other writes.
 */
#include "content/output.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace content {

std::string Output::prepare(const std::string& rel) {
  // Creates missing parent folders, since opening a stream does not.
  std::filesystem::path p = std::filesystem::path(root_) / rel;
  std::filesystem::create_directories(p.parent_path());
  return p.string();
}

void Output::write_bytes(const std::string& rel, const std::string& bytes, const std::string& kind) {
  std::ofstream f(prepare(rel), std::ios::binary | std::ios::trunc);
  f.write(bytes.data(), std::streamsize(bytes.size()));
  if (!f) throw std::runtime_error("cannot write " + rel);
  record(rel, kind);
}

void Output::write_json(const std::string& rel, const Json& j, const std::string& kind) {
  write_bytes(rel, j.dump(1) + "\n", kind);
}

void Output::record(const std::string& rel, const std::string& kind) { files_.emplace_back(rel, kind); }

void Output::write_manifest() {
  // Sorting a copy makes the manifest independent of the order of writing.
  auto sorted = files_;
  std::sort(sorted.begin(), sorted.end());
  Json files = Json::array();
  for (auto& [path, kind] : sorted) files.push_back(Json{{"path", path}, {"kind", kind}});
  Json j{{"format", "hollowtown-content"}, {"version", 1}, {"files", files}};
  std::ofstream f(prepare("manifest.json"), std::ios::trunc);
  f << j.dump(1) << "\n";
}

}  // namespace content
