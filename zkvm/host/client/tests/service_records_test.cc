// The JSON records of the service: strict decoding of replies and the compact request bodies.
#include <gtest/gtest.h>

#include <string>

#include "zkvm/host/client/service_client/service_records.h"

namespace ornix::vantor_api {
namespace {

// A view over the string's bytes without a copy, valid only while `s` lives; each case body
// outlives its decode call.
std::span<const uint8_t> bytes(const std::string& s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

// The decoder accepts the object form with null members read as absent, unknown members ignored,
// surrounding white space, and an integer elapsed_time. It also accepts a positional array of
// exactly six elements: status, receipt_url, error_msg, state, elapsed_time, stats, where stats is
// itself a three-element array. It refuses duplicate members at any level, even unknown ones, as
// well as stats that are not non-negative integers within u64, trailing text and deep nesting.
TEST(VantorRecords, SessionStatusReplies) {
  struct Case {
    const char* name;
    std::string body;
    std::optional<SessionStatusRes> want;  // nullopt: undecodable
  };
  SessionStatusRes only_running;
  only_running.status = "RUNNING";
  // The member order matches the array positions; SessionStats takes segments, total_cycles and
  // cycles in that order.
  SessionStatusRes full{"SUCCEEDED", "http://r", "why", "st", 1.5, SessionStats{2, 300, 250}};
  // The integer 7 decodes to the double 7.0.
  SessionStatusRes integer_elapsed{"RUNNING", {}, {}, {}, 7.0, {}};
  const Case cases[] = {
      {"only-status", R"({"status":"RUNNING"})", only_running},
      {"every-member", R"({"status":"SUCCEEDED","receipt_url":"http://r","error_msg":"why","state":"st",)"
                       R"("elapsed_time":1.5,"stats":{"segments":2,"total_cycles":300,"cycles":250}})",
       full},
      {"nulls-are-absent", R"({"status":"RUNNING","receipt_url":null,"error_msg":null,"stats":null})", only_running},
      {"unknown-members-ignored", R"({"extra":[1,{"a":2}],"status":"RUNNING","more":null})", only_running},
      {"white-space-around", " \n\t{ \"status\" : \"RUNNING\" }\r\n ", only_running},
      {"integer-elapsed-time", R"({"status":"RUNNING","elapsed_time":7})", integer_elapsed},
      {"array-form", R"(["SUCCEEDED","http://r","why","st",1.5,[2,300,250]])", full},
      {"array-form-nulls", R"(["RUNNING",null,null,null,null,null])", only_running},
      {"array-too-short", R"(["RUNNING"])", {}},
      {"array-too-long", R"(["RUNNING",null,null,null,null,null,null])", {}},
      {"status-missing", R"({"receipt_url":"http://r"})", {}},
      {"status-null", R"({"status":null})", {}},
      {"status-not-a-string", R"({"status":1})", {}},
      {"status-twice", R"({"status":"RUNNING","status":"SUCCEEDED"})", {}},
      {"unknown-member-twice", R"({"status":"RUNNING","x":1,"x":2})", {}},
      {"twice-inside-stats", R"({"status":"RUNNING","stats":{"segments":1,"segments":1,"total_cycles":1,"cycles":1}})",
       {}},
      {"stats-member-missing", R"({"status":"RUNNING","stats":{"segments":1,"total_cycles":1}})", {}},
      {"stats-negative", R"({"status":"RUNNING","stats":{"segments":-1,"total_cycles":1,"cycles":1}})", {}},
      {"stats-fraction", R"({"status":"RUNNING","stats":{"segments":1.0,"total_cycles":1,"cycles":1}})", {}},
      {"stats-above-u64", R"({"status":"RUNNING","stats":{"segments":18446744073709551616,"total_cycles":1,"cycles":1}})",
       {}},
      {"stats-not-an-object", R"({"status":"RUNNING","stats":"many"})", {}},
      {"elapsed-not-a-number", R"({"status":"RUNNING","elapsed_time":"1s"})", {}},
      {"trailing-characters", R"({"status":"RUNNING"}x)", {}},
      {"two-values", R"({"status":"RUNNING"} {})", {}},
      {"truncated", R"({"status":"RUNN)", {}},
      {"empty-body", "", {}},
      {"not-json", "<html>busy</html>", {}},
      {"a-string", R"("RUNNING")", {}},
      {"nested-too-deep", R"({"status":"RUNNING","x":)" + std::string(100, '[') + std::string(100, ']') + "}", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto got = decode_session_status_res(bytes(c.body));
    // Refused bodies are checked only for failure, not for the error text.
    if (!c.want) {
      EXPECT_FALSE(got.ok());
      continue;
    }
    ASSERT_TRUE(got.ok()) << got.error().text;
    EXPECT_EQ(*got, *c.want);
  }
}

// Upload replies decode from an object or from an array ordered url then uuid. The uuid is
// required, an image-upload reply needs only url, and a created session needs a string uuid.
TEST(VantorRecords, OtherReplies) {
  auto upload = decode_upload_res(bytes(R"({"uuid":"u-1","url":"http://put"})"));
  ASSERT_TRUE(upload.ok());
  EXPECT_EQ(upload->url, "http://put");
  EXPECT_EQ(upload->uuid, "u-1");
  auto upload_array = decode_upload_res(bytes(R"(["http://put","u-1"])"));
  ASSERT_TRUE(upload_array.ok());
  EXPECT_EQ(upload_array->uuid, "u-1");
  EXPECT_FALSE(decode_upload_res(bytes(R"({"url":"http://put"})")).ok());
  EXPECT_FALSE(decode_img_upload_res(bytes(R"({})")).ok());
  EXPECT_EQ(decode_img_upload_res(bytes(R"({"url":"x"})"))->url, "x");
  EXPECT_EQ(decode_create_sess_res(bytes(R"(["s-9"])"))->uuid, "s-9");
  EXPECT_FALSE(decode_create_sess_res(bytes(R"({"uuid":5})")).ok());
  auto snark = decode_snark_status_res(bytes(R"({"status":"FAILED","error_msg":"no gpu"})"));
  ASSERT_TRUE(snark.ok());
  EXPECT_EQ(*snark, (SnarkStatusRes{"FAILED", std::nullopt, "no gpu"}));
  // A numeric "output" member makes the snark status refused.
  EXPECT_FALSE(decode_snark_status_res(bytes(R"({"status":"SUCCEEDED","output":7})")).ok());
}

// Bodies are compact, with members in a fixed order. Empty assumptions become [] and an absent
// cycle limit becomes null. UINT64_MAX is written in full digits, and a quote or a line feed in a
// string is escaped as \" or \n.
TEST(VantorRecords, RequestBodies) {
  EXPECT_EQ(session_create_body("ab", "in-1", {}, false, std::nullopt),
            R"({"img":"ab","input":"in-1","assumptions":[],"execute_only":false,"exec_cycle_limit":null})");
  EXPECT_EQ(session_create_body("ab", "in-\"1\"", {"r-1", "r-2"}, true, UINT64_MAX),
            R"({"img":"ab","input":"in-\"1\"","assumptions":["r-1","r-2"],"execute_only":true,)"
            R"("exec_cycle_limit":18446744073709551615})");
  EXPECT_EQ(snark_create_body("s\n1"), R"({"session_id":"s\n1"})");
}

}  // namespace
}  // namespace ornix::vantor_api
