/*
 * Reads names out of a shared library's dynamic section using plain file reads. The ELF header
 * leads to the program headers, these to the dynamic entries, and the entries to name offsets and
 * the address of the string table. That address is a virtual one, so it is mapped back to a file
 * offset through the loadable segments before the names are read. A failed read or a size out of
 * bounds ends the search with nullopt.
 */
#include "platform/container/elf_soname.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace netconnect::platform {

namespace {

constexpr std::size_t kMaxHeaders = 256;   // more program headers than any library has
constexpr std::size_t kMaxDynamic = 4096;  // dynamic entries read at most
constexpr std::size_t kMaxName = 256;

class File {
 public:
  explicit File(const std::string& path) : m_fd(open(path.c_str(), O_RDONLY | O_CLOEXEC)) {}
  ~File() {
    if (m_fd >= 0) close(m_fd);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  bool Read(void* out, std::size_t size, std::uint64_t offset) const {
    if (m_fd < 0 || offset > static_cast<std::uint64_t>(INT64_MAX)) return false;
    // A short read counts as a failure, so callers never work on a half-filled structure.
    return pread(m_fd, out, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
  }

 private:
  int m_fd;
};

bool NativeElf64(const Elf64_Ehdr& header) {
  const unsigned char native = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
  return std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 && header.e_ident[EI_CLASS] == ELFCLASS64 &&
         header.e_ident[EI_DATA] == native && header.e_phentsize == sizeof(Elf64_Phdr);
}

// The file offset of a virtual address, through the loadable segment holding it.
std::optional<std::uint64_t> FileOffsetOf(const std::vector<Elf64_Phdr>& segments, std::uint64_t address) {
  for (const auto& segment : segments) {
    // Subtracting first avoids the overflow that p_vaddr + p_filesz could have. With p_vaddr
    // 0x2000 and p_offset 0x1000, address 0x2010 gives 0x1010. p_filesz is the limit because
    // memory beyond it has no bytes in the file.
    if (segment.p_type == PT_LOAD && address >= segment.p_vaddr && address - segment.p_vaddr < segment.p_filesz) {
      return segment.p_offset + (address - segment.p_vaddr);
    }
  }
  return std::nullopt;
}

// The NUL-terminated name at `offset` in the string table at file offset `table`. A name
// near the end of the file reads short: take what is there, up to its NUL.
std::optional<std::string> NameAt(const File& file, std::uint64_t table, std::uint64_t offset) {
  if (offset > UINT64_MAX - table) return std::nullopt;
  char text[kMaxName + 1] = {};
  for (std::size_t i = 0; i < kMaxName; ++i) {
    // One byte at a time, because Read refuses a block that runs past the end of the file.
    if (!file.Read(&text[i], 1, table + offset + i)) return std::nullopt;
    if (text[i] == '\0') return std::string(text, i);
  }
  return std::nullopt;  // no NUL within reason: not a name
}

}  // namespace

std::optional<std::vector<std::string>> ElfDynamicNames(const std::string& path, std::int64_t tag) {
  const File file(path);
  Elf64_Ehdr header{};
  if (!file.Read(&header, sizeof header, 0) || !NativeElf64(header) || header.e_phnum > kMaxHeaders) {
    return std::nullopt;
  }
  std::vector<Elf64_Phdr> segments(header.e_phnum);
  if (!file.Read(segments.data(), segments.size() * sizeof(Elf64_Phdr), header.e_phoff)) return std::nullopt;

  for (const auto& segment : segments) {
    if (segment.p_type != PT_DYNAMIC) continue;
    // Bounds the allocation, whatever size the file claims.
    const std::size_t count = std::min<std::uint64_t>(segment.p_filesz / sizeof(Elf64_Dyn), kMaxDynamic);
    std::vector<Elf64_Dyn> entries(count);
    if (!file.Read(entries.data(), count * sizeof(Elf64_Dyn), segment.p_offset)) return std::nullopt;
    std::vector<std::uint64_t> offsets;
    std::optional<std::uint64_t> strtab;
    // The string table entry may come after the name entries, so offsets are only collected here
    // and resolved once the loop is done.
    for (const auto& entry : entries) {
      if (entry.d_tag == DT_NULL) break;
      if (entry.d_tag == tag) offsets.push_back(entry.d_un.d_val);
      if (entry.d_tag == DT_STRTAB) strtab = entry.d_un.d_ptr;
    }
    // Having no such entry is a valid answer, and needs no string table.
    if (offsets.empty()) return std::vector<std::string>{};
    const auto table = strtab ? FileOffsetOf(segments, *strtab) : std::nullopt;
    if (!table) return std::nullopt;
    std::vector<std::string> names;
    for (const std::uint64_t offset : offsets) {
      auto name = NameAt(file, *table, offset);
      if (!name) return std::nullopt;
      names.push_back(std::move(*name));
    }
    return names;
  }
  return std::nullopt;
}

std::optional<std::string> ElfSoname(const std::string& path) {
  auto names = ElfDynamicNames(path, DT_SONAME);
  if (!names || names->empty()) return std::nullopt;
  return std::move(names->front());
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {
  }, second{};
  return stat(a.c_str(), &first) == 0 && stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

}  // namespace netconnect::platform
