// The configuration vocabulary: exact texts, exported as data under plain names.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netconnect/util/config_vocabulary.h>

#include <string>

#include "tests/support/sim_platform.h"

namespace {

// Checks one table twice: that each variable holds the expected text, and that looking its name up
// in the loaded library leads to the same variable the test links against. The table keeps the
// variable's address beside the text, so both tests can use it.
struct Word {
  const char* symbol;
  const char* const* variable;
  const char* text;
};

const Word kVocabulary[] = {
    {"pszMain", &pszMain, "velkdoc"},
    {"pszGroup", &pszGroup, "group"},
    {"pszCommon", &pszCommon, "common"},
    {"pszDevice", &pszDevice, "device"},
    {"pszCustomize", &pszCustomize, "customize"},
    {"pszModule", &pszModule, "module"},
    {"pszItem", &pszItem, "item"},
    {"pszName", &pszName, "name"},
    {"pszValue", &pszValue, "value"},
    {"pszType", &pszType, "type"},
    {"pszDefault", &pszDefault, "default"},
    {"pszWCDMA", &pszWCDMA, "WCDMA"},
    {"pszCDMA", &pszCDMA, "CDMA"},
    {"pszDialUp", &pszDialUp, "DialUp"},
    {"pszWLAN", &pszWLAN, "WLAN"},
};

TEST(Vocabulary, EveryNameHoldsItsExactText) {
  for (const auto& word : kVocabulary) EXPECT_STREQ(*word.variable, word.text) << word.symbol;
}

TEST(Vocabulary, LoaderFindsEachNameAsTheSameVariable) {
  // RTLD_NOLOAD loads nothing and yields a handle only if the library is already in the process; a
  // second copy would have its variables at other addresses.
  void* library = dlopen(netconnect::test::PluginPath().c_str(), RTLD_NOW | RTLD_NOLOAD);
  ASSERT_NE(library, nullptr) << dlerror();
  for (const auto& word : kVocabulary) {
    void* found = dlsym(library, word.symbol);
    ASSERT_NE(found, nullptr) << word.symbol;
    EXPECT_EQ(found, static_cast<const void*>(word.variable)) << word.symbol;
  }
  dlclose(library);
}

}  // namespace
