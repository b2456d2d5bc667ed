// The family's binary interface (layout, slot order) and the shared operations,
// including how the operations reach each other through the virtual ones.
#include <gtest/gtest.h>
#include <netconnect/parameter/parameters.h>

#include <cstring>
#include <type_traits>
#include <vector>

#include "tests/abi/abi_probe.h"
#include "tests/parameter/parameter_probe.h"

namespace {

using netconnect::test::Probe;
using netconnect::test::SlotCase;
using netconnect::test::VtableSlot;

// Pins the binary shape and the shared behaviour of six concrete value classes and their abstract
// base. Compile-time checks fix sizes and offsets, function templates repeat the run-time checks
// for each class, and small subclasses override one virtual operation to show which others go
// through it. Probe opens the protected length and buffer where a test needs a state set by hand.
// Each test builds its own values, so their order does not matter.
static_assert(std::is_abstract_v<PARAMETER>);
static_assert(!std::has_virtual_destructor_v<PARAMETER>, "the family declares no virtual destructor");
// With 8-byte pointers this is 8 + 8 + 1024 = 1040 bytes: the vptr, the four-byte length with four
// bytes of padding, then the buffer.
static_assert(sizeof(PARAMETER) == sizeof(void*) + 8 + PARAMETER::kDataSize);
static_assert(alignof(PARAMETER) == 8);
// The concrete classes add no data: every value has the base's size.
static_assert(sizeof(NUMERIC) == sizeof(PARAMETER) && sizeof(HEX) == sizeof(PARAMETER));
static_assert(sizeof(REAL) == sizeof(PARAMETER) && sizeof(STRING) == sizeof(PARAMETER));
static_assert(sizeof(BINARY) == sizeof(PARAMETER) && sizeof(RANGE) == sizeof(PARAMETER));
static_assert(sizeof(RangeType) == 8 && std::is_trivially_copyable_v<RangeType>);
static_assert(offsetof(RangeType, nBegin) == 0 && offsetof(RangeType, nEnd) == 4);

template <typename T>
void ExpectLayout() {
  Probe<T> value;
  EXPECT_EQ(value.LengthOffset(), static_cast<std::ptrdiff_t>(sizeof(void*))) << "m_nLength follows the vptr";
  EXPECT_EQ(value.DataOffset(), static_cast<std::ptrdiff_t>(sizeof(void*) + 8));
  EXPECT_EQ(Probe<T>::kDataBytes, 1024u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(value.Data()) % 8, 0u);
  EXPECT_EQ(value.GetRawData(), value.Data());
}

TEST(ParameterLayout, LengthAfterTheVptrThenAnAlignedBufferOf1024Bytes) {
  ExpectLayout<NUMERIC>();
  ExpectLayout<HEX>();
  ExpectLayout<REAL>();
  ExpectLayout<STRING>();
  ExpectLayout<BINARY>();
  ExpectLayout<RANGE>();
}

// The same ten slots in every class; the five shared ones are not overridden.
template <typename T>
std::vector<SlotCase> SlotsOf() {
  // The numbers follow declaration order. A new virtual declared ahead of TypeId would move TypeId
  // from 2 to 3, and every later operation with it, which breaks callers built against the old
  // table.
  return {
      {"IsEmpty", VtableSlot(&T::IsEmpty), 0},         {"Empty", VtableSlot(&T::Empty), 1},
      {"TypeId", VtableSlot(&T::TypeId), 2},           {"ToString", VtableSlot(&T::ToString), 3},
      {"FromString", VtableSlot(&T::FromString), 4},   {"SetData", VtableSlot(&T::SetData), 5},
      {"GetData", VtableSlot(&T::GetData), 6},         {"GetLength", VtableSlot(&T::GetLength), 7},
      {"GetNumValue", VtableSlot(&T::GetNumValue), 8}, {"GetRawData", VtableSlot(&T::GetRawData), 9},
  };
}

template <typename T>
void ExpectSlots(const char* name) {
  for (const auto& c : SlotsOf<T>()) EXPECT_EQ(c.actual, c.expected) << name << "::" << c.operation;
  // Reached through the base, the five shared operations are PARAMETER's own.
  static_assert(std::is_same_v<decltype(&T::IsEmpty), bool (PARAMETER::*)()>);
  // A member pointer's type names the class that declares the function. For T = HEX it still names
  // PARAMETER, and an override in HEX would change that and stop the build.
  static_assert(std::is_same_v<decltype(&T::GetRawData), const unsigned char* (PARAMETER::*)() const>);
}

TEST(ParameterVtable, TenOperationsInTheirSlotsInEveryClass) {
  ExpectSlots<PARAMETER>("PARAMETER");
  ExpectSlots<NUMERIC>("NUMERIC");
  ExpectSlots<HEX>("HEX");
  ExpectSlots<REAL>("REAL");
  ExpectSlots<STRING>("STRING");
  ExpectSlots<BINARY>("BINARY");
  ExpectSlots<RANGE>("RANGE");
}

TEST(ParameterBase, TypeCodes) {
  // The codes have a gap: none of the six classes answers 4.
  EXPECT_EQ(BINARY().TypeId(), 1);
  EXPECT_EQ(STRING().TypeId(), 2);
  EXPECT_EQ(NUMERIC().TypeId(), 3);
  EXPECT_EQ(RANGE().TypeId(), 5);
  EXPECT_EQ(HEX().TypeId(), 6);
  EXPECT_EQ(REAL().TypeId(), 7);
}

template <typename T>
void ExpectNewValueEmptyAndZeroed() {
  T value;
  EXPECT_TRUE(value.IsEmpty());
  EXPECT_EQ(value.GetLength(), 0u);
  EXPECT_EQ(value.GetNumValue(), 0u);
  EXPECT_EQ(value.ToString(), "");
  const std::vector<unsigned char> zeros(PARAMETER::kDataSize, 0);
  // Compares the whole buffer, not GetLength() bytes, which would be none for a new value.
  EXPECT_EQ(std::memcmp(value.GetRawData(), zeros.data(), zeros.size()), 0);
  netconnect::test::ExpectGetDataRefused(value);
}

TEST(ParameterBase, NewValueIsEmptyWithAZeroedBuffer) {
  ExpectNewValueEmptyAndZeroed<NUMERIC>();
  ExpectNewValueEmptyAndZeroed<HEX>();
  ExpectNewValueEmptyAndZeroed<REAL>();
  ExpectNewValueEmptyAndZeroed<STRING>();
  ExpectNewValueEmptyAndZeroed<BINARY>();
  ExpectNewValueEmptyAndZeroed<RANGE>();
}

TEST(ParameterBase, EmptyClearsLengthAndTheWholeBuffer) {
  Probe<BINARY> value;
  // A non-zero fill and the full length are set by hand, so a single byte that Empty leaves behind
  // shows up in the loop.
  std::memset(value.Data(), 0x5A, PARAMETER::kDataSize);
  value.Length() = 1024;
  value.Empty();
  EXPECT_TRUE(value.IsEmpty());
  for (std::size_t i = 0; i < PARAMETER::kDataSize; ++i) ASSERT_EQ(value.GetRawData()[i], 0) << i;
}

TEST(ParameterBase, EmptinessIsTheLengthAloneWhateverTheBufferHolds) {
  Probe<STRING> value;
  std::memcpy(value.Data(), "12345678", 8);
  EXPECT_TRUE(value.IsEmpty());
  EXPECT_EQ(value.GetNumValue(), 0u) << "an empty value has no number, whatever its bytes";
  // One byte of length is enough to make the value non-empty, yet GetNumValue still reads eight
  // bytes: it does not stop at the length.
  value.Length() = 1;
  EXPECT_FALSE(value.IsEmpty());
  std::uint64_t expected = 0;
  std::memcpy(&expected, "12345678", 8);
  EXPECT_EQ(value.GetNumValue(), expected) << "the first eight bytes in machine order";
}

// Subclasses that override one virtual operation see it used by the others.
struct CountingNumeric : NUMERIC {
  int fromStringCalls = 0;
  std::string lastText;
  // Records the call and its text, then runs the inherited parser, so the value ends up as it
  // would without the override.
  bool FromString(const std::string& text) override {
    ++fromStringCalls;
    lastText = text;
    return NUMERIC::FromString(text);
  }
};

// The subclass's implicit assignment operators would hide those of HEX, so the using-declaration
// is what lets a test assign a number.
struct FixedNumberHex : HEX {
  using HEX::operator=;
  std::uint64_t GetNumValue() override { return 0xabc; }
};

struct NeverEmptyNumeric : NUMERIC {
  bool IsEmpty() override { return false; }
};

struct CountingEmptyString : STRING {
  int emptyCalls = 0;
  void Empty() override {
    ++emptyCalls;
    STRING::Empty();
  }
};

TEST(ParameterDispatch, SetDataHandsItsTextToTheVirtualFromString) {
  CountingNumeric value;
  const unsigned char text[] = "42\0tail";
  // A length of 0 would give an empty text if SetData honoured it; the result is 42 instead.
  EXPECT_TRUE(value.SetData(text, 0));
  EXPECT_EQ(value.fromStringCalls, 1);
  EXPECT_EQ(value.lastText, "42") << "the source is read up to its first NUL; the length is not used";
  EXPECT_FALSE(value.SetData(nullptr, 5));
  EXPECT_EQ(value.fromStringCalls, 1) << "a null source never reaches FromString";
}

TEST(ParameterDispatch, IntegerConversionsGoThroughGetNumValue) {
  FixedNumberHex value;
  // The stored 1 only makes the value non-empty. The results below come from the override, so the
  // text is abc and not 1.
  value = 1;
  EXPECT_EQ(value.ToString(), "abc");
  EXPECT_TRUE(value == 0xabc);
  EXPECT_EQ(static_cast<std::uint64_t>(value), 0xabcu);
  netconnect::test::ExpectGetDataAtCapacity(value, "abc", 3);
}

TEST(ParameterDispatch, EmptinessIsAlwaysAskedOfIsEmpty) {
  // Nothing is stored, so a plain NUMERIC would give an empty text and refuse GetData. With
  // IsEmpty answering false, both go on to the zeroed buffer and produce 0.
  NeverEmptyNumeric value;
  EXPECT_EQ(value.ToString(), "0");
  EXPECT_TRUE(value == 0);
  netconnect::test::ExpectGetDataAtCapacity(value, "0", 1);
}

TEST(ParameterDispatch, ClearingIsAlwaysDoneWithEmpty) {
  CountingEmptyString value;
  // The count runs 0, 1, 2: the first text finds nothing to clear, the second replaces abc, and
  // SetData replaces de.
  ASSERT_TRUE(value.FromString("abc"));
  EXPECT_EQ(value.emptyCalls, 0) << "an empty value copies without clearing";
  ASSERT_TRUE(value.FromString("de"));
  EXPECT_EQ(value.emptyCalls, 1);
  const unsigned char bytes[] = {'x'};
  ASSERT_TRUE(value.SetData(bytes, 1));
  EXPECT_EQ(value.emptyCalls, 2);
}

}  // namespace
