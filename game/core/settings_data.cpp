/*
 * Reads and writes one config file without caching it: a load parses the file again, and a save
 * loads the whole file, changes keys of one section and writes it back. The typed helpers for
 * resolution, FPS, colours and name sit on top of load_setting, save_setting and save_settings.
 * When the node becomes ready, missing defaults are written first, then the stored resolution is
 * read, applied to the window and announced by signal.
 */
#include "game/core/settings_data.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/io/os.h"

namespace game {
using namespace engine;

void SettingsData::_bind_members(ClassInfo& info) {
  info.bind_method("load_setting", &SettingsData::load_setting, {Variant()});
  info.bind_method("save_setting", &SettingsData::save_setting);
  info.bind_signal("resolution_changed", &SettingsData::resolution_changed);
  info.bind_signal("fps_setting_changed", &SettingsData::fps_setting_changed);
}

SettingsData::SettingsData(std::filesystem::path file) : Node("SettingsData"), file_(std::move(file)) {
  if (file_.empty()) file_ = os::get_user_data_dir() / FILE_NAME;
}

void SettingsData::_ready() {
  print("SettingsData carregado.");
  // Must precede the load below: on a new file this stores a resolution chosen from the screen
  // width, and the literal passed next serves only when the file still cannot supply one.
  set_default_settings();
  std::string res = load_resolution("1920x1080");
  apply_resolution(res);
  print("Resolução inicial aplicada: {}", res);
}

ConfigFile SettingsData::read(bool* readable, ConfigFile::Status* status) const {
  ConfigFile cfg;
  ConfigFile::Status s = cfg.load(file_.string());
  if (readable) *readable = s == ConfigFile::Status::OK;
  if (status) *status = s;
  // Drops whatever a failed load may have left behind, so callers start from an empty config.
  if (s != ConfigFile::Status::OK) cfg.clear();
  return cfg;
}

bool SettingsData::save_setting(const std::string& section, const std::string& key, const Variant& value) {
  return save_settings(section, {{key, value}});
}

// Loading the whole file before setting `values` is what preserves the other keys and sections. A
// missing file simply starts empty, while one that exists but fails to load must be backed up
// before the save replaces it.
bool SettingsData::save_settings(const std::string& section,
                                 const std::vector<std::pair<std::string, Variant>>& values) {
  ConfigFile::Status status;
  bool readable = false;
  ConfigFile cfg = read(&readable, &status);
  if (!readable) {
    print("Criando novo arquivo de configurações.");
    // A file that exists but cannot be read keeps its bytes in a backup
    // instead of being replaced by a file of one key.
    if (status != ConfigFile::Status::MISSING) {
      std::error_code ec;
      std::filesystem::path bak = file_;
      bak += ".bak";
      // There is one backup: a later unreadable file overwrites an earlier .bak. A failed copy is
      // reported in `ec` instead of being thrown, and the return below then leaves the settings
      // file as it was.
      std::filesystem::copy_file(file_, bak, std::filesystem::copy_options::overwrite_existing, ec);
      if (ec) {
        print_error("Erro ao salvar configurações: the unreadable settings file could not be backed up ({})",
                    ec.message());
        return false;
      }
      print_warning("the unreadable settings file was kept as {}", bak.string());
    }
  }
  for (const auto& [key, value] : values) cfg.set_value(section, key, value);
  ConfigFile::Status w = cfg.save(file_.string());
  if (w != ConfigFile::Status::OK) {
    print_error("Erro ao salvar configurações: {} ({})", int(w), cfg.get_error());
    return false;
  }
  // One line per write; key material never reaches the log.
  std::string text;
  for (const auto& [key, value] : values) {
    // Matches anywhere in the name, so a harmless "hotkey" is hidden as well.
    bool secret = key.find("key") != std::string::npos || key.find("secret") != std::string::npos ||
                  key.find("credential") != std::string::npos;
    text += (text.empty() ? "" : ", ") + section + "/" + key + " = " +
            (secret ? std::string("<hidden>") : value.to_string());
  }
  print("Configuração salva: {}", text);
  return true;
}

namespace {
// Whole and real numbers count as one kind: a hand-written "1" is a fine 1.0.
bool same_kind(const Variant& a, const Variant& b) {
  auto number = [](const Variant& v) { return v.is(VariantType::INT) || v.is(VariantType::FLOAT); };
  return a.get_type() == b.get_type() || (number(a) && number(b));
}
}  // namespace

Variant SettingsData::load_setting(const std::string& section, const std::string& key, const Variant& def) const {
  bool readable = false;
  ConfigFile cfg = read(&readable);
  if (!readable) return def;
  Variant v = cfg.get_value(section, key, def);
  if (v.is_nil()) return def;
  // A nil default switches the kind check off, and the caller gets whatever type is stored.
  if (!def.is_nil() && !same_kind(v, def)) {
    // insert() reports true only for a new entry, which gives one warning per section and key for
    // the life of this node. The set is mutable because loading is const.
    if (mistyped_warned_.insert(section + "/" + key).second)
      print_warning("[SettingsData] {}/{} tem um valor inválido ({}); usando o padrão {}", section, key,
                    v.to_string(), def.to_string());
    return def;
  }
  // May be an INT where the default was a FLOAT, so callers convert the result, as load_color does
  // with as_float.
  return v;
}

// Tests presence, not kind: a mistyped value still counts as existing, so set_default_settings
// leaves it in the file and load_setting falls back instead.
bool SettingsData::setting_exists(const std::string& section, const std::string& key) const {
  bool readable = false;
  ConfigFile cfg = read(&readable);
  return readable && cfg.has_section_key(section, key);
}

// The returned pointer refers to the static preset table, so it never dangles.
static const SettingsData::Preset* find_preset(const std::string& name) {
  for (const auto& p : SettingsData::RESOLUTIONS)
    if (name == p.name) return &p;
  return nullptr;
}

bool SettingsData::save_resolution(const std::string& name) {
  if (!find_preset(name)) {
    print_error("Resolução não suportada: {}", name);
    return false;
  }
  // A choice that could not be stored is not applied either: the screen
  // shows what the file will hold at the next start.
  if (!save_setting("video", "resolution", name)) return false;
  apply_resolution(name);
  print("Resolução salva e aplicada: {}", name);
  return true;
}

void SettingsData::apply_resolution(const std::string& name) {
  const Preset* p = find_preset(name);
  if (!p || !apply_window_scaling(name)) {
    print_error("Resolução não suportada: {}", name);
    return;
  }
  print("Resolução aplicada: {}", name);
  // Sent after apply_window_scaling, so listeners run once the new window config has been handed
  // over.
  resolution_changed.emit(p->size);
}

bool SettingsData::apply_window_scaling(const std::string& name) {
  const Preset* p = find_preset(name);
  if (!p) return false;
  // Starts from the current config so that fields not assigned below keep their values.
  os::WindowConfig cfg = os::get_window_config();
  // Of the two presets, 1920x1080 takes this branch and 1280x720 the other. Both branches set the
  // same two fields, so nothing of the previous preset remains after a switch.
  if (p->size.x >= 1920) {
    cfg.stretch = os::WindowConfig::Stretch::DISABLED;
    cfg.integer_scale = true;
  } else {
    cfg.stretch = os::WindowConfig::Stretch::VIEWPORT;
    cfg.integer_scale = false;
  }
  cfg.aspect_expand = true;
  cfg.content_size = p->size;
  os::set_window_config(cfg);
  return true;
}

// The name is not checked against the presets here: a stored "800x600" is returned as it is, and
// apply_resolution then refuses it and leaves the window alone.
std::string SettingsData::load_resolution(const std::string& def) const {
  Variant v = load_setting("video", "resolution", def);
  return v.is(VariantType::STRING) ? v.as_string() : def;
}

void SettingsData::save_fps_setting(bool show_fps) {
  save_setting("video", "show_fps", show_fps);
  fps_setting_changed.emit(show_fps);
  print("Configuração de FPS salva: show_fps = {}", show_fps ? "true" : "false");
}

bool SettingsData::load_fps_setting(bool def) const { return load_setting("video", "show_fps", def).as_bool(def); }

bool SettingsData::is_mobile() const {
  std::string name = os::get_name();
  return name == "Android" || name == "iOS";
}

void SettingsData::set_default_settings() {
  // A 2560-wide screen gets 1920x1080, a 1366-wide one 1280x720.
  std::string res = os::get_screen_size().x >= 1920 ? "1920x1080" : "1280x720";
  const std::pair<const char*, const char*> keys[] = {
      {"video", "show_fps"},
      {"video", "resolution"},
      {"gameplay", "high_quality_grass"},
      {"gameplay", "particle_effects"},
      {"gameplay", "zoom_1_permitido"},
      {"gameplay", "window_lights_enabled"},
  };
  // Paired with `keys` by index, so a new key needs its value at the same position.
  const Variant values[] = {false, res, false, true, false, false};
  // Each round reads the file again. With no file at first, round one creates it with show_fps and
  // the next five add one key each; values already stored are not touched.
  for (size_t i = 0; i < std::size(keys); ++i)
    if (!setting_exists(keys[i].first, keys[i].second)) save_setting(keys[i].first, keys[i].second, values[i]);
  print("Configurações padrão definidas");
}

namespace {
// A colour part as stored: a number within 0..1, or the fallback.
double colour_part(double v, double fallback) {
  // Checked before the clamp, which would let NaN through and turn infinity into 0 or 1. So 1.7
  // becomes 1.0, while NaN becomes the fallback.
  if (!std::isfinite(v)) return fallback;
  return std::clamp(v, 0.0, 1.0);
}
}  // namespace

// The prefix "hair_color" yields the keys hair_color_r, hair_color_g and hair_color_b; load_color
// builds the same names, so the suffixes must change together.
bool SettingsData::save_color(const char* prefix, Color c) {
  std::string p = prefix;
  // Six decimals: a tone of 0.7 is stored as 0.7, not as the float's 0.69999998...
  auto stored = [](float v) { return std::round(colour_part(v, 0) * 1e6) / 1e6; };
  return save_settings("appearance", {{p + "_r", stored(c.r)}, {p + "_g", stored(c.g)}, {p + "_b", stored(c.b)}});
}

Color SettingsData::load_color(const char* prefix, Color def) const {
  std::string p = prefix;
  // Each component falls back on its own: if only the green key is missing, stored red and blue
  // are combined with the default's green. The default is passed as a double so that any stored
  // number passes the kind check.
  auto part = [&](const char* suffix, float fallback) {
    return float(colour_part(load_setting("appearance", p + suffix, double(fallback)).as_float(fallback), fallback));
  };
  return Color(part("_r", def.r), part("_g", def.g), part("_b", def.b), 1.0f);
}

bool SettingsData::save_hair_color(Color c) { return save_color("hair_color", c); }
Color SettingsData::load_hair_color(Color def) const { return load_color("hair_color", def); }
bool SettingsData::save_skin_color(Color c) { return save_color("skin_color", c); }
Color SettingsData::load_skin_color(Color def) const { return load_color("skin_color", def); }

void SettingsData::save_username(const std::string& username) { save_setting("profile", "username", username); }
std::string SettingsData::load_username(const std::string& def) const {
  Variant v = load_setting("profile", "username", def);
  return v.is(VariantType::STRING) ? v.as_string() : def;
}

// Kept as a single HTML text including alpha, unlike hair and skin, which are three numbers
// without it.
void SettingsData::save_player_color(Color c) { save_setting("appearance", "player_color", c.to_html(true)); }

Color SettingsData::load_player_color(Color def) const {
  // The stored form is text while `def` is a Color, so the fallback is chosen after loading rather
  // than handed to load_setting.
  Variant v = load_setting("appearance", "player_color", "");
  std::string text = v.is(VariantType::STRING) ? v.as_string() : "";
  if (text.empty()) return def;
  return Color::from_string(text, def);
}

bool SettingsData::has_player_color() const { return setting_exists("appearance", "player_color"); }

}  // namespace game
