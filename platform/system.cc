// Clock, bell, waits and the free-memory figure.
#include "platform/system.h"

#include <ctime>
#include <limits>

#include "platform/backend.h"

namespace platform {
namespace {

std::size_t g_freeBlockForTests = 0;
int g_bellsRung = 0;

std::tm LocalNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

}  // namespace

CivilDate TodayDate() {
  const std::tm t = LocalNow();
  return CivilDate{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
}

ClockTime TimeOfDay() {
  const std::tm t = LocalNow();
  return ClockTime{t.tm_hour, t.tm_min, t.tm_sec};
}

void Bell() {
  ++g_bellsRung;
  CurrentBackend().Bell();
}

int BellsRungForTests() { return g_bellsRung; }

void Delay(int milliseconds) { CurrentBackend().Delay(milliseconds); }

std::size_t LargestFreeBlock() {
  return g_freeBlockForTests ? g_freeBlockForTests : std::numeric_limits<std::size_t>::max() / 2;
}

void SetLargestFreeBlockForTests(std::size_t bytes) { g_freeBlockForTests = bytes; }

}  // namespace platform
