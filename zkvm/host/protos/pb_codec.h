// The protobuf codec of the client-server messages. Each message struct describes its fields
// once (number, name, member) in `fields()`; the writer and the reader below walk that list.
//
// Writing: fields in list order (ascending numbers), proto3 presence rules by member type:
//   uint32_t, uint64_t, int32_t, bool     singular varint, left out at 0 / false
//   std::string, Bytes                    singular, left out when empty
//   std::optional<uint32_t|uint64_t>      optional scalar, written whenever set
//   std::optional<Message>                optional message, written whenever present
//   std::vector<uint32_t>                 packed repeated, left out when empty
//   std::vector<std::string|Message>      repeated, one field per element
//   Repeated<Message>                     the same, elements kept encoded (pb_repeated.h)
//   StringMap                             map<string, string>, one entry message per pair
//   Oneof                                 std::variant<std::monostate, ...>: the present
//                                         member is always written, also when zero or empty
// Reading: unknown fields skipped by wire type (groups to their matching end), a nesting
// budget of 100 message levels, merging of repeated fields and messages, and the error text
// "failed to decode Protobuf message: " with the path of the fields passed, innermost first.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <tuple>
#include <type_traits>
#include <variant>
#include <vector>

#include "common/error.h"

namespace ornix::pb {

using Bytes = std::vector<uint8_t>;
using StringMap = std::map<std::string, std::string>;

inline constexpr uint32_t kRecursionBudget = 100;

template <typename M, typename T>
struct Field {
  uint32_t number;
  const char* name;
  T M::*member;
};
template <typename M, typename T>
Field(uint32_t, const char*, T M::*) -> Field<M, T>;

// A oneof: `numbers[i]` is the field number of variant alternative i + 1.
template <typename M, typename V, size_t N>
struct Oneof {
  const char* name;
  V M::*member;
  std::array<uint32_t, N> numbers;
};
template <typename M, typename V, size_t N>
Oneof(const char*, V M::*, const uint32_t (&)[N]) -> Oneof<M, V, N>;

template <typename T>
concept Message = requires { T::kName; T::fields(); };
template <typename T>
concept RepeatedMessage = requires { T::kRepeatedMessage; };

template <typename T>
struct is_oneof_variant : std::false_type {};
template <typename... A>
struct is_oneof_variant<std::variant<std::monostate, A...>> : std::true_type {};

// ---- decode errors ----------------------------------------------------------------------

struct DecodeError {
  std::string description;
  std::vector<std::string> path;  // "Message.field", innermost first

  DecodeError& push(const char* message, const char* field) {
    path.push_back(std::string(message) + "." + field);
    return *this;
  }
  std::string message() const;
  Error to_error() const { return Error(message()); }
};
using DecodeStatus = Expected<void, DecodeError>;
template <typename T>
using DecodeResult = Expected<T, DecodeError>;

enum class WireType : uint32_t { Varint = 0, SixtyFourBit = 1, LengthDelimited = 2, StartGroup = 3, EndGroup = 4, ThirtyTwoBit = 5 };
const char* wire_type_name(WireType wt);

// ---- low-level writing --------------------------------------------------------------------

inline size_t varint_len(uint64_t v) {
  size_t n = 1;
  while (v >= 0x80) {
    v >>= 7;
    ++n;
  }
  return n;
}

// The varint's bytes, written to `out`; their count.
inline constexpr size_t kMaxVarintBytes = 10;
inline size_t varint_bytes(uint64_t v, uint8_t (&out)[kMaxVarintBytes]) {
  size_t n = 0;
  while (v >= 0x80) {
    out[n++] = static_cast<uint8_t>(v | 0x80);
    v >>= 7;
  }
  out[n++] = static_cast<uint8_t>(v);
  return n;
}

// Counts bytes, or appends them.
struct SizeSink {
  size_t n = 0;
  void varint(uint64_t v) { n += varint_len(v); }
  void raw(const void*, size_t len) { n += len; }
};
struct VecSink {
  std::vector<uint8_t>& out;
  void varint(uint64_t v) {
    uint8_t b[kMaxVarintBytes];
    raw(b, varint_bytes(v, b));
  }
  void raw(const void* p, size_t len) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + len);
  }
};

template <typename S>
void put_key(S& s, uint32_t number, WireType wt) {
  s.varint((uint64_t(number) << 3) | uint32_t(wt));
}

template <Message M>
size_t encoded_len(const M& m);
template <typename S, Message M>
void encode_body(S& s, const M& m);

// The present value of one field, written whatever its value (oneof members, elements).
template <typename S, typename T>
void put_present(S& s, uint32_t number, const T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    put_key(s, number, WireType::Varint);
    s.varint(v ? 1 : 0);
  } else if constexpr (std::is_same_v<T, int32_t>) {
    put_key(s, number, WireType::Varint);
    s.varint(static_cast<uint64_t>(static_cast<int64_t>(v)));
  } else if constexpr (std::is_same_v<T, uint32_t> || std::is_same_v<T, uint64_t>) {
    put_key(s, number, WireType::Varint);
    s.varint(v);
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, Bytes>) {
    put_key(s, number, WireType::LengthDelimited);
    s.varint(v.size());
    s.raw(v.data(), v.size());
  } else if constexpr (Message<T>) {
    put_key(s, number, WireType::LengthDelimited);
    s.varint(encoded_len(v));
    encode_body(s, v);
  } else {
    static_assert(sizeof(T) == 0, "no wire form for this member type");
  }
}

template <typename S, typename T>
void put_field(S& s, uint32_t number, const T& v) {
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t> ||
                std::is_same_v<T, uint64_t>) {
    if (v != T{}) put_present(s, number, v);
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, Bytes>) {
    if (!v.empty()) put_present(s, number, v);
  } else if constexpr (std::is_same_v<T, std::vector<uint32_t>>) {
    if (v.empty()) return;
    size_t body = 0;
    for (uint32_t w : v) body += varint_len(w);
    put_key(s, number, WireType::LengthDelimited);
    s.varint(body);
    for (uint32_t w : v) s.varint(w);
  } else if constexpr (std::is_same_v<T, StringMap>) {
    for (const auto& [key, value] : v) {
      const size_t body = (key.empty() ? 0 : 1 + varint_len(key.size()) + key.size()) +
                          (value.empty() ? 0 : 1 + varint_len(value.size()) + value.size());
      put_key(s, number, WireType::LengthDelimited);
      s.varint(body);
      put_field(s, 1, key);
      put_field(s, 2, value);
    }
  } else if constexpr (RepeatedMessage<T>) {
    v.for_each_encoded([&](const uint8_t* element, size_t len) {
      put_key(s, number, WireType::LengthDelimited);
      s.raw(element, len);
    });
  } else if constexpr (requires { typename T::value_type; v.has_value(); }) {
    if (v.has_value()) put_present(s, number, *v);
  } else if constexpr (requires { typename T::value_type; v.begin(); }) {
    for (const auto& e : v) put_present(s, number, e);
  } else {
    put_present(s, number, v);
  }
}

template <typename S, typename M, typename T>
void put_descriptor(S& s, const M& m, const Field<M, T>& f) {
  put_field(s, f.number, m.*(f.member));
}
template <typename S, typename M, typename V, size_t N>
void put_descriptor(S& s, const M& m, const Oneof<M, V, N>& f) {
  const V& v = m.*(f.member);
  [&]<size_t... I>(std::index_sequence<I...>) {
    ((v.index() == I + 1 ? put_present(s, f.numbers[I], std::get<I + 1>(v)) : void()), ...);
  }(std::make_index_sequence<N>());
}

template <typename S, Message M>
void encode_body(S& s, const M& m) {
  std::apply([&](const auto&... f) { (put_descriptor(s, m, f), ...); }, M::fields());
}

template <Message M>
size_t encoded_len(const M& m) {
  SizeSink s;
  encode_body(s, m);
  return s.n;
}

// The message's bytes, in one allocation of exactly their length.
template <Message M>
Bytes encode(const M& m) {
  Bytes out;
  out.reserve(encoded_len(m));
  VecSink s{out};
  encode_body(s, m);
  return out;
}
// Appends the message's bytes.
template <Message M>
void encode_append(std::vector<uint8_t>& out, const M& m) {
  VecSink s{out};
  encode_body(s, m);
}

// ---- low-level reading --------------------------------------------------------------------

struct Cursor {
  const uint8_t* p;
  const uint8_t* end;
  // Set for the bytes of an element that a Repeated holds, checked when they came in: the
  // repeated fields inside it are then views of that buffer, neither decoded nor copied.
  const std::shared_ptr<Bytes>* checked = nullptr;
  // Set while an element of a repeated field is checked: what is decoded then is dropped
  // before these bytes go, so the repeated fields inside the element may view them.
  bool checking = false;
  // Where the key of the field being read starts.
  const uint8_t* key = nullptr;
};

DecodeResult<uint64_t> read_varint(Cursor& in);
// The key's field number and wire type, checked.
DecodeStatus read_key(Cursor& in, uint32_t& number, WireType& wt);
// A length prefix that fits in what is left of the input.
DecodeResult<size_t> read_length(Cursor& in);
DecodeStatus skip_field(Cursor& in, uint32_t number, WireType wt, uint32_t budget);
DecodeStatus expect_wire_type(WireType found, WireType wanted);
DecodeStatus check_utf8(const std::string& s);

template <Message M>
DecodeStatus decode_body(Cursor& in, const uint8_t* limit, M& m, uint32_t budget);

// Reads one value of type T (a oneof member, an element, or a singular field), merging into
// what `v` holds.
template <typename T>
DecodeStatus read_value(Cursor& in, WireType wt, T& v, uint32_t budget) {
  if constexpr (std::is_same_v<T, bool> || std::is_same_v<T, int32_t> || std::is_same_v<T, uint32_t> ||
                std::is_same_v<T, uint64_t>) {
    ORNIX_TRY(expect_wire_type(wt, WireType::Varint));
    ORNIX_ASSIGN_OR_RETURN(uint64_t x, read_varint(in));
    if constexpr (std::is_same_v<T, bool>)
      v = x != 0;
    else
      v = static_cast<T>(x);
    return {};
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, Bytes>) {
    ORNIX_TRY(expect_wire_type(wt, WireType::LengthDelimited));
    ORNIX_ASSIGN_OR_RETURN(size_t len, read_length(in));
    v.assign(reinterpret_cast<const typename T::value_type*>(in.p),
             reinterpret_cast<const typename T::value_type*>(in.p + len));
    in.p += len;
    if constexpr (std::is_same_v<T, std::string>) ORNIX_TRY(check_utf8(v));
    return {};
  } else if constexpr (Message<T>) {
    ORNIX_TRY(expect_wire_type(wt, WireType::LengthDelimited));
    if (budget == 0) return DecodeError{"recursion limit reached", {}};
    ORNIX_ASSIGN_OR_RETURN(size_t len, read_length(in));
    return decode_body(in, in.p + len, v, budget - 1);
  } else {
    static_assert(sizeof(T) == 0, "no wire form for this member type");
  }
}

// One pair of a map<string, string>.
struct MapEntry {
  std::string key, value;
  static constexpr const char* kName = "MapEntry";
  static constexpr auto fields() { return std::tuple{Field{1, "key", &MapEntry::key}, Field{2, "value", &MapEntry::value}}; }
};

// Compares an encoding, as it is written, with bytes: `same` while they agree. Bytes written
// from the very place they are compared with (the elements of a list that views them) agree
// without a look: a list inside is walked element by element, its bodies not compared.
struct MatchSink {
  const uint8_t* p;
  const uint8_t* end;
  bool same = true;
  void varint(uint64_t v) {
    uint8_t b[kMaxVarintBytes];
    raw(b, varint_bytes(v, b));
  }
  void raw(const void* q, size_t len) {
    if (!same) return;
    if (len > size_t(end - p) || (q != p && len != 0 && std::memcmp(q, p, len) != 0)) {
      same = false;
      return;
    }
    p += len;
  }
};

// Whether the bytes [body, end) are the encoding of `m`.
template <Message M>
bool is_encoding_of(const M& m, const uint8_t* body, const uint8_t* end) {
  MatchSink s{body, end};
  encode_body(s, m);
  return s.same && s.p == end;
}

// One element of a repeated message field, its key read. Decoded whole, so that a fault is
// found here with its path, the lists inside it viewing the input. Then kept as the bytes it
// came in when they are its encoding, as they are unless they hold unknown fields, fields out
// of order, met twice or apart, zeros written out or longer varints than needed: so the
// lists inside it are not copied again for every list above them. Otherwise kept as its
// encoding, which copies the lists inside it: bytes that our encoder does not write are
// copied once for every list above them, as every element was before.
template <typename L>
DecodeStatus read_element(Cursor& in, uint32_t number, WireType wt, L& list, uint32_t budget) {
  const uint8_t* key = in.key;
  const uint8_t* length = in.p;
  typename L::value_type e{};
  const bool checking = in.checking;
  in.checking = true;
  DecodeStatus st = read_value(in, wt, e, budget);
  in.checking = checking;
  if (!st) return st;
  const uint8_t* body = length;
  while (*body++ >= 0x80) {
  }
  if (size_t(length - key) == varint_len((uint64_t(number) << 3) | uint32_t(wt)) &&
      size_t(body - length) == varint_len(size_t(in.p - body)) && is_encoding_of(e, body, in.p)) {
    // Viewed in place inside an element being checked, which is dropped before the input
    // goes; a list of the message decoded from the caller's bytes copies them.
    list.add_encoded(key, length, in.p, checking);
  } else {
    list.push_back(e);
  }
  return {};
}

template <typename T>
DecodeStatus read_field(Cursor& in, WireType wt, T& v, uint32_t budget) {
  if constexpr (std::is_same_v<T, std::vector<uint32_t>>) {
    if (wt == WireType::Varint) {
      ORNIX_ASSIGN_OR_RETURN(uint64_t x, read_varint(in));
      v.push_back(static_cast<uint32_t>(x));
      return {};
    }
    ORNIX_TRY(expect_wire_type(wt, WireType::LengthDelimited));
    ORNIX_ASSIGN_OR_RETURN(size_t len, read_length(in));
    const uint8_t* limit = in.p + len;
    while (in.p < limit) {
      ORNIX_ASSIGN_OR_RETURN(uint64_t x, read_varint(in));
      v.push_back(static_cast<uint32_t>(x));
    }
    if (in.p != limit) return DecodeError{"delimited length exceeded", {}};
    return {};
  } else if constexpr (std::is_same_v<T, StringMap>) {
    MapEntry entry;
    ORNIX_TRY(read_value(in, wt, entry, budget));
    v[std::move(entry.key)] = std::move(entry.value);
    return {};
  } else if constexpr (requires { typename T::value_type; v.has_value(); }) {
    if (!v.has_value()) v.emplace();
    return read_value(in, wt, *v, budget);
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, Bytes>) {
    return read_value(in, wt, v, budget);
  } else if constexpr (requires { typename T::value_type; v.emplace_back(); }) {
    typename T::value_type e{};
    ORNIX_TRY(read_value(in, wt, e, budget));
    v.push_back(std::move(e));
    return {};
  } else {
    return read_value(in, wt, v, budget);
  }
}

// Tries one descriptor against the field number; `handled` tells whether it matched.
template <typename M, typename T>
DecodeStatus read_descriptor(Cursor& in, uint32_t number, WireType wt, M& m, const Field<M, T>& f,
                             uint32_t budget, bool& handled) {
  if (handled || number != f.number) return {};
  handled = true;
  DecodeStatus st;
  if constexpr (RepeatedMessage<T>) {
    if (in.checked) {
      const uint8_t* key = in.key;
      ORNIX_ASSIGN_OR_RETURN(size_t len, read_length(in));
      in.p += len;
      (m.*(f.member)).view_next(*in.checked, key, in.p);
      return {};
    }
    st = read_element(in, number, wt, m.*(f.member), budget);
  } else {
    st = read_field(in, wt, m.*(f.member), budget);
  }
  if (!st) return std::move(st.error().push(M::kName, f.name));
  return {};
}
template <typename M, typename V, size_t N>
DecodeStatus read_descriptor(Cursor& in, uint32_t number, WireType wt, M& m, const Oneof<M, V, N>& f,
                             uint32_t budget, bool& handled) {
  if (handled) return {};
  V& v = m.*(f.member);
  DecodeStatus st;
  [&]<size_t... I>(std::index_sequence<I...>) {
    (([&] {
       if (handled || number != f.numbers[I]) return;
       handled = true;
       // The same member again merges into its value; another member starts afresh.
       if (v.index() != I + 1) v.template emplace<I + 1>();
       st = read_value(in, wt, std::get<I + 1>(v), budget);
     }()),
     ...);
  }(std::make_index_sequence<N>());
  if (!st) return std::move(st.error().push(M::kName, f.name));
  return {};
}

template <Message M>
DecodeStatus decode_body(Cursor& in, const uint8_t* limit, M& m, uint32_t budget) {
  while (in.p < limit) {
    uint32_t number = 0;
    WireType wt{};
    in.key = in.p;
    ORNIX_TRY(read_key(in, number, wt));
    bool handled = false;
    DecodeStatus st;
    std::apply(
        [&](const auto&... f) {
          ((st ? (st = read_descriptor(in, number, wt, m, f, budget, handled), 0) : 0), ...);
        },
        M::fields());
    if (!st) return st;
    if (!handled) ORNIX_TRY(skip_field(in, number, wt, budget));
  }
  if (in.p != limit) return DecodeError{"delimited length exceeded", {}};
  return {};
}

// Decodes a top-level message: fields until the bytes end, a fresh nesting budget.
template <Message M>
DecodeResult<M> decode_message(std::span<const uint8_t> bytes) {
  M m{};
  Cursor in{bytes.data(), bytes.data() + bytes.size()};
  ORNIX_TRY(decode_body(in, in.end, m, kRecursionBudget));
  return m;
}

// decode_message with the error turned into the project's error value.
template <Message M>
Result<M> decode(std::span<const uint8_t> bytes) {
  auto r = decode_message<M>(bytes);
  if (!r) return r.error().to_error();
  return std::move(r).value();
}

}  // namespace ornix::pb
