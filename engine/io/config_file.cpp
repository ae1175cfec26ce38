/*
 * Reads and writes a small ini-like text of sections and typed values. load hands the file's text
 * to parse, which decodes each value by its spelling; save renders the sections through
 * encode_value into a temporary file and renames it over the target. Sections and keys sit in
 * vectors that are searched linearly, which keeps their order. Failures return a Status and leave
 * the reason in error_, for get_error.
 */
#include "engine/io/config_file.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine {

const char* config_status_text(ConfigFile::Status s) {
  switch (s) {
    case ConfigFile::Status::OK: return "ok";
    case ConfigFile::Status::MISSING: return "missing";
    case ConfigFile::Status::UNREADABLE: return "unreadable";
    case ConfigFile::Status::PARSE_ERROR: return "parse error";
    case ConfigFile::Status::WRITE_FAILED: return "write failed";
  }
  return "?";
}

namespace {
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string real_text(double d) {
  if (std::isnan(d)) return "nan";
  if (std::isinf(d)) return d > 0 ? "inf" : "-inf";
  std::string s = fmt::format("{}", d);
  // A whole number needs a mark of being real: 3 prints as "3" and becomes "3.0", so that
  // decode_value reads it back as FLOAT, not INT. "1e+20" already has one.
  if (s.find_first_of(".eE") == std::string::npos) s += ".0";
  return s;
}

bool parse_real(std::string_view t, double& out) {
  t = trim(t);
  if (t == "inf") {
    out = INFINITY;
    return true;
  }
  if (t == "-inf") {
    out = -INFINITY;
    return true;
  }
  if (t == "nan") {
    out = NAN;
    return true;
  }
  auto r = std::from_chars(t.data(), t.data() + t.size(), out);
  // The number must fill the whole text, so "1.5x" fails instead of reading as 1.5.
  return r.ec == std::errc() && r.ptr == t.data() + t.size();
}

bool parse_args(std::string_view inner, std::vector<double>& out) {
  out.clear();
  while (true) {
    size_t comma = inner.find(',');
    double d;
    // Without a comma, substr takes the rest. An empty part fails to parse, so "1,,2", "1," and ""
    // are refused.
    if (!parse_real(inner.substr(0, comma), d)) return false;
    out.push_back(d);
    if (comma == std::string_view::npos) return true;
    inner.remove_prefix(comma + 1);
  }
}

// Newlines have to be escaped because parse splits the text at '\n' before it decodes a value.
std::string quote(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default: out += c;
    }
  }
  return out + "\"";
}
}  // namespace

std::string ConfigFile::encode_value(const Variant& v) {
  switch (v.get_type()) {
    case VariantType::BOOL: return v.as_bool() ? "true" : "false";
    case VariantType::INT: return std::to_string(v.as_int());
    case VariantType::FLOAT: return real_text(v.as_float());
    case VariantType::STRING: return quote(v.string_ref());
    case VariantType::COLOR: {
      Color c = v.as_color();
      return fmt::format("Color({}, {}, {}, {})", real_text(c.r), real_text(c.g), real_text(c.b), real_text(c.a));
    }
    case VariantType::VECTOR2: {
      Vector2 p = v.as_vector2();
      return fmt::format("Vector2({}, {})", real_text(p.x), real_text(p.y));
    }
    case VariantType::VECTOR2I: {
      Vector2i p = v.as_vector2i();
      return fmt::format("Vector2i({}, {})", p.x, p.y);
    }
    case VariantType::NIL: return "null";
    // Types without a notation here are written as quoted text, so they come back as STRING rather
    // than their own type.
    default: return quote(v.to_string());
  }
}

bool ConfigFile::decode_value(std::string_view t, Variant& out) {
  t = trim(t);
  if (t.empty()) return false;
  if (t == "true" || t == "false") {
    out = t == "true";
    return true;
  }
  if (t == "null") {
    out = Variant();
    return true;
  }
  if (t.front() == '"') {
    if (t.size() < 2 || t.back() != '"') return false;
    std::string s;
    for (size_t i = 1; i + 1 < t.size(); ++i) {
      char c = t[i];
      if (c == '\\') {
        // A backslash just before the last quote would escape it and leave the string open: in
        // "a\" (four characters) i is 2, and 2 + 2 >= 4 refuses it.
        if (i + 2 >= t.size()) return false;
        char e = t[++i];
        switch (e) {
          case 'n': s += '\n'; break;
          case 'r': s += '\r'; break;
          case 't': s += '\t'; break;
          case '"': s += '"'; break;
          case '\\': s += '\\'; break;
          default: return false;
        }
      } else if (c == '"') {
        return false;
      } else {
        s += c;
      }
    }
    out = std::move(s);
    return true;
  }
  auto ctor = [&](std::string_view name, size_t n, std::vector<double>& args) {
    // For "Vector2(1, 2)" the name is 7 long and the text 13, so the 4 characters from index 8,
    // "1, 2", are the arguments. "Vector2i(1, 2)" doesn't pass as "Vector2", since '(' must follow
    // the name directly.
    if (!t.starts_with(name) || t.size() < name.size() + 2 || t[name.size()] != '(' || t.back() != ')') return false;
    return parse_args(t.substr(name.size() + 1, t.size() - name.size() - 2), args) && args.size() == n;
  };
  std::vector<double> a;
  // parse_args clears the list on each try, so it ends with 4 or 3 numbers; with 3, alpha becomes
  // 1.
  if (ctor("Color", 4, a) || ctor("Color", 3, a)) {
    out = Color(float(a[0]), float(a[1]), float(a[2]), a.size() > 3 ? float(a[3]) : 1.0f);
    return true;
  }
  if (ctor("Vector2i", 2, a)) {
    out = Vector2i(int32_t(a[0]), int32_t(a[1]));
    return true;
  }
  if (ctor("Vector2", 2, a)) {
    out = Vector2(float(a[0]), float(a[1]));
    return true;
  }
  // Spelling decides the type: "12" is INT, while "12.0" and "1e3" are FLOAT. The words are listed
  // because "inf" and "nan" contain none of the three marks.
  bool looks_real = t.find_first_of(".eE") != std::string_view::npos || t == "inf" || t == "-inf" || t == "nan";
  if (!looks_real) {
    int64_t i = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), i);
    // Trailing characters or a value beyond 64 bits make the text unreadable; there is no fallback
    // to a real.
    if (r.ec == std::errc() && r.ptr == t.data() + t.size()) {
      out = i;
      return true;
    }
    return false;
  }
  double d;
  if (!parse_real(t, d)) return false;
  out = d;
  return true;
}

ConfigFile::Status ConfigFile::parse(std::string_view text) {
  // Collected aside first, so an error part way through leaves sections_ as it was.
  std::vector<Section> parsed;
  int line_no = 0;
  size_t pos = 0;
  while (pos <= text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = trim(text.substr(pos, end - pos));
    ++line_no;
    pos = end + 1;
    // Comments count only at the start of a line. In "a=1 ; note" the tail belongs to the value
    // and makes it unreadable.
    if (line.empty() || line.front() == ';' || line.front() == '#') {
      if (end == text.size()) break;
      continue;
    }
    if (line.front() == '[') {
      // The length check refuses "[]". Spaces inside the brackets stay part of the name.
      if (line.back() != ']' || line.size() < 3) {
        error_ = fmt::format("line {}: broken section header", line_no);
        return Status::PARSE_ERROR;
      }
      parsed.push_back({std::string(line.substr(1, line.size() - 2)), {}});
    } else {
      // The first '=' splits the line, so a value may contain more of them but a key can't.
      size_t eq = line.find('=');
      if (eq == std::string_view::npos || parsed.empty()) {
        error_ = fmt::format("line {}: expected key=value inside a section", line_no);
        return Status::PARSE_ERROR;
      }
      std::string key(trim(line.substr(0, eq)));
      Variant v;
      if (key.empty() || !decode_value(line.substr(eq + 1), v)) {
        error_ = fmt::format("line {}: unreadable value for \"{}\"", line_no, key);
        return Status::PARSE_ERROR;
      }
      auto& keys = parsed.back().keys;
      // A key repeated within a section takes the later value but keeps its earlier place.
      bool replaced = false;
      for (auto& kv : keys)
        if (kv.first == key) {
          kv.second = v;
          replaced = true;
        }
      if (!replaced) keys.emplace_back(std::move(key), std::move(v));
    }
    if (end == text.size()) break;
  }
  // Repeated section headers merge into the first.
  sections_.clear();
  for (auto& s : parsed) {
    // [a] x=1, then [b], then [a] x=2 y=3 gives a with x=2 and y=3, followed by b. set_value finds
    // the section that existing points to, so sections_ doesn't grow and the pointer stays valid.
    Section* existing = find(s.name);
    if (!existing) {
      sections_.push_back(std::move(s));
    } else {
      for (auto& kv : s.keys) set_value(existing->name, kv.first, kv.second);
    }
  }
  error_.clear();
  return Status::OK;
}

ConfigFile::Status ConfigFile::load(const std::string& file) {
  std::error_code ec;
  if (!std::filesystem::exists(file, ec)) {
    error_ = "no such file";
    return Status::MISSING;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    error_ = "cannot open";
    return Status::UNREADABLE;
  }
  std::stringstream ss;
  // An empty file sets failbit on ss, but str() still gives empty text, which parses as a file
  // without sections.
  ss << in.rdbuf();
  if (in.bad()) {
    error_ = "read failed";
    return Status::UNREADABLE;
  }
  return parse(ss.str());
}

std::string ConfigFile::to_text() const {
  std::string out;
  for (const auto& s : sections_) {
    if (!out.empty()) out += "\n";
    out += "[" + s.name + "]\n\n";
    for (const auto& [k, v] : s.keys) out += k + "=" + encode_value(v) + "\n";
  }
  return out;
}

ConfigFile::Status ConfigFile::save(const std::string& file) const {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path target(file);
  // The result isn't checked here: if the folder can't be made, opening the temporary file fails
  // and reports it.
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  fs::path tmp = target;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) {
      error_ = "cannot create " + tmp.string();
      return Status::WRITE_FAILED;
    }
    out << to_text();
    // Pushes buffered bytes out now, so that a full disk shows up in the check below and not when
    // the stream is destroyed.
    out.flush();
    if (!out) {
      error_ = "write failed";
      fs::remove(tmp, ec);
      return Status::WRITE_FAILED;
    }
  }
  // The block above has closed the stream by this point. Until the rename succeeds, the old target
  // keeps its contents.
  fs::rename(tmp, target, ec);
  if (ec) {
    // Taken before remove, which overwrites ec.
    error_ = ec.message();
    fs::remove(tmp, ec);
    return Status::WRITE_FAILED;
  }
  return Status::OK;
}

// The pointer aims into sections_, so adding or erasing a section invalidates it.
ConfigFile::Section* ConfigFile::find(const std::string& name) {
  for (auto& s : sections_)
    if (s.name == name) return &s;
  return nullptr;
}
const ConfigFile::Section* ConfigFile::find(const std::string& name) const {
  for (const auto& s : sections_)
    if (s.name == name) return &s;
  return nullptr;
}

void ConfigFile::set_value(const std::string& section, const std::string& key, Variant value) {
  Section* s = find(section);
  if (!s) {
    sections_.push_back({section, {}});
    s = &sections_.back();
  }
  for (auto& kv : s->keys)
    if (kv.first == key) {
      kv.second = std::move(value);
      return;
    }
  s->keys.emplace_back(key, std::move(value));
}

Variant ConfigFile::get_value(const std::string& section, const std::string& key, const Variant& def) const {
  const Section* s = find(section);
  if (!s) return def;
  for (const auto& kv : s->keys)
    if (kv.first == key) return kv.second;
  return def;
}

bool ConfigFile::has_section(const std::string& section) const { return find(section) != nullptr; }

bool ConfigFile::has_section_key(const std::string& section, const std::string& key) const {
  const Section* s = find(section);
  if (!s) return false;
  for (const auto& kv : s->keys)
    if (kv.first == key) return true;
  return false;
}

std::vector<std::string> ConfigFile::get_sections() const {
  std::vector<std::string> out;
  for (const auto& s : sections_) out.push_back(s.name);
  return out;
}

std::vector<std::string> ConfigFile::get_section_keys(const std::string& section) const {
  std::vector<std::string> out;
  if (const Section* s = find(section))
    for (const auto& kv : s->keys) out.push_back(kv.first);
  return out;
}

void ConfigFile::erase_section(const std::string& section) {
  std::erase_if(sections_, [&](const Section& s) { return s.name == section; });
}

void ConfigFile::erase_section_key(const std::string& section, const std::string& key) {
  if (Section* s = find(section)) std::erase_if(s->keys, [&](const auto& kv) { return kv.first == key; });
}

}  // namespace engine
