// Reading stored values back: the first byte chooses how the rest is used.
//   even first byte: the rest is a stored value's raw bytes, put straight into a sound
//     database; it must read back as exactly its little-endian units, or, with an odd
//     byte count no stored text has, be reported as damage.
//   odd first byte: the rest is the whole settings file, likely damaged; reading and
//     writing must not crash, and a write refused as damage leaves every byte as it was.
#include <netconnect/contracts/common_library.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/parameter_fuzz.h"
#include "platform/common/settings_location.h"
#include "platform/common/settings_report.h"
#include "platform/common/settings_schema.h"

namespace {

namespace fs = std::filesystem;
using netconnect::common::LastSettingsReport;
using netconnect::common::SettingsOutcome;

const unsigned short kSection[] = {'f', 0};
const unsigned short kName[] = {'v', 0};

// One data directory for the whole run, on memory where the machine has it, removed at exit.
class RunDirectory {
 public:
  RunDirectory() {
    const fs::path base = fs::exists("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "nc-fuzz-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) __builtin_trap();
    setenv(netconnect::common::kDataDirVariable, pattern.c_str(), 1);
    m_path = pattern;
  }
  ~RunDirectory() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
  }
  RunDirectory(const RunDirectory&) = delete;
  RunDirectory& operator=(const RunDirectory&) = delete;
  const fs::path& Path() const { return m_path; }

 private:
  fs::path m_path;
};

const fs::path& DataDir() {
  static const RunDirectory dir;
  return dir.Path();
}

std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<unsigned short> ReadBack(int& length) {
  length = CGlobalFunction::GetSetting(kSection, kName, nullptr, 0);
  std::vector<unsigned short> buffer(static_cast<std::size_t>(length > 0 ? length : 0) + 1, 0);
  if (length > 0) NC_FUZZ_CHECK(CGlobalFunction::GetSetting(kSection, kName, buffer.data(), length) == length);
  return buffer;
}

void StoredValue(const fs::path& file, const std::string& value) {
  {
    netconnect::common::Connection db =
        netconnect::common::OpenConnection(file.c_str(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    NC_FUZZ_CHECK(db != nullptr);
    NC_FUZZ_CHECK(netconnect::common::Execute(db.get(), netconnect::common::kCreateTable));
    netconnect::common::Statement insert = netconnect::common::Prepare(db.get(), netconnect::common::kUpsert);
    NC_FUZZ_CHECK(insert != nullptr);
    netconnect::common::BindText(insert.get(), 1, netconnect::Utf16View(kSection));
    netconnect::common::BindText(insert.get(), 2, netconnect::Utf16View(kName));
    sqlite3_bind_blob64(insert.get(), 3, value.empty() ? "" : value.data(), value.size(), SQLITE_STATIC);
    NC_FUZZ_CHECK(sqlite3_step(insert.get()) == SQLITE_DONE);
  }
  int length = 0;
  const std::vector<unsigned short> units = ReadBack(length);
  if (value.size() % 2 != 0) {
    NC_FUZZ_CHECK(length == 0 && LastSettingsReport().outcome == SettingsOutcome::kDamaged);
    return;
  }
  NC_FUZZ_CHECK(LastSettingsReport().outcome == SettingsOutcome::kDone);
  const auto expected = netconnect::common::UnpackUtf16Le(value.data(), value.size());
  NC_FUZZ_CHECK(expected && static_cast<std::size_t>(length) == expected->size());
  NC_FUZZ_CHECK(std::equal(expected->begin(), expected->end(), units.begin()));
  NC_FUZZ_CHECK(netconnect::common::PackUtf16Le(*expected) == value);
}

void WholeFile(const fs::path& file, const std::string& content) {
  {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  int length = 0;
  ReadBack(length);
  const SettingsOutcome read = LastSettingsReport().outcome;
  NC_FUZZ_CHECK(read == SettingsOutcome::kDone || read == SettingsOutcome::kMissing || length == 0);
  const unsigned short value[] = {'w', 0};
  const bool stored = CGlobalFunction::SetSetting(kSection, kName, value);
  if (!stored && LastSettingsReport().outcome == SettingsOutcome::kDamaged) {
    netconnect::common::CloseSettingsConnection();
    NC_FUZZ_CHECK(FileBytes(file) == content);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const fs::path file = DataDir() / netconnect::common::kSettingsFileName;
  const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] % 2 == 0) {
    StoredValue(file, rest);
  } else {
    WholeFile(file, rest);
  }
  netconnect::common::CloseSettingsConnection();
  std::error_code ignored;
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) fs::remove(file.string() + suffix, ignored);
  return 0;
}
