// Record sets a back-end hands out: they walk to an end, their texts end, their getters
// survive being called out of place, and Release frees them.
#include "host/check/check_context.h"
#include "host/check/leak_count.h"
#include "host/check/set_walk.h"

namespace netconnect::host::check {

namespace {

// Puts the getter's name before `what`, so "()" gives "GetConnectStatus()" for the status set.
template <typename Set>
std::string Named(const char* what) {
  return std::string(SetTraits<Set>::kGetter) + what;
}

// The set a fresh call hands out; null is allowed (no records) and ends the check early.
template <typename Set>
Set* Fetch(CheckContext& ctx) {
  // The back-end is obtained before the step is announced, so trouble in getting it is not put
  // down to the getter.
  INetConnectBase& backend = ctx.Backend();
  ctx.Step(Named<Set>("()"));
  return SetTraits<Set>::Get(backend);
}

// The callers return this text instead of throwing it, which makes a null set a pass.
template <typename Set>
std::string NullAnswer() {
  return Named<Set>(" answers null (allowed: no records)");
}

template <typename Set>
std::string CheckWalk(CheckContext& ctx) {
  Set* set = Fetch<Set>(ctx);
  if (set == nullptr) return NullAnswer<Set>();
  ctx.Step(std::string("walking the ") + SetTraits<Set>::kKind + " set");
  const WalkResult walk = Walk(*set);
  // Tested before `ended`, because a walk cut short by a bad text leaves `ended` true. A bad text
  // in the third record is reported as "record 3: ...".
  if (!walk.problem.empty()) throw CheckFailed(walk.problem);
  // Walk asks MoveNext before it looks at the bound, so a set of exactly 10000 records still ends
  // properly; only a true answer after the 10000th fails.
  if (!walk.ended) {
    throw CheckFailed("MoveNext still answers true after " + std::to_string(kMaxRecords) +
                      " records: the set never ends");
  }
  // The set is not released here: Release has a check of its own.
  return std::to_string(walk.records) + " records walked to the end, every text NUL-terminated";
}

template <typename Set>
std::string CheckOutOfPlace(CheckContext& ctx) {
  Set* set = Fetch<Set>(ctx);
  if (set == nullptr) return NullAnswer<Set>();
  // The set is fresh and MoveFirst has not been called, so the getters have no current record to
  // read from.
  ctx.Step("calling every getter before MoveFirst");
  if (std::string problem = SetTraits<Set>::ReadRecord(*set); !problem.empty()) {
    throw CheckFailed("before MoveFirst, " + problem);
  }
  ctx.Step("walking to the end");
  const WalkResult walk = Walk(*set);
  // Without an end there is no place past it to test. The check passes on its first half with a
  // note; failing an endless set is the work of CheckWalk.
  if (!walk.ended) {
    ctx.Note("the set did not end within " + std::to_string(kMaxRecords) + " records; getters past the end not tried");
    return "getters before MoveFirst answered";
  }
  // An empty set gets here too: its MoveFirst answers false, which Walk takes as ended with 0
  // records.
  ctx.Step("calling every getter and MoveNext past the end");
  if (std::string problem = SetTraits<Set>::ReadRecord(*set); !problem.empty()) {
    throw CheckFailed("past the end, " + problem);
  }
  (void)set->MoveNext();
  return "getters before MoveFirst and past the end answered without harm";
}

template <typename Set>
std::string CheckRelease(CheckContext& ctx) {
  constexpr int kSets = 20;
  // Must be constructed before the first set is made, since construction takes the baseline.
  LeakCount leaks;
  int released = 0;
  for (int i = 0; i < kSets; ++i) {
    Set* set = Fetch<Set>(ctx);
    // Null answers are skipped and not counted, so the pass text may name fewer than 20 sets.
    if (set == nullptr) continue;
    // Reads a record first, so that anything the getters allocate is also there for Release to
    // free.
    if (set->MoveFirst()) (void)SetTraits<Set>::ReadRecord(*set);
    ctx.Step(std::string("releasing ") + SetTraits<Set>::kKind + " set " + std::to_string(i + 1));
    set->Release();
    ++released;
  }
  if (released == 0) return NullAnswer<Set>();
  // Sets made after the releases must still be whole: a Release that freed shared state shows here.
  ctx.Step("walking a set made after the releases");
  if (Set* after = Fetch<Set>(ctx); after != nullptr) {
    (void)Walk(*after);
    // Released before the leak count below, since a set that nothing points to any more could
    // itself be reported as lost.
    after->Release();
  }
  // Comes after the last Release. It throws on a new leak; otherwise its text completes the pass
  // line, as in "20 sets released, none leaked".
  const std::string counted = leaks.Verdict(ctx);
  return std::to_string(released) + " sets released" + counted;
}

}  // namespace

// The limits in these texts (10000, 4096, 20) restate kMaxRecords, kMaxTextUnits and kSets by
// hand, so change them together. Another kind of set needs its own SetTraits specialization before
// these templates can be used for it.
std::vector<CheckCase> RecordSetChecks() {
  return {
      {"status-walk", RoleKind::Backend,
       "GetConnectStatus's set walks to an end within 10000 records; every text is NUL-terminated within 4096 units",
       CheckWalk<INetConnectStatus>},
      {"status-getters-out-of-place", RoleKind::Backend,
       "the status set's getters, called before MoveFirst and past the end, do not crash",
       CheckOutOfPlace<INetConnectStatus>},
      {"status-release", RoleKind::Backend,
       "Release frees the status set: 20 sets made and released, none leaked, later sets whole",
       CheckRelease<INetConnectStatus>},
      {"devices-walk", RoleKind::Backend,
       "GetDeviceList's set walks to an end within 10000 records; every text is NUL-terminated within 4096 units",
       CheckWalk<INetConnectDeviceList>},
      {"devices-getters-out-of-place", RoleKind::Backend,
       "the device set's getters, called before MoveFirst and past the end, do not crash",
       CheckOutOfPlace<INetConnectDeviceList>},
      {"devices-release", RoleKind::Backend,
       "Release frees the device set: 20 sets made and released, none leaked, later sets whole",
       CheckRelease<INetConnectDeviceList>},
  };
}

}  // namespace netconnect::host::check
