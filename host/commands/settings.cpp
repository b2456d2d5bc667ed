// settings get|set: the plugin's settings wrappers over the common library's store;
// settings list|unset: whole rows of the same store, read and removed from the host's side.
#include <netconnect/utf16_string.h>
#include <netconnect/util/common_wrappers.h>

#include <cstdio>
#include <optional>
#include <vector>

#include "host/cli/suggestions.h"
#include "host/commands/commands.h"
#include "host/commands/settings_table.h"
#include "platform/common/settings_location.h"
#include "platform/common/settings_report.h"

namespace netconnect::host {

namespace {

std::string DataDirectory() { return netconnect::ToUtf8(MyGetUserDataPath()); }
// The get and set verbs reach the store through the library's wrappers; list and unset open this
// path themselves.
std::string SettingsFile() { return DataDirectory() + "/" + netconnect::common::kSettingsFileName; }

using netconnect::common::SettingsOutcome;

// The wrappers answer a string or a bool; the common library says which case it met.
int Get(Context& ctx, const std::string& first, const std::string& second) {
  const std::string value = netconnect::ToUtf8(MyGetSetting(netconnect::FromUtf8(first), netconnect::FromUtf8(second)));
  // The report describes the latest settings call, so it is fetched right after the wrapper
  // returns and before anything else uses the library.
  const auto report = netconnect::common::LastSettingsReport();
  // Two outcomes are answers, kDone and kMissing. Anything else ends with kExitError, so a script
  // can tell a store that could not be read from a value that is absent.
  if (report.outcome != SettingsOutcome::kDone && report.outcome != SettingsOutcome::kMissing) {
    ctx.Out().Error("settings get: " + report.reason, kExitError);
    return kExitError;
  }
  // The outcome decides, not the string, so a stored empty value counts as found.
  const bool found = report.outcome == SettingsOutcome::kDone;
  // Under --json, "found": false says it.
  if (!found && !ctx.Out().Json()) {
    std::fprintf(stderr, "settings get: no value is stored under '%s' '%s'\n", first.c_str(), second.c_str());
  }
  // A person (or a shell's $(...)) wants the value alone, and nothing for a missing one.
  if (!ctx.Out().Json()) {
    if (found) WriteCheckedLine(ctx.Out().Stream(), value);
    return found ? kExitOk : kExitFalse;
  }
  // Only --json gets this far, for found and missing values alike; the exit code still tells them
  // apart.
  ctx.Out().Record({{"operation", std::string("get")},
                    {"first", first},
                    {"second", second},
                    {"found", found},
                    {"value", value},
                    {"data_dir", DataDirectory()}});
  return found ? kExitOk : kExitFalse;
}

int Set(Context& ctx, const std::string& first, const std::string& second, const std::string& value) {
  const bool stored =
      SetSetting(netconnect::FromUtf8(first), netconnect::FromUtf8(second), netconnect::FromUtf8(value));
  // A refused write does not return early: the error is followed by the record with a false
  // result, then by kExitFalse.
  if (!stored) {
    const auto report = netconnect::common::LastSettingsReport();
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

// Without `first` the section stays nullopt and no filter applies. An empty FIRST is still a
// filter, because the presence of the optional is tested, not its text.
int List(Context& ctx, const std::optional<std::string>& first) {
  std::optional<netconnect::Utf16String> section;
  if (first) section = netconnect::FromUtf8(*first);
  const auto listing = ListSettings(SettingsFile(), section);
  // The error is tested before the rows, because ListSettings can fail after it has collected
  // some; a partial listing is dropped rather than printed as if it were complete.
  if (!listing.error.empty()) {
    ctx.Out().Error("settings list: " + listing.error, kExitError);
    return kExitError;
  }
  std::vector<std::vector<FieldValue>> rows;
  rows.reserve(listing.settings.size());
  for (const auto& setting : listing.settings) {
    rows.push_back(
        {netconnect::ToUtf8(setting.first), netconnect::ToUtf8(setting.second), netconnect::ToUtf8(setting.value)});
  }
  // An empty listing still goes out as a table and ends with kExitOk: unlike get, finding nothing
  // is not a false answer here.
  ctx.Out().Table("settings", {"first", "second", "value"}, rows);
  return kExitOk;
}

int Unset(Context& ctx, const std::string& first, const std::string& second) {
  const auto result = UnsetSetting(SettingsFile(), netconnect::FromUtf8(first), netconnect::FromUtf8(second));
  if (result.outcome == UnsetOutcome::kFailed) {
    ctx.Out().Error("settings unset: " + result.error, kExitError);
    return kExitError;
  }
  const bool removed = result.outcome == UnsetOutcome::kRemoved;
  // A setting that was not there is a false answer, kept apart from kFailed above, which ends with
  // kExitError.
  if (!removed) {
    ctx.Out().Error("settings unset: no value is stored under '" + first + "' '" + second + "'", kExitFalse);
  }
  // Without --json a missing setting gets the error alone; with it the record follows too, holding
  // removed as false.
  if (removed || ctx.Out().Json()) {
    ctx.Out().Record({{"operation", std::string("unset")},
                      {"first", first},
                      {"second", second},
                      {"removed", removed},
                      {"data_dir", DataDirectory()}});
  }
  return removed ? kExitOk : kExitFalse;
}

}  // namespace

// The verb is matched twice: first together with a fitting number of words, then alone, which is
// reached only when the number was wrong and so throws that verb's usage. The verb itself is
// counted: "settings get a b" has 3 words and runs Get, while "settings get a" has 2 and falls
// through to the message for get.
int RunSettings(Context& ctx) {
  const auto words = ctx.Args().Positionals();
  const std::string verb = words.empty() ? std::string() : words[0];
  if (verb == "get" && words.size() == 3) return Get(ctx, words[1], words[2]);
  if (verb == "set" && words.size() == 4) return Set(ctx, words[1], words[2], words[3]);
  if (verb == "list" && words.size() <= 2) return List(ctx, words.size() == 2 ? std::optional(words[1]) : std::nullopt);
  if (verb == "unset" && words.size() == 3) return Unset(ctx, words[1], words[2]);
  if (verb == "get") throw UsageError("settings get needs FIRST SECOND");
  if (verb == "set") throw UsageError("settings set needs FIRST SECOND VALUE (quote a VALUE with blanks)");
  if (verb == "list") throw UsageError("settings list takes at most FIRST");
  if (verb == "unset") throw UsageError("settings unset needs FIRST SECOND");
  // A bare "settings" ends here as well, with an empty verb between the quotes.
  throw UsageError("settings needs get, set, list or unset, not '" + verb + "'" +
                   DidYouMean(verb, {"get", "set", "list", "unset"}));
}

}  // namespace netconnect::host
