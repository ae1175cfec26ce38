#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/variant.h"

namespace engine {

// A settings file of [sections] and key=value lines with typed values
// (bool, int, real, "text", Color(...), Vector2(...), Vector2i(...)). Order is
// kept. Reading tells a missing file from an unreadable one, so a caller
// never saves over a file it could not read.
class ConfigFile {
 public:
  enum class Status { OK, MISSING, UNREADABLE, PARSE_ERROR, WRITE_FAILED };

  Status load(const std::string& file);
  Status parse(std::string_view text);
  // Writes to a temporary file beside it, then renames over it.
  Status save(const std::string& file) const;
  std::string to_text() const;
  // The reason for the last failure ("line 3: ...").
  const std::string& get_error() const { return error_; }

  void set_value(const std::string& section, const std::string& key, Variant value);
  Variant get_value(const std::string& section, const std::string& key, const Variant& def = Variant()) const;
  bool has_section(const std::string& section) const;
  bool has_section_key(const std::string& section, const std::string& key) const;
  std::vector<std::string> get_sections() const;
  std::vector<std::string> get_section_keys(const std::string& section) const;
  void erase_section(const std::string& section);
  void erase_section_key(const std::string& section, const std::string& key);
  void clear() { sections_.clear(); }

  // One value in the file's notation, and back (false when unreadable).
  static std::string encode_value(const Variant& v);
  static bool decode_value(std::string_view text, Variant& out);

 private:
  struct Section {
    std::string name;
    std::vector<std::pair<std::string, Variant>> keys;
  };
  Section* find(const std::string& name);
  const Section* find(const std::string& name) const;
  std::vector<Section> sections_;
  mutable std::string error_;
};

const char* config_status_text(ConfigFile::Status s);

}  // namespace engine
