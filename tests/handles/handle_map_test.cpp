// The handle table's map against std::unordered_map as the model: every Find, insertion
// and removal answers alike through growth and through removals inside probe runs, for
// handle addresses laid out as real sets are (heap objects side by side, objects a
// page apart, scattered).
#include "service/handle_map.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

using netconnect::HandleMap;

struct Layout {
  std::string name;
  std::size_t stride;  // bytes between neighbouring handles; 0: scattered over 64 MiB
};

// Handle addresses inside one block of memory that is never touched, laid out as asked.
struct Handles {
  Handles(const Layout& layout, std::size_t count) {
    constexpr std::size_t kScatterSpan = std::size_t{64} << 20;
    const std::size_t span = layout.stride != 0 ? count * layout.stride : kScatterSpan;
    block.reset(new std::byte[span]);
    for (std::size_t i = 0; i < count; ++i) {
      // Scattered: an odd multiplier permutes the 8-byte slots of the span, so no two meet.
      const std::size_t offset = layout.stride != 0 ? i * layout.stride : (i * 2654435761U % (kScatterSpan / 8)) * 8;
      addresses.push_back(block.get() + offset);
    }
  }
  std::unique_ptr<std::byte[]> block;
  std::vector<const void*> addresses;
};

_ST_NETCONNECT_HANDLE Entry(std::size_t tag) {
  return {static_cast<NETCONNECT_DATA::_EN_NETCONNECT_HANDLE>(tag % 2), tag % 3 == 0, tag % 5 == 0};
}

bool Same(const _ST_NETCONNECT_HANDLE& a, const _ST_NETCONNECT_HANDLE& b) {
  return a.eHandleType == b.eHandleType && a.bEnumActive == b.bEnumActive && a.bEnumStarted == b.bEnumStarted;
}

class HandleMapLayouts : public testing::TestWithParam<Layout> {};

// Random saves, removals and lookups over few handles (so probe runs form and break),
// each answer and the whole content compared with the model as it goes.
TEST_P(HandleMapLayouts, AnswersAsTheModelThroughSavesAndRemovals) {
  const Handles made(GetParam(), 300);
  const std::vector<const void*>& handles = made.addresses;
  HandleMap map;
  std::unordered_map<const void*, _ST_NETCONNECT_HANDLE> model;
  std::mt19937 random(7);
  for (std::size_t step = 0; step < 20000; ++step) {
    const void* handle = handles[random() % handles.size()];
    switch (random() % 3) {
      case 0: {
        const auto entry = Entry(step);
        ASSERT_EQ(map.TryEmplace(handle, entry), model.try_emplace(handle, entry).second) << "step " << step;
        break;
      }
      case 1:
        ASSERT_EQ(map.Erase(handle), model.erase(handle) == 1) << "step " << step;
        break;
      default: {
        const _ST_NETCONNECT_HANDLE* found = map.Find(handle);
        const auto it = model.find(handle);
        ASSERT_EQ(found != nullptr, it != model.end()) << "step " << step;
        if (found != nullptr) {
          ASSERT_TRUE(Same(*found, it->second)) << "step " << step;
        }
      }
    }
    ASSERT_EQ(map.Size(), model.size());
  }
  for (const void* handle : handles) {
    const auto it = model.find(handle);
    const _ST_NETCONNECT_HANDLE* found = map.Find(handle);
    ASSERT_EQ(found != nullptr, it != model.end());
    if (found != nullptr) {
      EXPECT_TRUE(Same(*found, it->second));
    }
  }
}

// Growth keeps every entry, and removing every other one leaves the rest findable.
TEST_P(HandleMapLayouts, KeepsEveryEntryThroughGrowthAndHalfRemoved) {
  const Handles made(GetParam(), 50000);
  const std::vector<const void*>& handles = made.addresses;
  HandleMap map;
  for (std::size_t i = 0; i < handles.size(); ++i) ASSERT_TRUE(map.TryEmplace(handles[i], Entry(i)));
  for (std::size_t i = 0; i < handles.size(); i += 2) ASSERT_TRUE(map.Erase(handles[i]));
  EXPECT_EQ(map.Size(), handles.size() / 2);
  for (std::size_t i = 0; i < handles.size(); ++i) {
    const _ST_NETCONNECT_HANDLE* found = map.Find(handles[i]);
    if (i % 2 == 0) {
      ASSERT_EQ(found, nullptr) << i;
    } else {
      ASSERT_NE(found, nullptr) << i;
      ASSERT_TRUE(Same(*found, Entry(i))) << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Addresses, HandleMapLayouts,
                         testing::Values(Layout{"adjacent", 16}, Layout{"cache_lines", 64}, Layout{"pages", 4096},
                                         Layout{"scattered", 0}),
                         [](const testing::TestParamInfo<Layout>& param) { return param.param.name; });

TEST(HandleMap, NullIsNeverAHandleAndAnEntryAlreadyThereStays) {
  HandleMap map;
  EXPECT_EQ(map.Find(nullptr), nullptr);
  EXPECT_FALSE(map.Erase(nullptr));
  int object = 0;
  ASSERT_TRUE(map.TryEmplace(&object, Entry(1)));
  EXPECT_FALSE(map.TryEmplace(&object, Entry(2)));
  ASSERT_NE(map.Find(&object), nullptr);
  EXPECT_TRUE(Same(*map.Find(&object), Entry(1)));
  EXPECT_TRUE(map.Erase(&object));
  EXPECT_FALSE(map.Erase(&object));
  EXPECT_EQ(map.Find(&object), nullptr);
}

}  // namespace
