// The handle table's states (saved, active, removed) and EnumNextHandle's results:
// 0 for null arguments, 1 per record, 2 for a set without a first record (buffer
// zeroed, entry still active), 3 without an active walk of that kind and 4 for a
// kind that names no record set; 0, 3 and 4 leave the buffer untouched.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "service/CNetConnectServiceImpl.h"
#include "tests/handles/fake_sets.h"

namespace {

using netconnect::test::FakeDeviceSet;
using netconnect::test::FakeStatusSet;
using NETCONNECT_DATA::_EN_NETCONNECT_HANDLE;

constexpr auto kStatus = NETCONNECT_DATA::NETCONNECT_HANDLE_STATUS;
constexpr auto kDevice = NETCONNECT_DATA::NETCONNECT_HANDLE_DEVICE;
// Turns the plain ints of the parameter tables into a kind, including values such as -1 that stand
// for no record set.
_EN_NETCONNECT_HANDLE Kind(int value) { return static_cast<_EN_NETCONNECT_HANDLE>(value); }

// The value must not be zero, or a buffer that was cleared could not be told from one that was
// never written.
constexpr unsigned char kUntouched = 0xA5;

// A buffer big enough for either record, prefilled so that "untouched" can be seen.
struct Buffer {
  Buffer() { bytes.fill(kUntouched); }
  bool Untouched() const {
    for (auto b : bytes) {
      if (b != kUntouched) return false;
    }
    return true;
  }
  // Looks only at the first size bytes, so the caller passes the size of the record kind it asked
  // for. Size must not exceed the buffer.
  bool Zero(std::size_t size) const {
    for (std::size_t i = 0; i < size; ++i) {
      if (bytes[i] != 0) return false;
    }
    return true;
  }
  // Makes sense only after a call that filled or zeroed the buffer, since the prefilled bytes
  // contain no terminator for the texts.
  const _ST_NETCONNECT_STATUS& Status() const { return *reinterpret_cast<const _ST_NETCONNECT_STATUS*>(bytes.data()); }
  void* Data() { return bytes.data(); }
  // The alignment lets the raw bytes be used as a status record. The size is the status record's,
  // and the device test counts on it being larger than the device record.
  alignas(_ST_NETCONNECT_STATUS) std::array<unsigned char, sizeof(_ST_NETCONNECT_STATUS)> bytes;
};

// The cast selects the interface part before the type is lost in void*. The fakes have two bases,
// so the object's own address need not be the interface's. The table finds entries by address, so
// each test must go through these functions for every call on a set.
void* Handle(FakeStatusSet& set) { return static_cast<INetConnectStatus*>(&set); }
void* Handle(FakeDeviceSet& set) { return static_cast<INetConnectDeviceList*>(&set); }

class HandleTable : public ::testing::Test {
 protected:
  // Saves and initialises a status handle.
  void Begin(FakeStatusSet& set) {
    service.SaveHandle(Handle(set), kStatus);
    // A failing ASSERT leaves only this helper, and the calling test carries on with a handle that
    // is not active.
    ASSERT_TRUE(service.EnumInitHandle(Handle(set), kStatus));
  }
  int Next(FakeStatusSet& set, Buffer& buffer) { return service.EnumNextHandle(Handle(set), kStatus, buffer.Data()); }
  // Next, giving the delivered record's profile name, or "#<result>" for any other result.
  std::string Read(FakeStatusSet& set) {
    // A new prefilled buffer for each call keeps a name from an earlier read from being taken for
    // this one's.
    Buffer buffer;
    const int result = Next(set, buffer);
    // The "#" keeps result codes apart from record names, so one string comparison covers both:
    // "#3" means that no walk is active.
    if (result != ENUM_NEXT_OK) return "#" + std::to_string(result);
    return netconnect::ToUtf8(buffer.Status().szProfileName);
  }
  // GoogleTest builds a new fixture for each test, so each one works on its own service object.
  CNetConnectServiceImpl service;
};

TEST_F(HandleTable, NullArgumentsChangeNothing) {
  FakeStatusSet set({"a"});
  Buffer buffer;
  service.SaveHandle(nullptr, kStatus);
  // SaveHandle returns nothing, so the refused close is what shows that null did not become an
  // entry.
  EXPECT_FALSE(service.CloseHandle(nullptr));
  EXPECT_FALSE(service.EnumInitHandle(nullptr, kStatus));
  EXPECT_EQ(service.EnumNextHandle(nullptr, kStatus, buffer.Data()), ENUM_NEXT_INVALID_ARG);
  EXPECT_TRUE(buffer.Untouched());

  Begin(set);
  EXPECT_EQ(service.EnumNextHandle(Handle(set), kStatus, nullptr), ENUM_NEXT_INVALID_ARG);
  // The null buffer is refused before the set is asked anything. Otherwise a record would be used
  // up without being delivered, and the read below would not give "a".
  EXPECT_EQ(set.calls.Total(), 0);
  EXPECT_EQ(Read(set), "a") << "the walk was not disturbed";
}

struct NotActiveCase {
  const char* name;
  // Brings the table into the case's state for the set (saved as a status handle or not).
  std::function<void(CNetConnectServiceImpl&, void* handle)> arrange;
  // The kind passed to EnumNextHandle, which may differ from the one the handle was saved or
  // initialised with.
  int askedKind;
};

// GoogleTest finds this by argument-dependent lookup when it prints a parameter. Without it the
// case would be shown as raw bytes.
void PrintTo(const NotActiveCase& c, std::ostream* out) { *out << c.name; }

const NotActiveCase kNotActive[] = {
    {"NeverSaved", [](CNetConnectServiceImpl&, void*) {}, kStatus},
    {"SavedNotInitialised", [](CNetConnectServiceImpl& s, void* h) { s.SaveHandle(h, kStatus); }, kStatus},
    {"InitialisedWithAnotherKind",
     [](CNetConnectServiceImpl& s, void* h) {
       s.SaveHandle(h, kStatus);
       // The refused call must not activate the entry under either kind. The case then asks with
       // the device kind, the same one that was refused here.
       EXPECT_FALSE(s.EnumInitHandle(h, kDevice));
     },
     kDevice},
    {"AskedWithAnotherKind",
     [](CNetConnectServiceImpl& s, void* h) {
       s.SaveHandle(h, kStatus);
       EXPECT_TRUE(s.EnumInitHandle(h, kStatus));
     },
     kDevice},
    {"WalkEnded",
     [](CNetConnectServiceImpl& s, void* h) {
       s.SaveHandle(h, kStatus);
       EXPECT_TRUE(s.EnumInitHandle(h, kStatus));
       _ST_NETCONNECT_STATUS record;
       // The set has one record, so delivering it also ends the walk: MoveNext moves from position
       // 0 to 1, answers false, and the entry goes back to saved.
       EXPECT_EQ(s.EnumNextHandle(h, kStatus, &record), ENUM_NEXT_OK);
     },
     kStatus},
    {"Closed",
     [](CNetConnectServiceImpl& s, void* h) {
       s.SaveHandle(h, kStatus);
       EXPECT_TRUE(s.EnumInitHandle(h, kStatus));
       // Release on the fake only counts, so the object still exists and its address can be asked
       // for after closing.
       EXPECT_TRUE(s.CloseHandle(h));
     },
     kStatus},
};

class HandleNotActive : public HandleTable, public ::testing::WithParamInterface<NotActiveCase> {};

TEST_P(HandleNotActive, AnswersThreeAndLeavesBufferAndSetAlone) {
  FakeStatusSet set({"a"});
  GetParam().arrange(service, Handle(set));
  // Taken after arranging, because some cases already use the set: WalkEnded reads a record and
  // Closed releases it. Only calls made after this point count against the test.
  const auto before = set.calls;
  Buffer buffer;
  EXPECT_EQ(service.EnumNextHandle(Handle(set), Kind(GetParam().askedKind), buffer.Data()), ENUM_NEXT_NOT_ACTIVE);
  EXPECT_TRUE(buffer.Untouched());
  EXPECT_EQ(set.calls.Total(), before.Total()) << "the set was asked something";
}

INSTANTIATE_TEST_SUITE_P(States, HandleNotActive, ::testing::ValuesIn(kNotActive),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(HandleTable, ThreeRecordsGiveOneOneOneThenThree) {
  FakeStatusSet set({"a", "b", "c"});
  Begin(set);
  EXPECT_EQ(Read(set), "a");
  EXPECT_EQ(Read(set), "b");
  EXPECT_EQ(Read(set), "c");  // already leaves the entry saved
  EXPECT_EQ(Read(set), "#3");
  // The count is still 1, so neither the later records nor the refused fourth call went back to
  // the start.
  EXPECT_EQ(set.calls.moveFirst, 1);

  // Saved again: a new walk starts from the first record.
  ASSERT_TRUE(service.EnumInitHandle(Handle(set), kStatus));
  EXPECT_EQ(Read(set), "a");
  EXPECT_EQ(set.calls.moveFirst, 2);
  EXPECT_TRUE(service.CloseHandle(Handle(set)));
}

TEST_F(HandleTable, AnEmptySetGivesTwoWithAZeroedBufferAndStaysActive) {
  FakeStatusSet set(std::vector<std::string>{});
  Begin(set);
  for (int call = 1; call <= 3; ++call) {
    // Prefilled anew in each round, so the zeros must come from this round's call and not from the
    // one before.
    Buffer buffer;
    EXPECT_EQ(Next(set, buffer), ENUM_NEXT_EMPTY);
    EXPECT_TRUE(buffer.Zero(sizeof(_ST_NETCONNECT_STATUS)));
    EXPECT_EQ(set.calls.moveFirst, call) << "every call tries MoveFirst again";
  }
  // A false answer from MoveFirst ends the call at once: no getter is asked on a set that has no
  // record.
  EXPECT_EQ(set.calls.moveNext + set.calls.getters, 0);
}

TEST_F(HandleTable, TheDeviceBufferIsZeroedToItsOwnSize) {
  FakeDeviceSet set(std::vector<std::string>{});
  service.SaveHandle(Handle(set), kDevice);
  ASSERT_TRUE(service.EnumInitHandle(Handle(set), kDevice));
  Buffer buffer;
  EXPECT_EQ(service.EnumNextHandle(Handle(set), kDevice, buffer.Data()), ENUM_NEXT_EMPTY);
  EXPECT_TRUE(buffer.Zero(sizeof(_ST_NETCONNECT_DEVICE)));
  // This is the first byte behind the device record. It would be zero if the clearing had used the
  // larger status size for both kinds.
  EXPECT_EQ(buffer.bytes[sizeof(_ST_NETCONNECT_DEVICE)], kUntouched) << "wrote past the device record";
}

class HandleOtherKinds : public HandleTable, public ::testing::WithParamInterface<int> {};

TEST_P(HandleOtherKinds, AreSavedButNeitherEnumeratedNorReleased) {
  FakeStatusSet set({"a"});
  const auto kind = Kind(GetParam());
  service.SaveHandle(Handle(set), kind);
  // Initialising succeeds for these kinds, so the entry is active and the result below is 4, not
  // 3.
  ASSERT_TRUE(service.EnumInitHandle(Handle(set), kind));
  Buffer buffer;
  EXPECT_EQ(service.EnumNextHandle(Handle(set), kind, buffer.Data()), ENUM_NEXT_BAD_KIND);
  EXPECT_TRUE(buffer.Untouched());
  EXPECT_TRUE(service.CloseHandle(Handle(set)));
  // CloseHandle answered true, so the entry was removed, yet Release was not called: only the two
  // record set kinds are released through the table. The second close then finds no entry.
  EXPECT_EQ(set.calls.Total(), 0);
  EXPECT_FALSE(service.CloseHandle(Handle(set)));
}

INSTANTIATE_TEST_SUITE_P(Kinds, HandleOtherKinds, ::testing::Values(2, 3, -1), [](const auto& test) {
  // GoogleTest allows only letters, digits and underscores in test names, so -1 becomes "minus1"
  // while 2 becomes "kind2".
  return test.param < 0 ? "minus" + std::to_string(-test.param) : "kind" + std::to_string(test.param);
});

TEST_F(HandleTable, CloseHandleReleasesARecordSetOnce) {
  FakeStatusSet status({"a"});
  FakeDeviceSet devices({"d"});
  service.SaveHandle(Handle(status), kStatus);
  service.SaveHandle(Handle(devices), kDevice);
  EXPECT_TRUE(service.CloseHandle(Handle(status)));
  EXPECT_TRUE(service.CloseHandle(Handle(devices)));
  EXPECT_FALSE(service.CloseHandle(Handle(status)));
  EXPECT_FALSE(service.CloseHandle(Handle(devices)));
  EXPECT_EQ(status.calls.release, 1);
  EXPECT_EQ(devices.calls.release, 1);
  // One release for each set makes 2, so neither the moves nor the getters were used, and the
  // refused second closes added nothing.
  EXPECT_EQ(status.calls.Total() + devices.calls.Total(), 2) << "closing asks nothing else";
}

TEST_F(HandleTable, SavingAgainKeepsTheFirstKindAndTheWalk) {
  FakeStatusSet set({"a", "b"});
  Begin(set);
  EXPECT_EQ(Read(set), "a");
  // The handle already has an entry, so this save changes nothing: not the kind, the active state
  // or the started state.
  service.SaveHandle(Handle(set), kDevice);
  EXPECT_FALSE(service.EnumInitHandle(Handle(set), kDevice));
  EXPECT_EQ(Read(set), "b") << "the walk goes on where it was";
  // Closing releases it as the status set it was saved as.
  EXPECT_TRUE(service.CloseHandle(Handle(set)));
  EXPECT_EQ(set.calls.release, 1);
}

TEST_F(HandleTable, SavingAfterClosingMakesANewEntry) {
  FakeStatusSet set({"a", "b"});
  Begin(set);
  EXPECT_EQ(Read(set), "a");
  EXPECT_TRUE(service.CloseHandle(Handle(set)));
  service.SaveHandle(Handle(set), kStatus);
  EXPECT_EQ(Read(set), "#3") << "a new entry is saved, not active";
  ASSERT_TRUE(service.EnumInitHandle(Handle(set), kStatus));
  // The first read had already moved the fake on to "b". Getting "a" shows that the new entry's
  // walk began with its own MoveFirst.
  EXPECT_EQ(Read(set), "a");
}

// Each walk keeps its own started state: a walk abandoned part way, by stopping or
// by closing its handle, does not make the next walk skip its first MoveFirst.
TEST_F(HandleTable, AWalkAfterAnAbandonedOneStartsAtItsFirstRecord) {
  for (const bool closeTheFirst : {false, true}) {
    SCOPED_TRACE(closeTheFirst ? "abandoned by closing" : "abandoned by stopping");
    FakeStatusSet first({"a1", "a2", "a3"});
    FakeStatusSet second({"b1", "b2"});
    Begin(first);
    EXPECT_EQ(Read(first), "a1");
    if (closeTheFirst) {
      EXPECT_TRUE(service.CloseHandle(Handle(first)));
    }

    // The second set stands on its last record before its walk begins.
    second.MoveFirst();
    // MoveFirst sets position 0 and MoveNext position 1, which is "b2". A walk that wrongly
    // counted as started would skip MoveFirst and deliver "b2" first.
    second.MoveNext();
    Begin(second);
    EXPECT_EQ(Read(second), "b1");
    EXPECT_EQ(Read(second), "b2");
    EXPECT_EQ(Read(second), "#3");
    // In the stopping round the first handle stays open and active during the second walk, so it
    // is closed only here.
    if (!closeTheFirst) {
      EXPECT_TRUE(service.CloseHandle(Handle(first)));
    }
  }
}

TEST_F(HandleTable, EnumInitHandleRestartsAWalkInProgress) {
  FakeStatusSet set({"a", "b", "c"});
  Begin(set);
  EXPECT_EQ(Read(set), "a");
  EXPECT_EQ(Read(set), "b");
  // Two reads left the set on "c". Initialising an active entry again resets its started state, so
  // the next read calls MoveFirst and gives "a".
  ASSERT_TRUE(service.EnumInitHandle(Handle(set), kStatus));
  EXPECT_EQ(Read(set), "a");
}

TEST_F(HandleTable, WalksSideBySideDoNotDisturbEachOther) {
  FakeStatusSet first({"a1", "a2", "a3"});
  FakeStatusSet second({"b1", "b2"});
  Begin(first);
  Begin(second);
  std::vector<std::string> seen;
  for (int round = 0; round < 4; ++round) {
    seen.push_back(Read(first));
    seen.push_back(Read(second));
  }
  // Delivering "b2" in round two already ends the second walk, so round three gives "a3" and "#3".
  // The first walk ends with "a3", and round four gives "#3" for both.
  EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b1", "a2", "b2", "a3", "#3", "#3", "#3"}));
}

TEST_F(HandleTable, ExceptionsFromTheSetReachTheCaller) {
  FakeStatusSet set({"a"});
  Begin(set);
  set.throwOnMoveFirst = true;
  Buffer buffer;
  EXPECT_THROW(Next(set, buffer), std::runtime_error);
  // The entry stays active and unstarted: the next call tries MoveFirst again.
  set.throwOnMoveFirst = false;
  EXPECT_EQ(Read(set), "a");

  set.throwOnRelease = true;
  EXPECT_THROW(service.CloseHandle(Handle(set)), std::runtime_error);
  // The fake counts before it throws, so the call is seen although it did not return normally.
  EXPECT_EQ(set.calls.release, 1);
  // The entry went before Release: a second close must not release the set again.
  EXPECT_FALSE(service.CloseHandle(Handle(set)));
  EXPECT_EQ(set.calls.release, 1);
}

}  // namespace
