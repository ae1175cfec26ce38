/*
 * Finds the generated content folder, reads files from it as JSON or raw bytes, and unpacks the
 * tile data of map layers. Tests join a relative path to content_dir, pass it to read_json or
 * slurp, and hand a layer's data string from the parsed map to layer_gids. Failures come back as
 * values (a discarded JSON value, an empty string, an empty vector), so callers check before use.
 */
#pragma once

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace content_test {

inline std::filesystem::path content_dir() {
  // The build's own folder is the fallback: ctest does not always pass the
  // helper's environment through.
  const char* b = std::getenv("HT_BUILD_DIR");
  return std::filesystem::path(b && *b ? b : HT_DEFAULT_BUILD_DIR) / "content";
}

inline nlohmann::json read_json(const std::filesystem::path& p) {
  std::ifstream f(p);
  std::stringstream ss;
  ss << f.rdbuf();
  return nlohmann::json::parse(ss.str(), nullptr, false);
}

inline std::string slurp(const std::filesystem::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Decodes one Tiled layer's base64 + zlib data into GIDs.
inline std::vector<uint32_t> layer_gids(const std::string& b64, size_t cells) {
  std::string raw;
  // bits tells when a byte is ready: one character takes it from -8 to -2, the second to 4, so the
  // byte is val >> 4.
  int val = 0, bits = -8;
  for (char c : b64) {
    const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const char* p = std::strchr(t, c);
    if (!p || c == '\0') continue;
    val = (val << 6) + int(p - t);
    bits += 6;
    if (bits >= 0) {
      raw += char((val >> bits) & 0xFF);
      bits -= 8;
    }
  }
  std::string out(cells * 4, '\0');
  uLongf len = uLongf(out.size());
  if (uncompress(reinterpret_cast<Bytef*>(out.data()), &len, reinterpret_cast<const Bytef*>(raw.data()),
                 uLong(raw.size())) != Z_OK)
    return {};
  std::vector<uint32_t> g(cells);
  // GIDs are stored low byte first.
  for (size_t i = 0; i < cells; ++i)
    g[i] = uint32_t(uint8_t(out[i * 4])) | uint32_t(uint8_t(out[i * 4 + 1])) << 8 |
           uint32_t(uint8_t(out[i * 4 + 2])) << 16 | uint32_t(uint8_t(out[i * 4 + 3])) << 24;
  return g;
}

}  // namespace content_test
