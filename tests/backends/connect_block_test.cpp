// The one block builder against the network back-end it builds for: every text the
// command line and the page can send, turned into a block by the module's own table,
// copied to a heap allocation of exactly the block's size and handed to Connect. Under
// AddressSanitizer a read past the block fails the test.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "backends/ndis/ndis_backend.h"
#include "backends/ndis/netlink_links.h"
#include "host/cli/command_line.h"
#include "host/session/backend_descriptor.h"
#include "platform/container/plugin_library.h"

namespace netconnect::test {
namespace {

using netconnect::host::BackendDescriptor;

BackendDescriptor NdisDescriptor() {
  const auto library = netconnect::platform::PluginLibrary::Open(NC_TEST_NDIS_MODULE);
  EXPECT_TRUE(library) << library.Error();
  BackendDescriptor descriptor;
  if (!library) return descriptor;
  const auto describe = reinterpret_cast<NetConnectDescribeBackendFn>((*library)->Symbol(NETCONNECT_DESCRIPTOR_SYMBOL));
  EXPECT_NE(describe, nullptr);
  if (describe != nullptr) {
    EXPECT_TRUE(netconnect::host::ReadDescriptorTable(describe(), descriptor).empty());
  }
  return descriptor;
}

struct BlockCase {
  const char* label;
  std::string text;
  bool fits;      // false: the builder refuses it before any call
  int lastError;  // what the back-end says of it
};

void PrintTo(const BlockCase& c, std::ostream* os) { *os << c.label; }

class NdisBlock : public ::testing::TestWithParam<BlockCase> {};

TEST_P(NdisBlock, NeverLetsTheBackEndReadPastIt) {
  const BackendDescriptor descriptor = NdisDescriptor();
  ASSERT_EQ(descriptor.blockFormat, NETCONNECT_BLOCK_UTF16);
  if (!GetParam().fits) {
    EXPECT_THROW(descriptor.BuildBlock(GetParam().text), netconnect::host::UsageError);
    return;
  }
  auto block = descriptor.BuildBlock(GetParam().text);
  // Exactly the block's bytes on the heap: ASan knows where they end.
  auto exact = std::make_unique<unsigned char[]>(block.Bytes());
  std::memcpy(exact.get(), block.Data(), block.Bytes());
  netconnect::backends::NdisBackend backend;
  EXPECT_FALSE(backend.Connect(exact.get(), NETCONNECT_DATA::CONNECT_TYPE_NDIS));
  EXPECT_EQ(backend.GetLastError(), GetParam().lastError);
  EXPECT_FALSE(descriptor.ErrorText(GetParam().lastError).empty());
}

using netconnect::backends::kNdisBadParameter;
using netconnect::backends::kNdisNoSuchLink;

INSTANTIATE_TEST_SUITE_P(
    TextsTheCommandLineAndThePageSend, NdisBlock,
    ::testing::Values(BlockCase{"empty", "", true, kNdisBadParameter},
                      BlockCase{"the_old_default", "netconnect-host", true, kNdisNoSuchLink},
                      BlockCase{"fifteen_units", "abcdefghijklmno", true, kNdisNoSuchLink},
                      BlockCase{"sixteen_units", "abcdefghijklmnop", false, 0},
                      BlockCase{"non_ascii", "w\xC3\xA4n0", true, kNdisNoSuchLink},
                      // Fifteen two-byte characters: 30 bytes, but 15 units.
                      BlockCase{"fifteen_non_ascii_units",
                                "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC\xC3\xA4\xC3"
                                "\xB6\xC3\xBC\xC3\xA4\xC3\xB6\xC3\xBC",
                                true, kNdisNoSuchLink},
                      // Eight characters outside the first plane: 16 units in surrogate pairs.
                      BlockCase{"sixteen_surrogate_units",
                                "\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80\xF0"
                                "\x9F\x98\x80\xF0\x9F\x98\x80\xF0\x9F\x98\x80",
                                false, 0},
                      BlockCase{"invalid_utf8",
                                "v\xFF"
                                "0",
                                true, kNdisNoSuchLink}),
    [](const ::testing::TestParamInfo<BlockCase>& test) { return std::string(test.param.label); });

// A back-end without a table (and the simulated ones) takes the text as UTF-8 bytes and a
// NUL; a table's block length pads every shorter text with zeros up to it.
TEST(Utf8Block, HoldsTheTextItsNulAndThePaddingTheTableAsksFor) {
  BackendDescriptor plain;
  auto block = plain.BuildBlock("w\xC3\xA4n");
  ASSERT_EQ(block.Bytes(), 5u);
  EXPECT_EQ(std::memcmp(block.Data(), "w\xC3\xA4n\0", 5), 0);

  BackendDescriptor fixed;
  fixed.blockUnits = 8;
  auto padded = fixed.BuildBlock("ab");
  ASSERT_EQ(padded.Bytes(), 9u);
  EXPECT_EQ(std::memcmp(padded.Data(), "ab\0\0\0\0\0\0\0", 9), 0);
  EXPECT_THROW(fixed.BuildBlock("123456789"), netconnect::host::UsageError);
}

}  // namespace
}  // namespace netconnect::test
