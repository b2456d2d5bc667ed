#pragma once
// The SONAME a shared library file declares, read from its dynamic section without
// loading it: loading a second copy of a library already in the process is the very
// thing the caller wants to refuse.

#include <optional>
#include <string>

namespace netconnect::platform {

// The file's DT_SONAME; nullopt when it is not a 64-bit ELF object of this machine's
// byte order, declares none, or cannot be read. Never throws on a bad file.
std::optional<std::string> ElfSoname(const std::string& path);

// Whether both paths name the same file (device and inode), as dlopen tells them apart.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace netconnect::platform
