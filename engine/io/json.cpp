/*
 * Converts between JSON text, Json trees and the engine's Variant, and reads single fields with a
 * fallback. Text becomes a Variant through parse_json and json_to_variant, and goes back through
 * variant_to_json and dump_json. Both tree conversions call themselves once per nesting level. The
 * typed field readers start at json_field, so a missing key or a value that isn't an object ends
 * in the default or nullopt.
 */
#include "engine/io/json.h"

#include <charconv>
#include <cmath>

namespace engine {

std::optional<Json> parse_json(std::string_view text, std::string* error) {
  // The null stands for no parser callback, and false turns exceptions off; a syntax error then
  // comes back as a discarded value. On success `error` is left untouched.
  Json j = Json::parse(text.begin(), text.end(), nullptr, false);
  if (j.is_discarded()) {
    if (error) *error = "invalid JSON";
    return std::nullopt;
  }
  return j;
}

std::string dump_json(const Json& j, int indent) { return j.dump(indent, ' ', false, Json::error_handler_t::replace); }

Variant json_to_variant(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null: return {};
    case Json::value_t::boolean: return j.get<bool>();
    case Json::value_t::number_integer: return int64_t(j.get<int64_t>());
    case Json::value_t::number_unsigned: {
      uint64_t u = j.get<uint64_t>();
      // Past INT64_MAX the value no longer fits the integer type, so 9223372036854775808 becomes a
      // real, and neighbouring large values may round.
      if (u > uint64_t(INT64_MAX)) return double(u);
      return int64_t(u);
    }
    case Json::value_t::number_float: return j.get<double>();
    case Json::value_t::string: return j.get_ref<const std::string&>();
    case Json::value_t::array: {
      Array a;
      a.reserve(j.size());
      for (const auto& e : j) a.push_back(json_to_variant(e));
      return a;
    }
    case Json::value_t::object: {
      Dictionary d;
      for (auto it = j.begin(); it != j.end(); ++it) d.set(Variant(it.key()), json_to_variant(it.value()));
      return d;
    }
    default: return {};
  }
}

Json variant_to_json(const Variant& v) {
  switch (v.get_type()) {
    case VariantType::NIL: return nullptr;
    case VariantType::BOOL: return v.as_bool();
    case VariantType::INT: return v.as_int();
    case VariantType::FLOAT: {
      double d = v.as_float();
      // JSON has no NaN or infinity; they are written as null and read back as nil.
      return std::isfinite(d) ? Json(d) : Json(nullptr);
    }
    case VariantType::STRING: return v.string_ref();
    case VariantType::ARRAY: {
      Json a = Json::array();
      for (const auto& e : *v.array_ptr()) a.push_back(variant_to_json(e));
      return a;
    }
    case VariantType::DICTIONARY: {
      Json o = Json::object();
      // Keys that aren't strings are written as their text and come back as strings. Two keys with
      // the same text share one entry, and the later value stays.
      for (const auto& [k, val] : *v.dictionary_ptr())
        o[k.is(VariantType::STRING) ? k.string_ref() : k.to_string()] = variant_to_json(val);
      return o;
    }
    default: return v.to_string();
  }
}

std::string to_json_string(const Variant& v) { return dump_json(variant_to_json(v)); }

Variant parse_json_variant(std::string_view text, std::string* error) {
  auto j = parse_json(text, error);
  // A valid "null" text also gives nil, so only `error` tells it from bad input.
  return j ? json_to_variant(*j) : Variant();
}

// The pointer leads into obj, so it must not outlive obj or a change to it.
const Json* json_field(const Json& obj, std::string_view key) {
  if (!obj.is_object()) return nullptr;
  auto it = obj.find(key);
  return it == obj.end() ? nullptr : &*it;
}

std::string json_string(const Json& obj, std::string_view key, std::string_view def) {
  const Json* f = json_field(obj, key);
  return f && f->is_string() ? f->get<std::string>() : std::string(def);
}

bool json_bool(const Json& obj, std::string_view key, bool def) {
  const Json* f = json_field(obj, key);
  return f && f->is_boolean() ? f->get<bool>() : def;
}

double json_number(const Json& obj, std::string_view key, double def) {
  const Json* f = json_field(obj, key);
  return f && f->is_number() ? f->get<double>() : def;
}

std::optional<int64_t> parse_int(std::string_view text) {
  int64_t v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars stops at the first character it can't use, so the pointer test is what rejects
  // "42x". Overflow, a leading space and a leading plus fail too.
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || text.empty()) return std::nullopt;
  return v;
}

std::optional<int64_t> json_int(const Json& obj, std::string_view key) {
  const Json* f = json_field(obj, key);
  if (!f) return std::nullopt;
  if (f->is_number_integer()) return f->get<int64_t>();
  if (f->is_number_unsigned()) {
    uint64_t u = f->get<uint64_t>();
    if (u > uint64_t(INT64_MAX)) return std::nullopt;
    return int64_t(u);
  }
  if (f->is_number_float()) {
    double d = f->get<double>();
    // Only whole reals pass: 3.0 gives 3, 3.5 gives nullopt. The bound stays just under 2^53, up
    // to which a double holds each whole number exactly.
    if (!std::isfinite(d) || d != std::floor(d) || std::abs(d) > 9e15) return std::nullopt;
    return int64_t(d);
  }
  if (f->is_string()) return parse_int(f->get_ref<const std::string&>());
  return std::nullopt;
}

}  // namespace engine
