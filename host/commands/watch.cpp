// watch: connection events as they arrive, by both paths of the event tap: one line per
// event, naming the paths that delivered it, or with --each-path one line per arrival.
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "host/commands/commands.h"
#include "host/commands/event_watch.h"
#include "host/session/signals.h"

namespace netconnect::host {

namespace {

using Clock = EventWatch::Clock;
constexpr long long kDefaultTimeoutSeconds = 10;
// The fastest replay asked for by a factor; 0 (as fast as delivery allows) is faster still.
constexpr double kMaxSpeed = 1e6;

// --speed X: how many times as fast as recorded the timeline plays; 0 plays it at once.
double Speed(const Arguments& args) {
  const auto text = args.Value("--speed");
  if (!text) return 1.0;
  double speed = -1;
  const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), speed);
  if (ec != std::errc() || end != text->data() + text->size() || !std::isfinite(speed) || speed < 0 ||
      speed > kMaxSpeed) {
    throw UsageError("--speed needs a factor from 0 (as fast as the events can be delivered) to 1000000, not \"" +
                     *text + "\"");
  }
  return speed;
}

}  // namespace

int RunWatch(Context& ctx) {
  const auto count = WatchCount(ctx.Args());
  const auto timeout = WatchTimeoutSeconds(ctx.Args(), kDefaultTimeoutSeconds);
  const double speed = Speed(ctx.Args());

  const bool eachPath = ctx.Args().Flag("--each-path");
  ctx.Out().CheckFields(ArrivalFieldNames());

  INetConnectService& service = ctx.Service();
  EventWatch watch(ctx.Out(), count, eachPath);
  WatchEnd end = WatchEnd::Timeout;
  {
    WatchScope scope(service, watch, PrintedNaming(ctx));
    if (!scope.Register(ctx.Out())) return kExitFalse;
    ctx.Out().Say("Watching events" + (count ? " until " + std::to_string(*count) + " have arrived" : std::string()) +
                  (timeout > 0 ? ", for at most " + std::to_string(timeout) + " s" : std::string()) +
                  " (Ctrl-C stops). " +
                  (eachPath ? "Each event arrives twice: via the service's callback and via the listener."
                            : "One line per event; via= names the paths that delivered it."));
    const bool simulated = netconnect::sim::TimelinePlayer::SpeaksForEveryBackend();
    watch.Restart();
    scope.Timeline().Start(speed);
    std::optional<Clock::time_point> deadline;
    if (timeout > 0) deadline = Clock::now() + std::chrono::seconds(timeout);
    end = watch.Wait(deadline, simulated ? &scope.Timeline() : nullptr, RunStopToken());
  }
  // Every report has returned: what still waits for a copy came by one path only.
  if (end != WatchEnd::Count) watch.PrintUnpaired();
  watch.ThrowIfOutputLost();
  if (count && watch.Printed() >= *count) end = WatchEnd::Count;
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%.2f", watch.Seconds());
  const std::string what = eachPath ? " arrivals" : " events";
  // A count that was asked for and not reached is an answer of "not all events came".
  if (count && end != WatchEnd::Count && end != WatchEnd::Interrupted) {
    ctx.Out().Error("only " + std::to_string(watch.Printed()) + " of " + std::to_string(*count) + what +
                        " arrived in " + seconds + " s: " + WatchEndText(end),
                    kExitFalse);
    return kExitFalse;
  }
  ctx.Out().Note(std::to_string(watch.Printed()) + what + " in " + seconds + " s; stopped because " +
                 WatchEndText(end) + ". Callback and listener unregistered, timeline stopped.");
  return kExitOk;
}

}  // namespace netconnect::host
