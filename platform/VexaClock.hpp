// Clock and sleeper of the program, injectable so that tests run without real waits.
#pragma once

#include <cstdint>

namespace vexa::platform {

// Days since 30/12/1899; the fraction is the time of day (same type as the library's).
using TDateTime = double;

class IVexaClock {
public:
  virtual ~IVexaClock() = default;
  // The current local date and time.
  virtual TDateTime Now() = 0;
};

class IVexaSleeper {
public:
  virtual ~IVexaSleeper() = default;
  // Blocks for the given number of milliseconds (nothing for 0 or less).
  virtual void Sleep(int64_t AMilliseconds) = 0;
};

// The machine's clock in its local time zone.
class TSystemClock : public IVexaClock {
public:
  TDateTime Now() override;
};

// Real blocking waits.
class TSystemSleeper : public IVexaSleeper {
public:
  void Sleep(int64_t AMilliseconds) override;
};

// The process-wide real clock and sleeper.
IVexaClock& SystemClock();
IVexaSleeper& SystemSleeper();

}  // namespace vexa::platform
