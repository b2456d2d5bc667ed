#pragma once
// What this library imports from the maker's common library (libCommon).

#include <netconnect/export.h>

#include <cstdint>
#include <memory>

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

// Settings, code pages and the user data directory.
//
// Every operation with a buffer follows one rule: a null buffer asks for the size (the
// answer is the length without terminator); otherwise at most `size` elements are
// written, followed by a terminator when there is room, and the answer is the count
// of elements written. A failure writes nothing and answers 0.
//
// User data directory: $NETCONNECT_DATA_DIR when set and not empty; otherwise
// $XDG_DATA_HOME/netconnect (XDG_DATA_HOME absolute), else $HOME/.local/share/netconnect.
// The settings live there in the SQLite file settings.sqlite3, one row per pair of
// names; several threads and processes may read and write at once.
//
// Conversion selectors (the `selector` of MultiByteToWideChar / WideCharToMultiByte):
//
//   selector  8-bit encoding                               iconv name
//   0         the encoding of the current LC_CTYPE locale  nl_langinfo(CODESET)
//   65001     UTF-8                                        UTF-8
//   1252      Western European, single-byte                CP1252
//   936       Simplified Chinese, double-byte              GBK
//   932       Japanese Shift_JIS, double-byte              CP932
//
// Any other selector converts nothing (answer 0). UTF-16 text holds characters above
// U+FFFF as surrogate pairs. What the other side cannot take has a fixed answer:
// 8-bit bytes that form no valid sequence become U+FFFD, one per byte skipped;
// a character the 8-bit encoding lacks, and an unpaired surrogate, become one '?'.
class COMMON_API CGlobalFunction {
 public:
  // buffer null and size 0: the value's length in units, without terminator.
  // Otherwise writes at most size units of the value into buffer and answers, unlike
  // the rule above, the value's whole length: an answer above size tells that the
  // value grew since it was sized. A missing setting, or a database that is missing,
  // unreadable or damaged, answers 0 and writes nothing (which of these it was:
  // netconnect::common::LastSettingsReport in our libCommon).
  static int GetSetting(const unsigned short* first, const unsigned short* second, unsigned short* buffer, int size);
  // Stores the value durably (on disk when true is answered), creating the directory
  // and the database when missing. False when it cannot be stored, among others when
  // the database is unreadable or damaged; such a file is never changed or removed.
  static bool SetSetting(const unsigned short* first, const unsigned short* second, const unsigned short* value);
  // buffer null and size 0: the units needed, without terminator. Otherwise writes at most size units.
  static int MultiByteToWideChar(const char* source, unsigned short* buffer, int size, int selector);
  // buffer null and size 0: the bytes needed, without terminator. Otherwise writes at most size bytes.
  static int WideCharToMultiByte(const unsigned short* source, char* buffer, int size, int selector);
  // Writes the user data directory as NUL-terminated UTF-16 text (paths as UTF-8,
  // undecodable bytes as U+FFFD). A directory that does not fit with its terminator
  // is never cut: the buffer gets an empty text. Answers the directory's length.
  static int GetUserDataDirectory(unsigned short* buffer, int size);
};
