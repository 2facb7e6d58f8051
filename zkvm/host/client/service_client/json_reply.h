// The checked reading of service replies on top of nlohmann-json: one whole JSON value (only
// white space after it), no member given twice in any object, and records read from either
// their object form or their array form (member values in listed order).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/expected.h"

namespace ornix::json_reply {

using Json = nlohmann::json;
// Why a reply body is not the record it should be.
struct JsonError {
  std::string text;
};
template <typename T>
using JsonResult = Expected<T, JsonError>;

// Objects and arrays nested deeper than this are refused.
inline constexpr int kMaxDepth = 64;

JsonResult<Json> parse_whole(std::span<const uint8_t> body);

// The values of a record's members in listed order; absent members and null values are null
// pointers. A record is an object (members it does not list are ignored) or an array of exactly
// as many values as it lists.
JsonResult<std::vector<const Json*>> record_members(const Json& value, std::string_view record,
                                                    std::span<const std::string_view> names);

JsonResult<std::string> required_string(const Json* member, std::string_view name);
JsonResult<std::optional<std::string>> optional_string(const Json* member, std::string_view name);
JsonResult<uint64_t> required_u64(const Json* member, std::string_view name);
// Any JSON number, read as a 64-bit floating-point value.
JsonResult<std::optional<double>> optional_number(const Json* member, std::string_view name);

}  // namespace ornix::json_reply
