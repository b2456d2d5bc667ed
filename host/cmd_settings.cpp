// settings get|set: the plugin's settings wrappers over the common library's store.
#include <netconnect/utf16_string.h>
#include <netconnect/util/common_wrappers.h>

#include "host/commands.h"

namespace netconnect::host {

namespace {

std::string DataDirectory() { return netconnect::ToUtf8(MyGetUserDataPath()); }

int Get(Context& ctx, const std::string& first, const std::string& second) {
  const std::string value = netconnect::ToUtf8(MyGetSetting(netconnect::FromUtf8(first), netconnect::FromUtf8(second)));
  // A person (or a shell's $(...)) wants the value alone; a missing setting reads as empty.
  if (!ctx.Out().Json()) {
    std::fprintf(ctx.Out().Stream(), "%s\n", value.c_str());
    return kExitOk;
  }
  ctx.Out().Record({{"operation", std::string("get")},
                    {"first", first},
                    {"second", second},
                    {"value", value},
                    {"data_dir", DataDirectory()}});
  return kExitOk;
}

int Set(Context& ctx, const std::string& first, const std::string& second, const std::string& value) {
  const bool stored =
      SetSetting(netconnect::FromUtf8(first), netconnect::FromUtf8(second), netconnect::FromUtf8(value));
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
  if (verb == "get" && words.size() == 3) return Get(ctx, words[1], words[2]);
  if (verb == "set" && words.size() == 4) return Set(ctx, words[1], words[2], words[3]);
  if (verb == "get") throw UsageError("settings get needs FIRST SECOND");
  if (verb == "set") throw UsageError("settings set needs FIRST SECOND VALUE (quote a VALUE with blanks)");
  throw UsageError("settings needs get or set, not '" + verb + "'");
}

}  // namespace netconnect::host
