// record: what the back-ends report, written as a scenario the simulated siblings replay
// (--scenario FILE watch). It prints the events as watch does while it records them.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>

#include "host/commands/commands.h"
#include "host/commands/event_watch.h"
#include "host/session/private_file.h"
#include "host/session/recording_mask.h"
#include "host/session/scenario_recorder.h"
#include "host/session/scenario_writer.h"
#include "host/session/signals.h"

namespace netconnect::host {

namespace {

using Clock = EventWatch::Clock;
// Offsets are kept in milliseconds of 32 bits: about 24 days.
constexpr long long kMaxRecordSeconds = 2'000'000;

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", seconds);
  return text;
}

}  // namespace

int RunRecord(Context& ctx) {
  const auto count = WatchCount(ctx.Args());
  if (!ctx.Args().Value("--timeout")) throw UsageError("record needs --timeout SECONDS (0: until Ctrl-C or --count)");
  const long long timeout = WatchTimeoutSeconds(ctx.Args(), 0);
  if (timeout > kMaxRecordSeconds) {
    throw UsageError("--timeout needs a number of seconds from 0 (no limit) to " + std::to_string(kMaxRecordSeconds) +
                     " for a recording");
  }
  const bool anonymise = ctx.Args().Flag("--anonymise");
  if (ctx.Args().Positionals().size() != 1) {
    throw UsageError("record needs the FILE to write (e.g. record --timeout 60 recording.json)");
  }
  const std::string path = ctx.Args().Positionals().front();
  ctx.Out().CheckFields(ArrivalFieldNames());
  std::optional<PrivateFile> file;
  try {
    file.emplace(path);
  } catch (const std::runtime_error& e) {
    ctx.Out().Error(e.what(), kExitOutput);
    return kExitOutput;
  }

  INetConnectService& service = ctx.Service();
  EventWatch watch(ctx.Out(), count, false);
  WatchEnd end = WatchEnd::Timeout;
  netconnect::sim::Scenario recording;
  {
    // Listening before the printing starts, so every event printed is in the file too: a
    // real back-end reports whenever its links change, also while the paths register.
    ScenarioRecorder recorder(ctx.Session().Container(), ctx.Backends());
    recorder.Start(count ? static_cast<std::size_t>(*count) : 0);
    WatchScope scope(service, watch, PrintedNaming(ctx));
    if (!scope.Register(ctx.Out())) return kExitFalse;
    ctx.Out().Say("Recording events into " + path +
                  (count ? " until " + std::to_string(*count) + " have arrived" : std::string()) +
                  (timeout > 0 ? ", for at most " + std::to_string(timeout) + " s" : std::string()) +
                  " (Ctrl-C stops and keeps what was recorded). One line per event, as watch prints them.");
    const bool simulated = netconnect::sim::TimelinePlayer::SpeaksForEveryBackend();
    watch.Restart();
    // Each event printed and written whole before the next, so the file keeps the printed order.
    scope.Timeline().Start(1.0, netconnect::sim::TimelineOrder::Whole);
    std::optional<Clock::time_point> deadline;
    if (timeout > 0) deadline = Clock::now() + std::chrono::seconds(timeout);
    end = watch.Wait(deadline, simulated ? &scope.Timeline() : nullptr, RunStopToken(),
                     [&] { return count && recorder.Events() >= static_cast<std::size_t>(*count); });
    scope.Timeline().Stop();
    recorder.Stop();
    recording = recorder.Scenario();
  }
  if (end != WatchEnd::Count) watch.PrintUnpaired();

  recording.name = std::filesystem::path(path).stem().string();
  if (anonymise) {
    RecordingMask mask(MncDigits(recording.sim.imsi, recording.netinfo.networkCode));
    mask.Apply(recording);
  }
  std::ostringstream text;
  WriteScenario(recording, text);
  try {
    file->Commit(text.str());
  } catch (const std::runtime_error& e) {
    ctx.Out().Error(e.what(), kExitOutput);
    return kExitOutput;
  }
  // What was recorded is kept, as on Ctrl-C; the run still ends as lost output does.
  watch.ThrowIfOutputLost();
  ctx.Out().Note(std::to_string(recording.timeline.size()) + " events recorded into " + path + " in " +
                 Seconds(watch.Seconds()) + " s; stopped because " + WatchEndText(end) +
                 (anonymise ? "; MAC addresses and the IMSI masked" : "") + ". Replay: netconnect-host --scenario " +
                 path + " watch");
  return kExitOk;
}

}  // namespace netconnect::host
