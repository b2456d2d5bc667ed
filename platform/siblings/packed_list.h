#pragma once
// A list of records kept in their byte form (packed_bytes.h) and read back one by one.
// A Codec names the record a list takes (Record), the view it hands back (View: its
// texts are std::string_view into the list's bytes, valid while the list lives and is
// not changed), and how one is written and read:
//
//   struct Codec {
//     using Record = ...;
//     using View = ...;   // View::Record() builds the record again
//     static void Encode(const Record&, packed::Writer&);
//     static View Decode(packed::Reader&);
//   };
//
// Iterating decodes each record as it is reached and allocates nothing. Two lists are
// equal when they hold equal records in the same order: the byte form of a record is a
// function of its fields alone.

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "platform/siblings/packed_bytes.h"

namespace netconnect::sim {

// The records of a list (or of a part of a larger byte string), read-only.
template <typename Codec>
class PackedSpan {
 public:
  using Record = typename Codec::Record;
  using View = typename Codec::View;

  // Holds the view of the record it stands on, so it is an input iterator only.
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = View;
    using difference_type = std::ptrdiff_t;
    using pointer = const View*;
    using reference = const View&;

    Iterator() = default;
    Iterator(const unsigned char* at, const unsigned char* end) : m_at(at), m_end(end) { Load(); }

    const View& operator*() const { return m_view; }
    const View* operator->() const { return &m_view; }
    Iterator& operator++() {
      m_at = m_next;
      Load();
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++*this;
      return before;
    }
    bool operator==(const Iterator& other) const { return m_at == other.m_at; }
    // Where the record it stands on begins; ViewAt reads it again from there.
    const unsigned char* Where() const { return m_at; }

   private:
    void Load() {
      if (m_at == m_end) return;
      packed::Reader in(m_at);
      m_view = Codec::Decode(in);
      m_next = in.At();
    }

    const unsigned char* m_at = nullptr;
    const unsigned char* m_end = nullptr;
    const unsigned char* m_next = nullptr;
    View m_view{};
  };

  PackedSpan() = default;
  PackedSpan(const unsigned char* data, std::size_t bytes, std::size_t count)
      : m_data(data), m_bytes(bytes), m_count(count) {}

  std::size_t size() const { return m_count; }
  bool empty() const { return m_count == 0; }
  Iterator begin() const { return {m_data, m_data + m_bytes}; }
  Iterator end() const { return {m_data + m_bytes, m_data + m_bytes}; }
  // The first record; the span must not be empty.
  View front() const { return *begin(); }
  // The record that begins at `where` (an Iterator's Where()), while its bytes live.
  static View ViewAt(const unsigned char* where) {
    packed::Reader in(where);
    return Codec::Decode(in);
  }

  // Every record built again, for a caller that wants them as values.
  std::vector<Record> Records() const {
    std::vector<Record> records;
    records.reserve(m_count);
    for (const View& view : *this) records.push_back(view.Record());
    return records;
  }

  const unsigned char* Data() const { return m_data; }
  std::size_t Bytes() const { return m_bytes; }

 private:
  const unsigned char* m_data = nullptr;
  std::size_t m_bytes = 0;
  std::size_t m_count = 0;
};

template <typename Codec>
class PackedList {
 public:
  using Record = typename Codec::Record;
  using View = typename Codec::View;
  using Iterator = typename PackedSpan<Codec>::Iterator;

  PackedList() = default;
  PackedList(std::initializer_list<Record> records) {
    for (const Record& record : records) push_back(record);
  }
  // Converts, so that a vector of records can stand wherever a list is asked for.
  PackedList(const std::vector<Record>& records) {
    for (const Record& record : records) push_back(record);
  }

  void push_back(const Record& record) {
    packed::Writer out(m_bytes);
    Codec::Encode(record, out);
    ++m_count;
  }
  void clear() {
    m_bytes.clear();
    m_count = 0;
  }
  // Gives back the room a growing list keeps for more records.
  void ShrinkToFit() { m_bytes.shrink_to_fit(); }

  std::size_t size() const { return m_count; }
  bool empty() const { return m_count == 0; }
  Iterator begin() const { return Span().begin(); }
  Iterator end() const { return Span().end(); }
  View front() const { return Span().front(); }
  std::vector<Record> Records() const { return Span().Records(); }
  PackedSpan<Codec> Span() const { return {m_bytes.data(), m_bytes.size(), m_count}; }
  static View ViewAt(const unsigned char* where) { return PackedSpan<Codec>::ViewAt(where); }
  // The heap the list holds, in bytes.
  std::size_t Capacity() const { return m_bytes.capacity(); }

  bool operator==(const PackedList&) const = default;

 private:
  packed::Bytes m_bytes;
  std::size_t m_count = 0;
};

}  // namespace netconnect::sim
