#pragma once
// The names a shared library file declares in its dynamic section (its SONAME, the
// libraries it needs), read without loading it: loading a second copy of a library
// already in the process is the very thing the caller wants to refuse.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace netconnect::platform {

// The file's DT_SONAME; nullopt when it is not a 64-bit ELF object of this machine's
// byte order, declares none, or cannot be read. Never throws on a bad file.
std::optional<std::string> ElfSoname(const std::string& path);

// The names of every dynamic entry with `tag` (DT_NEEDED: the libraries the file needs, in
// order), empty when it has none; nullopt when the file is no 64-bit ELF object of this
// machine's byte order with a dynamic section, or a name cannot be read.
std::optional<std::vector<std::string>> ElfDynamicNames(const std::string& path, std::int64_t tag);

// Whether both paths name the same file (device and inode), as dlopen tells them apart.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace netconnect::platform
