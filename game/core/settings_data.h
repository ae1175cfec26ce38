#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/node.h"
#include "engine/io/config_file.h"

namespace game {

// "/root/SettingsData": the user's settings file. Opens the file anew for
// every read and write, as other processes (a second local instance) may
// share it.
class SettingsData : public engine::Node {
  HT_OBJECT(SettingsData, engine::Node)
 public:
  static constexpr const char* FILE_NAME = "settings.cfg";
  struct Preset {
    const char* name;
    engine::Vector2i size;
  };
  static constexpr Preset RESOLUTIONS[2] = {{"1920x1080", {1920, 1080}}, {"1280x720", {1280, 720}}};

  // `file` empty: "settings.cfg" in the per-user data folder.
  explicit SettingsData(std::filesystem::path file = {});
  static void _bind_members(engine::ClassInfo& info);
  void _ready() override;

  const std::filesystem::path& get_file() const { return file_; }

  bool save_setting(const std::string& section, const std::string& key, const engine::Variant& value);
  // Several keys of one section in a single write: all of them or none.
  bool save_settings(const std::string& section,
                     const std::vector<std::pair<std::string, engine::Variant>>& values);
  // The stored value; the default when the file cannot be read, the key is
  // missing or null, or the value is of another kind than a given default
  // (logged once per key: a hand-edited file should not flood the log).
  engine::Variant load_setting(const std::string& section, const std::string& key,
                               const engine::Variant& def = engine::Variant()) const;
  bool setting_exists(const std::string& section, const std::string& key) const;

  // False, with nothing applied, for an unknown name or a failed write.
  bool save_resolution(const std::string& resolution_name);
  void apply_resolution(const std::string& resolution_name);
  // The window's content scaling for a preset, without the announcement.
  static bool apply_window_scaling(const std::string& resolution_name);
  std::string load_resolution(const std::string& default_resolution = "1920x1080") const;
  void save_fps_setting(bool show_fps);
  bool load_fps_setting(bool default_show_fps = false) const;
  bool is_mobile() const;
  void set_default_settings();

  // One write of the three components (alpha is not stored); false when
  // the write failed, which leaves the old colour whole.
  bool save_hair_color(engine::Color color);
  // Components that are not numbers fall back to the default's; the rest
  // are held within 0..1. Alpha is always 1.
  engine::Color load_hair_color(engine::Color def = engine::Color(0.4f, 0.25f, 0.1f)) const;
  bool save_skin_color(engine::Color color);
  engine::Color load_skin_color(engine::Color def = engine::Color(0.91f, 0.74f, 0.6f)) const;
  void set_default_appearance() {}
  void save_username(const std::string& username);
  std::string load_username(const std::string& def = "") const;
  void save_player_color(engine::Color color);
  engine::Color load_player_color(engine::Color def = engine::Color(1, 1, 1, 1)) const;
  bool has_player_color() const;

  engine::Signal<engine::Vector2i> resolution_changed;
  engine::Signal<bool> fps_setting_changed;

 private:
  // The file as it stands; `readable` tells whether it could be read.
  engine::ConfigFile read(bool* readable = nullptr, engine::ConfigFile::Status* status = nullptr) const;
  bool save_color(const char* prefix, engine::Color c);
  engine::Color load_color(const char* prefix, engine::Color def) const;
  std::filesystem::path file_;
  mutable std::set<std::string> mistyped_warned_;
};

}  // namespace game
