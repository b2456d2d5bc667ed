// The tour: the default scenario through every command, in an order that tells the story.
#include <cstdio>

#include "host/commands/commands.h"
#include "host/commands/tour_data_dir.h"
#include "host/session/signals.h"

namespace netconnect::host {

namespace {

// Stands for the tour's temporary folder in a step's words.
constexpr const char* kTourFolder = "@TOUR@";

struct Step {
  const char* story;
  std::vector<std::string> words;
};

const std::vector<Step>& TourSteps() {
  static const std::vector<Step> steps = {
      // Who is there: the plugin, then what its back-ends have.
      {"Who is the plugin? The host loads it and asks for its identity.", {"identity"}},
      {"Which devices are there? The device lists of dial-up, WLAN and NDIS, merged into one.", {"devices"}},
      {"Connection status of every back-end in one list: dial-up reports none, WLAN and NDIS follow.", {"status"}},
      {"The same list through the handle table, one flat record at a time.", {"status", "--via-handles"}},
      // Connecting: the service routes each request to the back-end of its type.
      {"Is dial-up ready? Only dial-up is asked; every other type is ready at once.", {"ready", "--type", "dialup"}},
      {"Connect over WLAN: the service routes the request to the Wi-Fi manager.", {"connect", "--type", "wlan"}},
      {"Events as they arrive: the back-ends report from threads of their own, to the service's callback and to"
       " the listener alike; each event is one line naming both paths.",
       {"watch", "--count", "4", "--timeout", "5"}},
      {"record writes what the back-ends report as a scenario file, printing the events as watch does: the lists,"
       " the SIM's codes and every event with its time. With --real it records this machine.",
       {"record", "--timeout", "5", kTourFolder + std::string("/recording.json")}},
      {"The recording replays through the simulated back-ends: the same events in the same order, here at once.",
       {"--scenario", kTourFolder + std::string("/recording.json"), "watch", "--speed", "0"}},
      {"Cancel follows the last type used (here NDIS).", {"cancel", "--type", "ndis"}},
      {"Disconnect the WLAN profile.", {"disconnect", "--type", "wlan", "--name", "Office WLAN"}},
      {"Type 3 names no back-end: the service answers false.", {"connect", "--type", "3"}},
      {"Does a back-end keep the contract the plugin relies on? check loads it as the container does and runs"
       " every contract check, each in a child process of its own (--backend wlan=PATH checks yours).",
       {"check", "--role", "wlan"}},
      // The carrier: SIM identity, roaming and feature switches.
      {"Read the SIM's IMSI through the SIM plugin.", {"imsi"}},
      {"Its first five characters are the home network code.", {"imsi", "--length", "5"}},
      {"Roaming? The home code against the registered network's code.", {"roaming"}},
      {"--feature enables a name for the run; the test is exact.",
       {"--feature", "Roam", "features", "--check", "Roam"}},
      {"Case counts: roam is not Roam.", {"--feature", "Roam", "features", "--check", "roam"}},
      // Settings and text, through the common library.
      {"Settings are kept by the common library; the tour keeps its own in a temporary directory.",
       {"settings", "set", "tour", "greeting", "Gr\u00fc\u00dfe from the tour"}},
      {"Read it back: every later process with the same data directory gets the same value.",
       {"settings", "get", "tour", "greeting"}},
      {"UTF-8 to UTF-16 units and back; the character above U+FFFF becomes a surrogate pair.",
       {"convert", "--selector", "65001", "Gr\u00fc\u00dfe \U0001F600"}},
      {"A double-byte code page: GBK bytes, given in hex, become two Chinese characters.",
       {"convert", "--selector", "936", "--hex", "d6d0cec4"}},
      // Typed parameter values.
      {"A parameter value read from the text 1.5: a REAL shows as many significant digits as the text had "
       "characters.",
       {"param", "real", "1.5"}},
      {"A RANGE reads its bounds from between the parentheses; GetData hands a peer its text form.",
       {"param", "range", "(0-255)"}},
  };
  return steps;
}

}  // namespace

int RunTour(Context& ctx) {
  const TourDataDirectory dataDir;
  // The tour's own lines; -f and -t are for the steps' results, not for these.
  Output own(ctx.Out().Json(), ctx.Out().Stream(), "tour");
  const bool human = ctx.Out().Human();
  if (human) {
    own.Say(
        "netconnect-host tour: every command on the built-in scenario (scenarios/default.json), whose\n"
        "simulated siblings are a dial-up modem, a Wi-Fi manager with two profiles, an NDIS modem, a SIM\n"
        "at home and a few events. Each step shows its command line: type it again to repeat the step,\n"
        "add --json for scripts or --trace to see every call between the plugin and its siblings.");
  }
  int failures = 0;
  long long index = 1;
  for (const auto& step : TourSteps()) {
    // The run's own options (--json, --trace, --backend ...) go to every step.
    std::vector<std::string> stepWords = step.words;
    for (auto& word : stepWords) {
      // Without a folder of its own, a path under /dev/null that nothing can write.
      if (word.rfind(kTourFolder, 0) == 0) {
        word.replace(0, std::string(kTourFolder).size(), dataDir.Path().empty() ? "/dev/null" : dataDir.Path());
      }
    }
    std::vector<std::string> words = ctx.RunOptions();
    words.insert(words.end(), stepWords.begin(), stepWords.end());
    std::string line = dataDir.PrefixFor(step.words) + "netconnect-host";
    // Quote what a shell would split or interpret, so the line can be typed again as shown.
    for (const auto& w : words) {
      line += " " + (w.find_first_of(" ()<>|&;*?$") == std::string::npos ? w : "\"" + w + "\"");
    }
    if (own.Json()) {
      own.Record({{"step", index}, {"story", std::string(step.story)}, {"command_line", line}});
    } else if (human) {
      own.Say("\n[" + std::to_string(index) + "] " + step.story + "\n$ " + line);
    }
    ++index;
    const int code = RunCommandLine(words);
    // Lost output or a signal ends the whole tour; the data folder goes with it.
    if (code == kExitOutput) return code;
    if (RunStopToken().stop_requested()) return kExitSignalBase + ReceivedSignal();
    // Exit code 1 is an answer the step wants to show, not a failure of the tour.
    if (code > kExitFalse) ++failures;
  }
  if (own.Json()) {
    own.Record({{"steps", static_cast<long long>(TourSteps().size())}, {"failed", static_cast<long long>(failures)}});
  } else if (human) {
    own.Say("\nTour finished: " + std::to_string(TourSteps().size()) + " steps, " + std::to_string(failures) +
            " failed.");
  }
  return failures == 0 ? kExitOk : kExitFalse;
}

}  // namespace netconnect::host
