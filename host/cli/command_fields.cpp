/*
 * Looks up, by command name, the field names that command's results may carry. The table maps each
 * name to a function instead of a finished list, so a list is made only when CommandFields asks
 * for that command, and StatusFields, DeviceFields and ArrivalFieldNames are not called before
 * then. Commands that print in more than one form pass their lists through Union. A name without
 * an entry yields an empty list, not an error.
 */
#include "host/cli/command_fields.h"

#include <algorithm>
#include <functional>
#include <map>

#include "host/session/event_tap.h"

namespace netconnect::host {

namespace {

using Names = std::vector<std::string>;

// Each command's forms one after another: a name two forms share is listed once.
Names Union(const std::vector<Names>& forms) {
  // First appearance decides the place, so the result is neither sorted nor regrouped. For
  // settings the first form gives operation, first, second, found, value, data_dir; the second
  // adds only result, the third nothing and the fourth removed, which makes eight names.
  Names names;
  for (const auto& form : forms) {
    for (const auto& name : form) {
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
  }
  return names;
}

const std::map<std::string, std::function<Names()>>& Table() {
  // Being static, this can be named in the lambdas below without a capture, and it still exists
  // when they run after Table has returned.
  static const Names kRouting = {"operation", "type", "type_name", "result"};
  // Built on the first call and shared by later ones, which makes the returned reference good to
  // keep.
  static const std::map<std::string, std::function<Names()>> table = {
      {"identity",
       [] {
         return Names{"class_id", "name", "version", "type", "allow_release", "last_error", "service_interface_id"};
       }},
      {"connect", [] { return kRouting; }},
      {"disconnect", [] { return kRouting; }},
      {"ready", [] { return kRouting; }},
      {"cancel",
       [] {
         return Names{"operation", "result"};
       }},
      {"status", StatusFields},
      {"devices", DeviceFields},
      {"imsi",
       [] {
         return Names{"imsi", "length", "reason"};
       }},
      {"roaming",
       [] { return Names{"home_code", "network_code", "roaming", "reason", "home_backend", "network_backend"}; }},
      {"features",
       [] {
         return Union({{"name"}, {"feature", "enabled"}});
       }},
      {"settings",
       [] {
         return Union({{"operation", "first", "second", "found", "value", "data_dir"},
                       {"operation", "first", "second", "value", "result", "data_dir"},
                       {"first", "second", "value"},
                       {"operation", "first", "second", "removed", "data_dir"}});
       }},
      {"convert",
       [] { return Names{"selector", "input_hex", "units", "unit_count", "text", "back", "back_hex", "round_trip"}; }},
      {"param",
       [] {
         return Names{"type",
                      "type_id",
                      "read",
                      "refusal",
                      "empty",
                      "length",
                      "text",
                      "num_value",
                      "binary",
                      "get_data",
                      "get_data_bytes",
                      "get_data_min_capacity",
                      "length_after_get_data"};
       }},
      {"watch", ArrivalFieldNames},
      {"check",
       [] {
         return Union({{"role", "check", "passed", "reason", "note", "signal", "timed_out"}, {"passed", "failed"}});
       }},
      {"tour",
       [] {
         return Union({{"step", "story", "command_line"}, {"steps", "failed"}});
       }},
  };
  return table;
}

}  // namespace

std::vector<std::string> CommandFields(const std::string& command) {
  const auto& table = Table();
  const auto it = table.find(command);
  // The function is called only after the end check, since dereferencing end() would be undefined.
  return it == table.end() ? Names{} : it->second();
}

}  // namespace netconnect::host
