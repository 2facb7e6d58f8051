/*
 * Serializes a PprofProfile into one Profile message in two passes that must agree:
 * pprof_encoded_size sums the size of every field, and encode_pprof reserves that many bytes and
 * writes the fields in the same order. Each nested message has a body_size and put_body pair; the
 * writer emits a length prefix from body_size and then the body, so a field added to one of the
 * pair must be added to the other. After writing, a length mismatch or a change of capacity ends
 * the process through fatal.
 */
#include "zkvm/host/server/exec/profiler/pprof_encode.h"

#include "common/fatal.h"
#include "zkvm/codec/protobuf_wire.h"

namespace ornix::profiler {

namespace pw = protobuf_wire;

namespace {

using Out = std::vector<uint8_t>;

// Field numbers of the Profile message.
enum ProfileField : uint32_t {
  // Numbered consecutively from 1, so kSampleType is 1 and kDefaultSampleType is 14; the write
  // order is fixed by encode_pprof, not by this list.
  kSampleType = 1, kSample, kMapping, kLocation, kFunction, kStringTable, kDropFrames,
  kKeepFrames, kTimeNanos, kDurationNanos, kPeriodType, kPeriod, kComment, kDefaultSampleType,
};

// Reinterprets a signed value as its two's-complement bits, so -1 is passed on as 2^64 - 1.
uint64_t u(int64_t v) { return uint64_t(v); }

// ---- Label
size_t body_size(const PprofLabel& l) {
  return pw::int_field_size(1, u(l.key)) + pw::int_field_size(2, u(l.str)) +
         pw::int_field_size(3, u(l.num)) + pw::int_field_size(4, u(l.num_unit));
}
void put_body(Out& out, const PprofLabel& l) {
  pw::put_int_field(out, 1, u(l.key));
  pw::put_int_field(out, 2, u(l.str));
  pw::put_int_field(out, 3, u(l.num));
  pw::put_int_field(out, 4, u(l.num_unit));
}

// ---- Sample
size_t body_size(const PprofSample& s) {
  // Location ids and values are packed repeated fields; each label adds its own tag and length
  // prefix around its body size.
  size_t n = pw::packed_field_size(1, std::span(s.location_id)) + pw::packed_field_size(2, std::span(s.value));
  for (const PprofLabel& l : s.label) n += pw::length_delimited_size(3, body_size(l));
  return n;
}
void put_body(Out& out, const PprofSample& s) {
  pw::put_packed_field(out, 1, std::span(s.location_id));
  pw::put_packed_field(out, 2, std::span(s.value));
  for (const PprofLabel& l : s.label) {
    pw::put_length_prefix(out, 3, body_size(l));
    put_body(out, l);
  }
}

// ---- Mapping
size_t body_size(const PprofMapping& m) {
  return pw::int_field_size(1, m.id) + pw::int_field_size(2, m.memory_start) +
         pw::int_field_size(3, m.memory_limit) + pw::int_field_size(4, m.file_offset) +
         pw::int_field_size(5, u(m.filename)) + pw::int_field_size(6, u(m.build_id)) +
         pw::bool_field_size(7, m.has_functions) + pw::bool_field_size(8, m.has_filenames) +
         pw::bool_field_size(9, m.has_line_numbers) + pw::bool_field_size(10, m.has_inline_frames);
}
void put_body(Out& out, const PprofMapping& m) {
  pw::put_int_field(out, 1, m.id);
  pw::put_int_field(out, 2, m.memory_start);
  pw::put_int_field(out, 3, m.memory_limit);
  pw::put_int_field(out, 4, m.file_offset);
  pw::put_int_field(out, 5, u(m.filename));
  pw::put_int_field(out, 6, u(m.build_id));
  pw::put_bool_field(out, 7, m.has_functions);
  pw::put_bool_field(out, 8, m.has_filenames);
  pw::put_bool_field(out, 9, m.has_line_numbers);
  pw::put_bool_field(out, 10, m.has_inline_frames);
}

// ---- Line
size_t body_size(const PprofLine& l) {
  return pw::int_field_size(1, l.function_id) + pw::int_field_size(2, u(l.line));
}
void put_body(Out& out, const PprofLine& l) {
  pw::put_int_field(out, 1, l.function_id);
  pw::put_int_field(out, 2, u(l.line));
}

// ---- Location
size_t body_size(const PprofLocation& l) {
  size_t n = pw::int_field_size(1, l.id) + pw::int_field_size(2, l.mapping_id) +
             pw::int_field_size(3, l.address);
  // Each line is a nested message counted between the address and is_folded, matching the order in
  // put_body.
  for (const PprofLine& line : l.line) n += pw::length_delimited_size(4, body_size(line));
  return n + pw::bool_field_size(5, l.is_folded);
}
void put_body(Out& out, const PprofLocation& l) {
  pw::put_int_field(out, 1, l.id);
  pw::put_int_field(out, 2, l.mapping_id);
  pw::put_int_field(out, 3, l.address);
  for (const PprofLine& line : l.line) {
    pw::put_length_prefix(out, 4, body_size(line));
    put_body(out, line);
  }
  pw::put_bool_field(out, 5, l.is_folded);
}

// ---- Function
size_t body_size(const PprofFunction& f) {
  return pw::int_field_size(1, f.id) + pw::int_field_size(2, u(f.name)) +
         pw::int_field_size(3, u(f.system_name)) + pw::int_field_size(4, u(f.filename)) +
         pw::int_field_size(5, u(f.start_line));
}
void put_body(Out& out, const PprofFunction& f) {
  pw::put_int_field(out, 1, f.id);
  pw::put_int_field(out, 2, u(f.name));
  pw::put_int_field(out, 3, u(f.system_name));
  pw::put_int_field(out, 4, u(f.filename));
  pw::put_int_field(out, 5, u(f.start_line));
}

template <typename T>
size_t repeated_size(uint32_t field, const std::vector<T>& items) {
  size_t n = 0;
  for (const T& item : items) n += pw::length_delimited_size(field, body_size(item));
  return n;
}
template <typename T>
void put_repeated(Out& out, uint32_t field, const std::vector<T>& items) {
  for (const T& item : items) {
    pw::put_length_prefix(out, field, body_size(item));
    put_body(out, item);
  }
}

}  // namespace

size_t pprof_encoded_size(const PprofProfile& p) {
  size_t n = 0;
  for (const PprofValueType& v : p.sample_type) n += pprof_pair_size(kSampleType, v.type, v.unit);
  n += repeated_size(kSample, p.sample) + repeated_size(kMapping, p.mapping) +
       repeated_size(kLocation, p.location) + repeated_size(kFunction, p.function);
  // String table entries are length-delimited bytes with no nested body, so their length is just
  // the string size.
  for (const std::string& s : p.string_table) n += pw::length_delimited_size(kStringTable, s.size());
  n += pw::int_field_size(kDropFrames, u(p.drop_frames)) + pw::int_field_size(kKeepFrames, u(p.keep_frames)) +
       pw::int_field_size(kTimeNanos, u(p.time_nanos)) +
       pw::int_field_size(kDurationNanos, u(p.duration_nanos));
  // period_type is counted only when present, while the scalar fields around it are always passed
  // to the size and write helpers.
  if (p.period_type) n += pprof_pair_size(kPeriodType, p.period_type->type, p.period_type->unit);
  n += pw::int_field_size(kPeriod, u(p.period)) + pw::packed_field_size(kComment, std::span(p.comment)) +
       pw::int_field_size(kDefaultSampleType, u(p.default_sample_type));
  return n;
}

std::vector<uint8_t> encode_pprof(const PprofProfile& p) {
  const size_t size = pprof_encoded_size(p);
  Out out;
  // Reserving the exact size means a correct write never reallocates; capacity is recorded so that
  // a reallocation can be detected.
  out.reserve(size);
  const size_t capacity = out.capacity();
  for (const PprofValueType& v : p.sample_type) pprof_encode_pair(kSampleType, v.type, v.unit, out);
  put_repeated(out, kSample, p.sample);
  put_repeated(out, kMapping, p.mapping);
  put_repeated(out, kLocation, p.location);
  put_repeated(out, kFunction, p.function);
  for (const std::string& s : p.string_table) pw::put_bytes_field(out, kStringTable, s);
  pw::put_int_field(out, kDropFrames, u(p.drop_frames));
  pw::put_int_field(out, kKeepFrames, u(p.keep_frames));
  pw::put_int_field(out, kTimeNanos, u(p.time_nanos));
  pw::put_int_field(out, kDurationNanos, u(p.duration_nanos));
  if (p.period_type) pprof_encode_pair(kPeriodType, p.period_type->type, p.period_type->unit, out);
  pw::put_int_field(out, kPeriod, u(p.period));
  pw::put_packed_field(out, kComment, std::span(p.comment));
  pw::put_int_field(out, kDefaultSampleType, u(p.default_sample_type));
  // A differing size or any growth of capacity shows that the size pass and the write pass
  // disagree, and the process ends rather than returning a buffer of unexpected length.
  if (out.size() != size || out.capacity() != capacity) fatal("pprof encoding: written size differs from the computed size");
  return out;
}

}  // namespace ornix::profiler
