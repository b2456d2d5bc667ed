/*
 * Gives settings tests a base class whose data directory exists only for one test, with helpers
 * for raw file access and UTF-16 text. The constructor makes a temporary root and points the
 * variable at its "data" subfolder without creating it, so a test starts with no store at all. The
 * destructor body deletes the tree first; the old environment returns after that, when m_env is
 * destroyed.
 */
#pragma once
// A private data directory per test: NETCONNECT_DATA_DIR points at a fresh temporary
// folder for the test's lifetime, so no test sees another's settings or the user's.
#include <gtest/gtest.h>
#include <netconnect/utf16_string.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/common/settings_location.h"

namespace netconnect::test {

// Sets (or, with nullopt, unsets) an environment variable and puts it back afterwards.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const std::optional<std::string>& value) : m_name(name) {
    // Copied before the change, because setenv and unsetenv may invalidate the pointer getenv
    // returned.
    if (const char* old = std::getenv(name)) m_old = old;
    // An empty string still counts as a value: the variable is then set but empty, not unset.
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~ScopedEnvironment() {
    if (m_old)
      setenv(m_name.c_str(), m_old->c_str(), 1);
    else
      unsetenv(m_name.c_str());
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string m_name;
  std::optional<std::string> m_old;
};

inline std::filesystem::path MakeTempDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "nc-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real folder name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

class DataDirTest : public ::testing::Test {
 public:
  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 protected:
  DataDirTest()
      : m_root(MakeTempDirectory()), m_env(netconnect::common::kDataDirVariable, (m_root / "data").string()) {}
  ~DataDirTest() override {
    std::error_code ignored;
    // A test may have taken rights away from the folder, and remove_all could then not empty it.
    // Errors are ignored because the folder may never have been made.
    std::filesystem::permissions(DataDir(), std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(m_root, ignored);
  }

  std::filesystem::path Root() const { return m_root; }
  std::filesystem::path DataDir() const { return m_root / "data"; }
  std::filesystem::path SettingsFile() const { return DataDir() / netconnect::common::kSettingsFileName; }

  static void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }

 private:
  // Must stay declared before m_env, whose initialiser reads it; members are built in declaration
  // order.
  std::filesystem::path m_root;
  ScopedEnvironment m_env;
};

inline netconnect::Utf16String U(std::u16string_view text) { return netconnect::ToUtf16(text); }

}  // namespace netconnect::test
