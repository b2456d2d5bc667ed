#include "platform/common/sqlite_library.h"

#include <dlfcn.h>

namespace netconnect::common {

namespace {

// Kept for the life of the process: connections cached per thread close at thread exit.
const SqliteLibrary* OpenSqlite() {
  void* handle = dlopen(kSqliteLibraryFile, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  static SqliteLibrary library;
  bool complete = true;
#define NETCONNECT_SQLITE_TAKE(name)                                                        \
  library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, "sqlite3_" #name)); \
  complete = complete && library.name != nullptr;
  NETCONNECT_SQLITE_CALLS(NETCONNECT_SQLITE_TAKE)
#undef NETCONNECT_SQLITE_TAKE
  if (!complete) {
    dlclose(handle);
    return nullptr;
  }
  return &library;
}

}  // namespace

const SqliteLibrary* LoadSqlite() {
  static const SqliteLibrary* const library = OpenSqlite();
  return library;
}

}  // namespace netconnect::common
