// settings get|set: the plugin's settings wrappers over the common library's store.
#include <netconnect/utf16_string.h>
#include <netconnect/util/common_wrappers.h>

#include <cstdio>

#include "host/commands.h"
#include "platform/common/settings_report.h"

namespace netconnect::host {

namespace {

// The path comes as UTF-16, while the fields of a record hold UTF-8.
std::string DataDirectory() { return netconnect::ToUtf8(MyGetUserDataPath()); }

using netconnect::common::SettingsOutcome;

// The wrappers answer a string or a bool; the common library says which case it met.
int Get(Context& ctx, const std::string& first, const std::string& second) {
  const std::string value = netconnect::ToUtf8(MyGetSetting(netconnect::FromUtf8(first), netconnect::FromUtf8(second)));
  // Taken right after the read, before another settings call is made, so that the report is about
  // this one.
  const auto report = netconnect::common::LastSettingsReport();
  // A missing value is a normal answer and goes on below; other outcomes end as an error with
  // kExitError and print no value.
  if (report.outcome != SettingsOutcome::kDone && report.outcome != SettingsOutcome::kMissing) {
    ctx.Out().Error("settings get: " + report.reason, kExitError);
    return kExitError;
  }
  const bool found = report.outcome == SettingsOutcome::kDone;
  // Under --json, "found": false says it.
  if (!found && !ctx.Out().Json()) {
    std::fprintf(stderr, "settings get: no value is stored under '%s' '%s'\n", first.c_str(), second.c_str());
  }
  // A person (or a shell's $(...)) wants the value alone.
  if (!ctx.Out().Json()) {
    // Terse mode comes this way too. When nothing is stored, the line is still written, so it is
    // the exit code kExitFalse that tells a missing value from a stored empty one.
    std::fprintf(ctx.Out().Stream(), "%s\n", value.c_str());
    return found ? kExitOk : kExitFalse;
  }
  // Reached only under --json, where "found" separates those two cases in the object itself.
  ctx.Out().Record({{"operation", std::string("get")},
                    {"first", first},
                    {"second", second},
                    {"found", found},
                    {"value", value},
                    {"data_dir", DataDirectory()}});
  return found ? kExitOk : kExitFalse;
}

// Unlike Get, this prints a record in every mode, after a refused write as well: first the reason
// on stderr, then the record with "result" false, then kExitFalse.
int Set(Context& ctx, const std::string& first, const std::string& second, const std::string& value) {
  const bool stored =
      SetSetting(netconnect::FromUtf8(first), netconnect::FromUtf8(second), netconnect::FromUtf8(value));
  if (!stored) {
    const auto report = netconnect::common::LastSettingsReport();
    // The report may carry no reason, so a general text stands in for it.
    ctx.Out().Error(std::string("settings set: not stored: ") +
                        (report.reason.empty() ? "the common library refused the write" : report.reason),
                    kExitFalse);
  }
  ctx.Out().Record({{"operation", std::string("set")},
                    {"first", first},
                    {"second", second},
                    {"value", value},
                    {"result", stored},
                    {"data_dir", DataDirectory()}});
  return stored ? kExitOk : kExitFalse;
}

}  // namespace

int RunSettings(Context& ctx) {
  const auto words = ctx.Args().Positionals();
  const std::string verb = words.empty() ? std::string() : words[0];
  // The counts include the verb: get with two keys is 3 words, set with two keys and a value is 4.
  if (verb == "get" && words.size() == 3) return Get(ctx, words[1], words[2]);
  if (verb == "set" && words.size() == 4) return Set(ctx, words[1], words[2], words[3]);
  // A known verb arrives here only with the wrong number of words. An unquoted value with a blank,
  // as in "set a b c d", makes 5 words and gets the hint about quoting; no words at all leaves the
  // verb empty and falls to the last error.
  if (verb == "get") throw UsageError("settings get needs FIRST SECOND");
  if (verb == "set") throw UsageError("settings set needs FIRST SECOND VALUE (quote a VALUE with blanks)");
  throw UsageError("settings needs get or set, not '" + verb + "'");
}

}  // namespace netconnect::host
