/*
 * Wraps nlohmann-json parsing and member access into JsonResult values with readable texts.
 * parse_whole watches the parser's events to refuse members given twice and nesting that is too
 * deep. record_members then maps a record, in either its object or its array form, to one pointer
 * per listed name. The typed readers check each pointer in turn and treat a null pointer as an
 * absent member.
 */
#include "zkvm/host/client/service_client/json_reply.h"

#include <set>

namespace ornix::json_reply {

namespace {

// For name "uuid", a number value and expected "a string", this gives: member "uuid": invalid type
// number, expected a string.
JsonError wrong_type(std::string_view name, const Json& value, std::string_view expected) {
  return {"member \"" + std::string(name) + "\": invalid type " + value.type_name() + ", expected " +
          std::string(expected)};
}

JsonError missing(std::string_view name) { return {"missing member \"" + std::string(name) + "\""}; }

}  // namespace

JsonResult<Json> parse_whole(std::span<const uint8_t> body) {
  // The parser reports each key of an object; a stack of the keys seen in every open object
  // finds members given twice. The parser itself refuses anything but white space after the value.
  std::vector<std::set<std::string>> open_objects;
  std::optional<std::string> fault;
  // The callback returns true for every event, so the parser keeps every value; only the first
  // fault is kept, and it is reported after parsing. Each object pushes its own key set, so
  // sibling objects may reuse a key: {"a":{"k":1},"b":{"k":2}} passes, while {"k":1,"k":2} fails.
  auto watch = [&](int depth, Json::parse_event_t event, Json& parsed) {
    switch (event) {
      case Json::parse_event_t::object_start:
        open_objects.emplace_back();
        // Objects fall through here, so both objects and arrays count toward the depth limit.
        [[fallthrough]];
      case Json::parse_event_t::array_start:
        if (depth >= kMaxDepth && !fault) fault = "JSON nested deeper than " + std::to_string(kMaxDepth) + " levels";
        break;
      case Json::parse_event_t::object_end:
        if (!open_objects.empty()) open_objects.pop_back();
        break;
      case Json::parse_event_t::key:
        if (!open_objects.empty() && parsed.is_string() &&
            !open_objects.back().insert(parsed.get<std::string>()).second && !fault)
          fault = "member \"" + parsed.get<std::string>() + "\" given twice";
        break;
      default:
        break;
    }
    return true;
  };
  try {
    // Syntax errors, including text other than white space after the value, arrive as exceptions;
    // a thrown error is reported in place of any fault already recorded.
    Json value = Json::parse(body.begin(), body.end(), watch, /*allow_exceptions=*/true, /*ignore_comments=*/false);
    if (fault) return JsonError{*fault};
    return value;
  } catch (const Json::exception& e) {
    return JsonError{e.what()};
  }
}

JsonResult<std::vector<const Json*>> record_members(const Json& value, std::string_view record,
                                                    std::span<const std::string_view> names) {
  std::vector<const Json*> members(names.size(), nullptr);
  if (value.is_object()) {
    for (size_t i = 0; i < names.size(); ++i)
      if (auto it = value.find(std::string(names[i])); it != value.end() && !it->is_null()) members[i] = &*it;
    return members;
  }
  if (value.is_array()) {
    // UploadRes given ["u"] fails with "UploadRes as an array holds 1 values, expected 2"; no
    // shorter or longer array is padded or cut.
    if (value.size() != names.size())
      return JsonError{std::string(record) + " as an array holds " + std::to_string(value.size()) +
                       " values, expected " + std::to_string(names.size())};
    for (size_t i = 0; i < names.size(); ++i)
      if (!value[i].is_null()) members[i] = &value[i];
    return members;
  }
  return JsonError{std::string(record) + ": invalid type " + value.type_name() + ", expected an object or an array"};
}

JsonResult<std::string> required_string(const Json* member, std::string_view name) {
  if (member == nullptr) return missing(name);
  if (!member->is_string()) return wrong_type(name, *member, "a string");
  return member->get<std::string>();
}

JsonResult<std::optional<std::string>> optional_string(const Json* member, std::string_view name) {
  if (member == nullptr) return std::optional<std::string>();
  if (!member->is_string()) return wrong_type(name, *member, "a string");
  return std::optional<std::string>(member->get<std::string>());
}

JsonResult<uint64_t> required_u64(const Json* member, std::string_view name) {
  if (member == nullptr) return missing(name);
  if (member->is_number_unsigned()) return member->get<uint64_t>();
  // A value held as a signed integer is accepted when it is not negative; -1 and 3.0 are both
  // refused.
  if (member->is_number_integer() && member->get<int64_t>() >= 0) return uint64_t(member->get<int64_t>());
  return wrong_type(name, *member, "an unsigned 64-bit integer");
}

JsonResult<std::optional<double>> optional_number(const Json* member, std::string_view name) {
  if (member == nullptr) return std::optional<double>();
  if (!member->is_number()) return wrong_type(name, *member, "a number");
  // Integers are converted too, so 2 reads as 2.0.
  return std::optional<double>(member->get<double>());
}

}  // namespace ornix::json_reply
