/*
 * Runs every applicable check for every target through RunForked, prints each outcome as it comes
 * in and ends with the totals. The context, and with it the loaded library, is created inside the
 * function handed to RunForked, so each check starts from a fresh load. Verdicts come back as a
 * ForkedOutcome, and the tally is kept out here.
 */
#include "host/check/check_run.h"

#include <exception>

#include "host/check/check_case.h"
#include "host/check/check_context.h"
#include "host/check/forked_run.h"

namespace netconnect::host::check {

namespace {

// Notes "a" and "b" become "a; b"; no notes give an empty string, which Print leaves out or
// records as null.
std::string Joined(const std::vector<std::string>& notes) {
  std::string text;
  for (const auto& note : notes) text += (text.empty() ? "" : "; ") + note;
  return text;
}

void Print(Output& out, const std::string& role, const CheckCase& check, const ForkedOutcome& outcome) {
  const std::string notes = Joined(outcome.notes);
  if (out.Human()) {
    std::string line =
        std::string(outcome.passed ? "PASS " : "FAIL ") + role + "/" + check.name + ": " + outcome.reason;
    if (!notes.empty()) line += " (note: " + notes + ")";
    WriteCheckedLine(out.Stream(), line);
    return;
  }
  // Every record carries the same fields, with null for a missing note or signal, so a reader need
  // not test whether a key exists.
  out.Record(
      {{"role", role},
       {"check", std::string(check.name)},
       {"passed", outcome.passed},
       {"reason", outcome.reason},
       {"note", notes.empty() ? FieldValue(nullptr) : FieldValue(notes)},
       {"signal", outcome.signal == 0 ? FieldValue(nullptr) : FieldValue(static_cast<long long>(outcome.signal))},
       {"timed_out", outcome.timedOut}});
}

}  // namespace

CheckTally RunChecks(const CheckRunOptions& options, Output& out) {
  CheckTally tally;
  for (const auto& target : options.targets) {
    const RoleInfo* role = FindRole(target.role);
    // A target whose role is not in the table is skipped without a line and counts as neither
    // passed nor failed.
    if (role == nullptr) continue;
    for (const CheckCase* check : ChecksFor(*role)) {
      const ForkedOutcome outcome = RunForked(
          [&](ChildChannel& channel) {
            CheckContext ctx(*role, target.path, options.siblingDir, channel);
            try {
              // The returned text becomes the PASS reason; ctx is destroyed on the way out, which
              // joins its event threads.
              return check->run(ctx);
            } catch (const CheckFailed&) {
              // CheckFailed derives from std::runtime_error, so this handler must stay ahead of
              // the general one, or a check's own reason would be reworded as a stray exception.
              throw;
            } catch (const std::exception& e) {
              // Not a verdict of the check: the library let an exception out of a call.
              throw CheckFailed(std::string("an exception came out of the call: ") + e.what());
            }
          },
          options.timeout);
      // The conditional picks one of the two counters itself, not a copy, so the increment lands
      // in tally.
      ++(outcome.passed ? tally.passed : tally.failed);
      Print(out, target.role, *check, outcome);
    }
  }
  if (out.Human()) {
    WriteCheckedLine(out.Stream(),
                     std::to_string(tally.passed) + " passed, " + std::to_string(tally.failed) + " failed");
  } else {
    out.Record({{"passed", static_cast<long long>(tally.passed)}, {"failed", static_cast<long long>(tally.failed)}});
  }
  return tally;
}

}  // namespace netconnect::host::check
