// The pprof encoding: the bytes of the file head, string table, mappings, samples and the
// leaving out of default fields; and the writing of the profile file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "zkvm/codec/protobuf_wire.h"
#include "zkvm/host/server/exec/profiler/pprof_encode.h"
#include "zkvm/host/server/exec/profiler/profile_record.h"

namespace ornix::profiler {
namespace {

using Bytes = std::vector<uint8_t>;

// Joins byte runs in order, to build an expected encoding out of its fields.
Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// Builds a length-delimited field: the key byte, a one-byte length, then the text. A one-byte
// length only holds for texts under 128 bytes.
Bytes text(uint8_t key, std::string_view s) {
  Bytes out{key, uint8_t(s.size())};
  out.insert(out.end(), s.begin(), s.end());
  return out;
}

// Field 1 (sample_type) holds a pair that names string 1 as type and string 2 as unit. These are
// the same bytes as the first row of ValueTypeFields.
const Bytes kHead = {0x0A, 0x04, 0x08, 0x01, 0x10, 0x02};
// Field 6 is the string table, with key 0x32 = 6<<3|2. The empty string comes first so index 0 is
// empty, then cycles, count and unknown at indices 1 to 3.
const Bytes kStrings = cat({{0x32, 0x00}, text(0x32, "cycles"), text(0x32, "count"), text(0x32, "unknown")});

TEST(PprofEncodePair, ValueTypeFields) {
  struct Case {
    uint32_t field;
    int64_t first, second;
    Bytes want;
  };
  // Zero members are left out, but the pair itself is still written: {11,0,0} gives key 0x5A
  // (11<<3|2) and length 0. 300 is the varint 0xAC 0x02, and -1 takes ten varint bytes, so its
  // length is 0x0B.
  const Case cases[] = {
      {1, 1, 2, {0x0A, 0x04, 0x08, 0x01, 0x10, 0x02}},
      {11, 0, 0, {0x5A, 0x00}},
      {1, 0, 5, {0x0A, 0x02, 0x10, 0x05}},
      {1, 300, 0, {0x0A, 0x03, 0x08, 0xAC, 0x02}},
      {1, -1, 0, {0x0A, 0x0B, 0x08, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
      {20, 1, 1, {0xA2, 0x01, 0x04, 0x08, 0x01, 0x10, 0x01}},  // a field number past 15 takes a two-byte key
  };
  for (const Case& c : cases) {
    Bytes out{0xEE};  // appends after what is there
    pprof_encode_pair(c.field, c.first, c.second, out);
    EXPECT_EQ(out, cat({{0xEE}, c.want})) << c.field << " " << c.first << " " << c.second;
    // The size function must agree with the bytes actually written, for every row.
    EXPECT_EQ(pprof_pair_size(c.field, c.first, c.second), c.want.size());
  }
}

// A fresh builder's profile writes only the sample type and the four initial strings.
TEST(PprofEncoding, NewProfileIsHeadAndFirstStrings) {
  ProfileBuilder b;
  EXPECT_EQ(encode_pprof(b.profile()), cat({kHead, kStrings}));
}

TEST(PprofEncoding, MappingOfAKnownSegment) {
  ProfileBuilder b;
  PprofMapping m;
  m.id = 1;
  m.memory_start = 0x00200800;
  m.memory_limit = 0x00200800 + 0x1EE34;
  m.file_offset = 0x800;
  m.filename = kStringUnknown;
  m.has_functions = m.has_line_numbers = m.has_inline_frames = true;
  b.profile().mapping.push_back(m);
  // Field 3 (key 0x1A) holds 23 bytes: id 1, start 0x200800 as 0x80 0x90 0x80 0x01, the limit,
  // offset 0x800, and filename (field 5) set to 3. The three true flags are fields 7, 9 and 10,
  // while the false field 8 is left out. Field 3 sorts before the strings.
  const Bytes mapping = {0x1A, 0x17, 0x08, 0x01, 0x10, 0x80, 0x90, 0x80, 0x01, 0x18, 0xB4, 0xEC, 0x87,
                         0x01, 0x20, 0x80, 0x10, 0x28, 0x03, 0x38, 0x01, 0x48, 0x01, 0x50, 0x01};
  EXPECT_EQ(encode_pprof(b.profile()), cat({kHead, mapping, kStrings}));
}

TEST(PprofEncoding, SamplesLocationsAndFunctions) {
  struct Case {
    const char* what;
    std::function<void(PprofProfile&)> fill;
    Bytes field;  // the bytes between the head and the string table
  };
  // Zero addresses, mapping ids, line numbers and file names are all omitted, while ids and
  // non-zero values are written as varints inside their nested message.
  const Case cases[] = {
      {"a sample with one small location id and a small count",
       [](PprofProfile& p) { p.sample.push_back({{5}, {9}, {}}); },
       {0x12, 0x06, 0x0A, 0x01, 0x05, 0x12, 0x01, 0x09}},
      {"packed ids and a count over one byte",
       [](PprofProfile& p) { p.sample.push_back({{1, 200}, {300}, {}}); },
       {0x12, 0x09, 0x0A, 0x03, 0x01, 0xC8, 0x01, 0x12, 0x02, 0xAC, 0x02}},
      {"a location at address 0 without mapping, its line 0",
       [](PprofProfile& p) { p.location.push_back({1, 0, 0, {{3, 0}}, false}); },
       {0x22, 0x06, 0x08, 0x01, 0x22, 0x02, 0x08, 0x03}},
      {"a location with mapping, address and line",
       [](PprofProfile& p) { p.location.push_back({2, 1, 0x10, {{1, 7}}, false}); },
       {0x22, 0x0C, 0x08, 0x02, 0x10, 0x01, 0x18, 0x10, 0x22, 0x04, 0x08, 0x01, 0x10, 0x07}},
      {"a function without file name",
       [](PprofProfile& p) { p.function.push_back({1, 4, 0, 0, 0}); },
       {0x2A, 0x04, 0x08, 0x01, 0x10, 0x04}},
      {"a function with file name",
       [](PprofProfile& p) { p.function.push_back({2, 4, 0, 3, 0}); },
       {0x2A, 0x06, 0x08, 0x02, 0x10, 0x04, 0x20, 0x03}},
      {"an empty nested message is still written",
       [](PprofProfile& p) { p.sample.push_back({}); },
       {0x12, 0x00}},
  };
  for (const Case& c : cases) {
    ProfileBuilder b;
    c.fill(b.profile());
    const Bytes got = encode_pprof(b.profile());
    // Samples come before the strings; locations and functions too (fields 2, 4, 5 < 6).
    EXPECT_EQ(got, cat({kHead, c.field, kStrings})) << c.what;
    EXPECT_EQ(pprof_encoded_size(b.profile()), got.size()) << c.what;
  }
}

// Fields numbered past 6 follow the string table. time_nanos -1 takes ten varint bytes,
// period_type {0,0} is still written as 0x5A 0x00, and the unset fields 8 and 10 are absent.
TEST(PprofEncoding, ScalarFieldsAfterTheStringTable) {
  ProfileBuilder b;
  PprofProfile& p = b.profile();
  p.drop_frames = 1;
  p.time_nanos = -1;
  p.period_type = PprofValueType{0, 0};
  p.period = 3;
  p.comment = {1, 2};
  p.default_sample_type = 1;
  const Bytes tail = {0x38, 0x01, 0x48, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01,
                      0x5A, 0x00, 0x60, 0x03, 0x6A, 0x02, 0x01, 0x02, 0x70, 0x01};
  EXPECT_EQ(encode_pprof(p), cat({kHead, kStrings, tail}));
}

}  // namespace
}  // namespace ornix::profiler
