#pragma once
// PARAMETER: the abstract base of the typed parameter values the library exports
// for other modules. A value keeps its binary form in a fixed buffer inside itself
// and converts it to and from a text form; each concrete class (NUMERIC, HEX, REAL,
// STRING, BINARY, RANGE) adds a type code and its own conversions.
//
// Binary interface (modules built separately rely on it):
//   - the object is the table of virtual operations, then m_nLength (unsigned
//     32-bit), then m_byData (1024 bytes, aligned for a 64-bit integer and a double);
//   - the ten virtual operations keep the order in which they are declared below;
//   - there is no virtual destructor, and the concrete classes add no data members,
//     so every value of the family has the same size. Hold values by value (or by
//     their own type); never delete one through a PARAMETER pointer.
//
// A new value is empty: m_nLength is 0 and the whole buffer is zero, the state that
// Empty() leaves. IsEmpty() looks at m_nLength alone, whatever the buffer holds.
// Inside the family the operations reach each other through the virtual operations,
// so a subclass that overrides one of them changes the behaviour of the others.
// Values hold no lock and share no state.

#include <netconnect/export.h>

#include <cstdint>
#include <string>

class NETCONNECT_API PARAMETER {
 public:
  // Size of the buffer that holds the binary form.
  static constexpr std::uint32_t kDataSize = 1024;

  // True when m_nLength is 0.
  virtual bool IsEmpty();
  // Sets m_nLength to 0 and all 1024 bytes of the buffer to zero.
  virtual void Empty();
  // The class's type code: BINARY 1, STRING 2, NUMERIC 3, RANGE 5, HEX 6, REAL 7.
  virtual int TypeId() = 0;
  // The text form; the empty string when the value is empty.
  virtual std::string ToString() = 0;
  // Reads the value from its text form.
  virtual bool FromString(const std::string& text) = 0;
  // Sets the value from bytes; what the bytes mean depends on the class.
  virtual bool SetData(const unsigned char* source, std::uint32_t length) = 0;
  // Writes the value's data form into destination, which holds at least capacity
  // bytes; never writes more than capacity bytes, and nothing when it fails.
  virtual bool GetData(unsigned char* destination, std::uint32_t capacity) = 0;
  // m_nLength; what it counts depends on the class.
  virtual std::uint32_t GetLength();
  // 0 when empty; otherwise the first eight bytes of the buffer as an unsigned
  // 64-bit integer in machine byte order.
  virtual std::uint64_t GetNumValue();
  // The first byte of the buffer.
  virtual const unsigned char* GetRawData() const;

 protected:
  std::uint32_t m_nLength = 0;
  alignas(std::uint64_t) alignas(double) unsigned char m_byData[kDataSize] = {};
};
