#pragma once
// What this library imports from the maker's common library (libCommon).

#include <cstdint>
#include <memory>

#include "plugin/export.h"

// A mutex for the threads of one process. Our libCommon makes it recursive, so a
// thread holding it may lock it again.
class COMMON_API JMutex {
 public:
  JMutex();
  ~JMutex();
  JMutex(const JMutex&) = delete;
  JMutex& operator=(const JMutex&) = delete;
  int Init();
  int Lock();
  int Unlock();

 private:
  struct Impl;
  std::unique_ptr<Impl> m_pImpl;
};

// Count of 16-bit units before the first unit of value 0. The pointer must not be null.
COMMON_API std::uint32_t VELK_wcslen(const unsigned short* text);

class COMMON_API CGlobalFunction {
 public:
  // buffer null and size 0: the value's length in units, without terminator.
  // Otherwise writes at most size units of the value into buffer.
  static int GetSetting(const unsigned short* first, const unsigned short* second, unsigned short* buffer,
                        int size);
  // Stores the value durably; true on success.
  static bool SetSetting(const unsigned short* first, const unsigned short* second, const unsigned short* value);
  // buffer null and size 0: the units needed, without terminator. Otherwise writes at most size units.
  static int MultiByteToWideChar(const char* source, unsigned short* buffer, int size, int selector);
  // buffer null and size 0: the bytes needed, without terminator. Otherwise writes at most size bytes.
  static int WideCharToMultiByte(const unsigned short* source, char* buffer, int size, int selector);
  // Writes the user data directory as NUL-terminated UTF-16 text.
  static int GetUserDataDirectory(unsigned short* buffer, int size);
};
