#pragma once
// The cursor both merged record sets share. A merged set keeps its back-end sets in
// a list and stands on one of them; these helpers work on the set's own fields (the
// list and the position), so each class keeps its fields in the order the binary
// interface fixes and still has one cursor rule.
//
// The rule: MoveFirst and MoveNext skip back-end sets without records, so a walk
// yields every record of every back-end set, in list order. When no later set has a
// record, the position ends past the last entry and the getters answer their
// defaults. An exception from a back-end set ends the move with false where it
// happened: the position stays on the set that threw.

#include <vector>

namespace netconnect {

template <typename Set>
struct MergedCursor {
  using List = std::vector<Set*>;
  using Position = typename List::iterator;

  // Null is dropped and leaves the position alone; a failure to grow the list is
  // swallowed and leaves list and position as they were.
  static void Add(List& sets, Position& current, Set* set) noexcept {
    if (set == nullptr) return;
    try {
      sets.push_back(set);
    } catch (...) {
      return;
    }
    current = sets.begin();
  }

  static bool MoveFirst(List& sets, Position& current) noexcept {
    try {
      current = sets.begin();
      return FirstRecordFrom(sets, current);
    } catch (...) {
      return false;
    }
  }

  static bool MoveNext(List& sets, Position& current) noexcept {
    try {
      if (current == sets.end()) return false;
      if ((*current)->MoveNext()) return true;
      ++current;
      return FirstRecordFrom(sets, current);
    } catch (...) {
      return false;
    }
  }

  // Forwards a getter to the current back-end set: `atEnd` past the last entry, the
  // zero value of the result (0 or null) when the back-end set throws.
  template <typename Result>
  static Result Get(List& sets, Position current, Result (Set::*getter)(), Result atEnd) noexcept {
    try {
      if (current == sets.end()) return atEnd;
      return ((*current)->*getter)();
    } catch (...) {
      return Result{};
    }
  }

  // Releases every back-end set once, in list order. One that throws does not keep
  // the others from being released.
  static void ReleaseAll(List& sets) noexcept {
    for (Set* set : sets) {
      try {
        set->Release();
      } catch (...) {
        // Its own failure; the remaining sets are still ours to end.
      }
    }
    sets.clear();
  }

 private:
  // Stands on the first set, from `current` on, whose MoveFirst finds a record.
  static bool FirstRecordFrom(List& sets, Position& current) {
    for (; current != sets.end(); ++current) {
      if ((*current)->MoveFirst()) return true;
    }
    return false;
  }
};

}  // namespace netconnect
