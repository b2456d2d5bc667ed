/*
 * Puts "./" before a name without a slash: "a.so" becomes "./a.so".
 */
#include "host/session/library_path.h"

namespace netconnect::host {

std::string LibraryPathFromUser(const std::string& path) {
  return path.find('/') == std::string::npos ? "./" + path : path;
}

}  // namespace netconnect::host
