// A repeated message field kept as its elements' encodings in one buffer, not as decoded
// messages. An element costs the bytes it takes on the wire, however large its decoded form:
// a frame of many tiny or empty elements decodes within about its own size, where a list of
// messages would take a full object for each 2-byte element. Elements are checked when they
// are read from the wire and decoded again, one at a time, as they are walked; the repeated
// fields inside an element so decoded share its buffer instead of copying their part of it,
// so nested lists cost their bytes once, at any depth.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <span>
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

  size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  const_iterator begin() const { return const_iterator(this, first()); }
  const_iterator end() const { return const_iterator(this, last()); }
  std::vector<T> to_vector() const { return std::vector<T>(begin(), end()); }

  void push_back(const T& e) {
    own();
    VecSink s{*buf_};
    s.varint(encoded_len(e));
    encode_body(s, e);
    end_ = buf_->size();
    ++count_;
  }

  // The next element of a checked buffer: the field's key at `key`, its body ending at `end`,
  // right after the elements seen so far (a message's encoding keeps a list together).
  void view_next(const std::shared_ptr<Bytes>& buffer, const uint8_t* key, const uint8_t* end) {
    const size_t at = static_cast<size_t>(key - buffer->data());
    if (count_ == 0) {
      buf_ = buffer;
      begin_ = at;
      keyed_ = true;
    } else if (!keyed_ || buf_ != buffer || at != end_) {
      fatal("a checked repeated field is not in one piece");
    }
    end_ = static_cast<size_t>(end - buffer->data());
    ++count_;
  }

  // Calls `f` with each element's length and body as they stand in the buffer.
  template <typename F>
  void for_each_encoded(F&& f) const {
    for (const uint8_t* p = first(); p != last();) {
      const uint8_t* length = keyed_ ? skip_varint(p) : p;
      const Element e = element_at(p);
      f(length, static_cast<size_t>(e.body + e.len - length));
      p = e.body + e.len;
    }
  }

  // Elements are kept in the one encoding of their values: equal bodies are equal elements.
  bool operator==(const Repeated& o) const {
    if (count_ != o.count_) return false;
    for (const uint8_t *p = first(), *q = o.first(); p != last(); ) {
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
  // The buffer's own bytes, always well formed: minimal varints within bounds.
  static const uint8_t* skip_varint(const uint8_t* p) {
    while (*p >= 0x80) ++p;
    return p + 1;
  }
  // The element at `p`: its key when the buffer is a view of a message's encoding, its length,
  // its body.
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
  const uint8_t* first() const { return buf_ ? buf_->data() + begin_ : nullptr; }
  const uint8_t* last() const { return buf_ ? buf_->data() + end_ : nullptr; }

  // A buffer of this list's own, holding only its elements, lengths and bodies, to append to.
  void own() {
    if (buf_ && buf_.use_count() == 1 && !keyed_ && begin_ == 0 && end_ == buf_->size()) return;
    auto own = std::make_shared<Bytes>();
    for_each_encoded([&](const uint8_t* p, size_t n) { own->insert(own->end(), p, p + n); });
    buf_ = std::move(own);
    begin_ = 0;
    end_ = buf_->size();
    keyed_ = false;
  }

  std::shared_ptr<Bytes> buf_;  // shared with the lists decoded from it; never changed while shared
  size_t begin_ = 0, end_ = 0;
  size_t count_ = 0;
  bool keyed_ = false;  // a view of a message's encoding: each element starts with the field's key
};

}  // namespace ornix::pb
