// A repeated message field kept as its elements' encodings, not as decoded messages. An
// element costs the bytes it takes on the wire, however large its decoded form: a frame of
// many tiny or empty elements decodes within about its own size, where a list of messages
// would take a full object for each 2-byte element. Elements are checked when they are read
// from the wire and decoded again, one at a time, as they are walked.
//
// Where the elements are:
//  - in a buffer of the list's own, each as its length and body: the lists of a message that
//    is decoded from the caller's bytes, and lists that were appended to;
//  - in a buffer shared with the list that an element was walked from, each with its key as
//    it stands in that element's encoding: the lists inside a walked element, so that nested
//    lists cost their bytes once, at any depth;
//  - in the bytes being decoded, each with its key, held by nobody: the lists inside an
//    element while it is checked, which is dropped before those bytes go (pb_codec.h's
//    read_element). Such a list is only encoded or compared, never walked.
// A checked element whose bytes are the encoding of what they decode to is kept as those
// bytes, not encoded again: so the lists inside it, which view the same bytes, are not
// copied for every list above them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "common/fatal.h"
#include "zkvm/host/protos/pb_codec.h"

namespace ornix::pb {

// T may still be incomplete where the field is declared (a message that nests itself).
template <typename T>
class Repeated {
 public:
  using value_type = T;
  static constexpr bool kRepeatedMessage = true;

  class const_iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using reference = T;
    using pointer = void;
    const_iterator() = default;
    T operator*() const {
      const Element e = list_->element_at(p_);
      T out{};
      Cursor in{e.body, e.body + e.len, &list_->buf_};
      if (!decode_body(in, in.end, out, kRecursionBudget)) fatal("a checked repeated element no longer decodes");
      return out;
    }
    const_iterator& operator++() {
      const Element e = list_->element_at(p_);
      p_ = e.body + e.len;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const const_iterator& o) const { return p_ == o.p_; }

   private:
    friend class Repeated;
    const_iterator(const Repeated* list, const uint8_t* p) : list_(list), p_(p) {}
    const Repeated* list_ = nullptr;
    const uint8_t* p_ = nullptr;
  };

  Repeated() = default;
  // Implicit, so that a list of messages converts wherever a repeated field is expected.
  Repeated(const std::vector<T>& elements) {  // NOLINT(google-explicit-constructor)
    for (const T& e : elements) push_back(e);
  }
  Repeated(const Repeated&) = default;
  Repeated& operator=(const Repeated&) = default;
  // A list moved from is empty.
  Repeated(Repeated&& o) noexcept
      : buf_(std::move(o.buf_)),
        first_(std::exchange(o.first_, nullptr)),
        last_(std::exchange(o.last_, nullptr)),
        count_(std::exchange(o.count_, 0)),
        keyed_(std::exchange(o.keyed_, false)) {}
  Repeated& operator=(Repeated&& o) noexcept {
    if (this != &o) {
      buf_ = std::move(o.buf_);  // leaves o.buf_ empty
      first_ = std::exchange(o.first_, nullptr);
      last_ = std::exchange(o.last_, nullptr);
      count_ = std::exchange(o.count_, 0);
      keyed_ = std::exchange(o.keyed_, false);
    }
    return *this;
  }

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const_iterator begin() const { return const_iterator(this, first_); }
  const_iterator end() const { return const_iterator(this, last_); }
  std::vector<T> to_vector() const { return std::vector<T>(begin(), end()); }

  void push_back(const T& e) {
    own();
    VecSink s{*buf_};
    s.varint(encoded_len(e));
    encode_body(s, e);
    appended();
  }

  // An element read from the wire, checked, whose bytes are its encoding: its key at `key` and
  // its length at `length`, both the shortest varints, its body ending at `end`. Viewed where
  // it stands when `viewable` (the bytes stay for as long as this list, see above) and when it
  // follows the elements viewed so far; copied otherwise, length and body as they came.
  void add_encoded(const uint8_t* key, const uint8_t* length, const uint8_t* end, bool viewable) {
    if (viewable && count_ == 0) {
      buf_.reset();
      first_ = key;
      keyed_ = true;
    } else if (!viewable || !keyed_ || buf_ || key != last_) {
      own();
      buf_->insert(buf_->end(), length, end);
      appended();
      return;
    }
    last_ = end;
    ++count_;
  }

  // The next element of a checked buffer: the field's key at `key`, its body ending at `end`,
  // right after the elements seen so far (a message's encoding keeps a list together).
  void view_next(const std::shared_ptr<Bytes>& buffer, const uint8_t* key, const uint8_t* end) {
    if (count_ == 0) {
      buf_ = buffer;
      first_ = key;
      keyed_ = true;
    } else if (!keyed_ || buf_ != buffer || key != last_) {
      fatal("a checked repeated field is not in one piece");
    }
    last_ = end;
    ++count_;
  }

  // Calls `f` with each element's length and body as they stand in the buffer.
  template <typename F>
  void for_each_encoded(F&& f) const {
    for (const uint8_t* p = first_; p != last_;) {
      const uint8_t* length = keyed_ ? skip_varint(p) : p;
      const Element e = element_at(p);
      f(length, static_cast<size_t>(e.body + e.len - length));
      p = e.body + e.len;
    }
  }

  // Elements are kept in the one encoding of their values: equal bodies are equal elements.
  bool operator==(const Repeated& o) const {
    if (count_ != o.count_) return false;
    for (const uint8_t *p = first_, *q = o.first_; p != last_;) {
      const Element a = element_at(p), b = o.element_at(q);
      if (a.len != b.len || std::memcmp(a.body, b.body, a.len) != 0) return false;
      p = a.body + a.len;
      q = b.body + b.len;
    }
    return true;
  }

 private:
  struct Element {
    const uint8_t* body;
    size_t len;
  };
  // The buffer's own bytes, always well formed: shortest varints within bounds.
  static const uint8_t* skip_varint(const uint8_t* p) {
    while (*p >= 0x80) ++p;
    return p + 1;
  }
  // The element at `p`: its key when the elements are a view of a message's encoding, its
  // length, its body.
  Element element_at(const uint8_t* p) const {
    if (keyed_) p = skip_varint(p);
    size_t len = 0;
    for (int shift = 0;; shift += 7) {
      const uint8_t b = *p++;
      len |= size_t(b & 0x7F) << shift;
      if (b < 0x80) break;
    }
    return {p, len};
  }

  // A buffer of this list's own, holding only its elements, lengths and bodies, to append to.
  void own() {
    if (buf_ && buf_.use_count() == 1 && !keyed_) return;
    auto own = std::make_shared<Bytes>();
    for_each_encoded([&](const uint8_t* p, size_t n) { own->insert(own->end(), p, p + n); });
    buf_ = std::move(own);
    keyed_ = false;
    first_ = buf_->data();
    last_ = first_ + buf_->size();
  }
  // After an element was appended to the buffer of the list's own, which may have moved.
  void appended() {
    first_ = buf_->data();
    last_ = first_ + buf_->size();
    ++count_;
  }

  // The buffer that holds the elements: the list's own, or shared with the lists decoded
  // from it and then never changed; none for a list without elements or one being checked.
  std::shared_ptr<Bytes> buf_;
  const uint8_t* first_ = nullptr;  // the elements, one after the other
  const uint8_t* last_ = nullptr;
  size_t count_ = 0;
  bool keyed_ = false;  // a view of a message's encoding: each element starts with the field's key
};

}  // namespace ornix::pb
