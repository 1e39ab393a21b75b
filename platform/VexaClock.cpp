/*
 * Gives the real local time as a day count and real blocking waits, handing each out through one
 * shared object behind its interface.
 */
#include "VexaClock.hpp"

#include <chrono>
#include <ctime>
#include <thread>

namespace vexa::platform {

TDateTime TSystemClock::Now() {
  using namespace std::chrono;
  const auto now = system_clock::now();
  const int64_t ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
  std::time_t secs = static_cast<std::time_t>(ms / 1000);
  std::tm local{};
  localtime_r(&secs, &local);
  // Seconds of local time since the epoch, then days since 30/12/1899 (25569 days earlier).
  const double localMs = static_cast<double>(ms) + static_cast<double>(local.tm_gmtoff) * 1000.0;
  // Midday on 1 January 1970, local time, is 43200000 ms or half a day, so it gives 25569.5.
  return 25569.0 + localMs / 86400000.0;
}

void TSystemSleeper::Sleep(int64_t AMilliseconds) {
  if (AMilliseconds > 0) std::this_thread::sleep_for(std::chrono::milliseconds(AMilliseconds));
}

IVexaClock& SystemClock() {
  static TSystemClock clock;
  return clock;
}

IVexaSleeper& SystemSleeper() {
  static TSystemSleeper sleeper;
  return sleeper;
}

}  // namespace vexa::platform
