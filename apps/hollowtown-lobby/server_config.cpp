/*
 * Turns the command line into a ServerConfig and then reads the secrets from the files it names.
 * parse() has to run before load_keys(), which uses the paths it stored. Both report failure by
 * returning false with a message in error, and options that are not given keep the defaults of the
 * struct.
 */
#include "apps/hollowtown-lobby/server_config.h"

#include <charconv>
#include <fstream>
#include <iterator>

namespace game::lobby_server {

namespace {

// Accepts a number only when it fills the whole text and fits T: "80x", " 80" and an empty text
// fail, and so does 70000 for the 16-bit port.
template <typename T>
bool parse_number(std::string_view text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

std::string ServerConfig::usage() {
  return "usage: hollowtown-lobby --port N --cert FILE --key FILE --secret-key-file FILE\n"
         "                        [--official-credential-file FILE] [--host ADDRESS]\n"
         "                        [--grace-ms N] [--rate-per-sec N] [--rate-burst N]\n"
         "                        [--max-connections N]\n";
}

bool ServerConfig::parse(int argc, const char* const* argv, ServerConfig& out, std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string_view flag = argv[i];
    std::string_view value;
    bool inline_value = false;
    // Splits at the first "=", so "--cert=a=b" gives the flag "--cert" and the value "a=b".
    if (auto eq = flag.find('='); eq != std::string_view::npos && flag.starts_with("--")) {
      value = flag.substr(eq + 1);
      flag = flag.substr(0, eq);
      inline_value = true;
    }
    if (flag == "--help" || flag == "-h") {
      error = "help";
      return false;
    }
    if (!inline_value) {
      if (i + 1 >= argc) {
        error = "missing value for " + std::string(flag);
        return false;
      }
      // The next argument is taken as the value whatever it looks like, and the extra step of i
      // keeps it from being read as a flag.
      value = argv[++i];
    }
    // Sets the message and returns false, so a branch can report and leave in one statement.
    auto bad = [&] {
      error = "bad value for " + std::string(flag) + ": " + std::string(value);
      return false;
    };
    if (flag == "--host") {
      out.host = std::string(value);
    } else if (flag == "--port") {
      if (!parse_number(value, out.port)) return bad();
      out.port_given = true;
    } else if (flag == "--cert") {
      out.cert_file = std::string(value);
    } else if (flag == "--key") {
      out.key_file = std::string(value);
    } else if (flag == "--secret-key-file") {
      out.secret_key_file = std::string(value);
    } else if (flag == "--official-credential-file") {
      out.official_credential_file = std::string(value);
    } else if (flag == "--grace-ms") {
      std::int64_t ms = 0;
      // Parsed as a signed 64-bit number, so that a negative or huge value is seen and refused
      // here; 0 to 600000 ms, ten minutes, is accepted.
      if (!parse_number(value, ms) || ms < 0 || ms > 600000) return bad();
      out.grace = std::chrono::milliseconds(ms);
    } else if (flag == "--rate-per-sec" || flag == "--rate-burst") {
      std::int64_t n = 0;
      if (!parse_number(value, n) || n < 1 || n > 10000000) return bad();
      (flag == "--rate-per-sec" ? out.rate_per_sec : out.rate_burst) = double(n);
    } else if (flag == "--max-connections") {
      if (!parse_number(value, out.max_connections) || out.max_connections == 0) return bad();
    } else {
      error = "unknown option " + std::string(flag);
      return false;
    }
  }
  // Tested by a flag of its own because 0 is a valid port. Only the first missing option is named.
  if (!out.port_given)
    error = "--port is required";
  else if (out.cert_file.empty())
    error = "--cert is required";
  else if (out.key_file.empty())
    error = "--key is required";
  else if (out.secret_key_file.empty())
    error = "--secret-key-file is required";
  // error is not cleared in here, so the caller has to pass it in empty.
  return error.empty();
}

bool ServerConfig::read_secret_file(const std::string& path, std::string& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot read " + path;
    return false;
  }
  std::string text;
  constexpr std::size_t kMax = 4096;
  // One byte more than allowed, so an oversized file shows itself: 4096 bytes read is fine, 4097
  // means too large. The limit counts surrounding white space as well.
  text.resize(kMax + 1);
  in.read(text.data(), std::streamsize(text.size()));
  text.resize(std::size_t(in.gcount()));
  if (text.size() > kMax) {
    error = path + " is too large for a key file";
    return false;
  }
  // Trims from both ends, so the newline an editor leaves at the end does not become part of the
  // key. White space inside the key stays.
  std::size_t b = 0, e = text.size();
  while (b < e && is_space(text[b])) ++b;
  while (e > b && is_space(text[e - 1])) --e;
  if (b == e) {
    error = path + " holds no key";
    return false;
  }
  out = text.substr(b, e - b);
  return true;
}

bool ServerConfig::load_keys(std::string& error) {
  if (!read_secret_file(secret_key_file, secret_key, error)) return false;
  // The official credential is optional, but once a file is named, failing to read it fails the
  // whole load.
  if (!official_credential_file.empty()) {
    if (!read_secret_file(official_credential_file, official_credential, error)) return false;
    // The same text for both would make every client the official server.
    if (official_credential == secret_key) {
      error = "the official credential must differ from the shared key";
      return false;
    }
  }
  return true;
}

}  // namespace game::lobby_server
