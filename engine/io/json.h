#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "engine/core/variant.h"

namespace engine {

using Json = nlohmann::json;

// Parses without exceptions; nullopt (with the reason) on bad input.
std::optional<Json> parse_json(std::string_view text, std::string* error = nullptr);
// Compact text; invalid UTF-8 is replaced, never thrown on.
std::string dump_json(const Json& j, int indent = -1);

// Ints stay ints, reals stay reals; objects keep their order only as far as
// the JSON library keeps it (keys sorted).
Variant json_to_variant(const Json& j);
Json variant_to_json(const Variant& v);
std::string to_json_string(const Variant& v);
// nil on bad input (logged by the caller through `error`).
Variant parse_json_variant(std::string_view text, std::string* error = nullptr);

// Typed field reads that check before they read.
const Json* json_field(const Json& obj, std::string_view key);
std::string json_string(const Json& obj, std::string_view key, std::string_view def = {});
bool json_bool(const Json& obj, std::string_view key, bool def = false);
double json_number(const Json& obj, std::string_view key, double def = 0.0);
// An integer given as a JSON number or as a text of digits ("42").
std::optional<int64_t> json_int(const Json& obj, std::string_view key);
std::optional<int64_t> parse_int(std::string_view text);

}  // namespace engine
