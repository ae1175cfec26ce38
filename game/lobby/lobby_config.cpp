/*
 * Builds the lobby settings in layers: built-in defaults, then the settings file, then environment
 * variables, each overriding the one before. Key files are read last, once their paths are
 * settled. An absent or unusable value leaves the earlier layer in place, and so does an empty
 * one, except for ice_address.
 */
#include "game/lobby/lobby_config.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <string_view>

#include "engine/io/os.h"
#include "game/core/settings_data.h"

namespace game {

std::string read_key_file(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  size_t b = line.find_first_not_of(" \t\r\n");
  size_t e = line.find_last_not_of(" \t\r\n");
  // A line of nothing but blanks gives an empty key. For " ab " the first and last kept positions
  // are 1 and 2, so two characters are copied.
  return b == std::string::npos ? std::string() : line.substr(b, e - b + 1);
}

namespace {
// A number from the settings or the environment, kept only within [low, high].
bool read_number(const engine::Variant& v, double low, double high, double& out) {
  double d = 0;
  if (v.is(engine::VariantType::INT) || v.is(engine::VariantType::FLOAT)) {
    d = v.as_float();
  } else if (v.is(engine::VariantType::STRING)) {
    std::string_view t = v.string_ref();
    auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), d);
    // The whole text must be a number: "5000ms" stops at the "m" and is rejected, and so is an
    // empty string.
    if (ec != std::errc() || end != t.data() + t.size()) return false;
  } else {
    return false;
  }
  // The negated range test also turns away NaN, which from_chars can parse. `out` is untouched on
  // failure, so the earlier value stands.
  if (!(d >= low && d <= high)) return false;
  out = d;
  return true;
}
}  // namespace

LobbyConfig LobbyConfig::load(const SettingsData* settings) {
  LobbyConfig c;
  std::string dir = engine::os::get_user_data_dir().string();
  std::string secret_file = dir + "/lobby-secret-key.txt";
  std::string credential_file = dir + "/lobby-official-credential.txt";
  std::string official_key_file = dir + "/lobby-official-key.txt";
  c.ca_file = dir + "/lobby-cert.pem";
  auto setting = [&](const char* key, std::string& out) {
    if (!settings) return;
    engine::Variant v = settings->load_setting("lobby", key, engine::Variant());
    if (v.is(engine::VariantType::STRING) && !v.string_ref().empty()) out = v.as_string();
  };
  setting("server", c.server);
  setting("ca_file", c.ca_file);
  setting("secret_key_file", secret_file);
  setting("official_key", c.official_key);
  setting("official_key_file", official_key_file);
  setting("official_credential_file", credential_file);
  setting("stun_server", c.stun_server);
  if (settings) {
    engine::Variant v = settings->load_setting("lobby", "ice_address", engine::Variant());
    // An empty string is accepted here, unlike in the helper above, because an empty address has
    // its own meaning: gather every interface.
    if (v.is(engine::VariantType::STRING)) c.ice_address = v.as_string();
  }
  auto env = [](const char* name, std::string& out) {
    if (const char* v = std::getenv(name); v && *v) out = v;
  };
  env("HOLLOWTOWN_LOBBY_SERVER", c.server);
  env("HOLLOWTOWN_LOBBY_CA_FILE", c.ca_file);
  env("HOLLOWTOWN_LOBBY_SECRET_KEY_FILE", secret_file);
  env("HOLLOWTOWN_OFFICIAL_KEY", c.official_key);
  env("HOLLOWTOWN_OFFICIAL_KEY_FILE", official_key_file);
  env("HOLLOWTOWN_OFFICIAL_CREDENTIAL_FILE", credential_file);
  env("HOLLOWTOWN_STUN_SERVER", c.stun_server);
  if (const char* v = std::getenv("HOLLOWTOWN_ICE_ADDRESS")) c.ice_address = v;
  // Both numbers go through doubles so that one reader serves them. The upper limit of 600000
  // keeps the later cast to int in range; 1500.9 becomes 1500.
  double grace = c.grace_ms, timeout = c.connect_timeout;
  if (settings) {
    read_number(settings->load_setting("lobby", "grace_ms", engine::Variant()), 0, 600000, grace);
    read_number(settings->load_setting("lobby", "connect_timeout", engine::Variant()), 1, 600, timeout);
  }
  if (const char* v = std::getenv("HOLLOWTOWN_LOBBY_GRACE_MS")) read_number(engine::Variant(std::string(v)), 0, 600000, grace);
  if (const char* v = std::getenv("HOLLOWTOWN_LOBBY_CONNECT_TIMEOUT"))
    read_number(engine::Variant(std::string(v)), 1, 600, timeout);
  c.grace_ms = int(grace);
  c.connect_timeout = timeout;
  c.secret_key = read_key_file(secret_file);
  c.official_credential = read_key_file(credential_file);
  // The file is opened only when neither the settings nor the environment gave the key itself.
  if (c.official_key.empty()) c.official_key = read_key_file(official_key_file);
  return c;
}

}  // namespace game
