// Clock, sound and memory: the rest of what the programs ask of the machine.
#pragma once

#include <cstddef>

namespace platform {

struct CivilDate {
  int year, month, day;
};
struct ClockTime {
  int hour, minute, second;
};

// From the local clock.
CivilDate TodayDate();
ClockTime TimeOfDay();

// One ring of the terminal bell (silent in script mode). Tests read how many
// bells were asked for.
void Bell();
int BellsRungForTests();

// A wait, in terminal mode only.
void Delay(int milliseconds);

// The largest block the programs could allocate: always ample here, unless a test
// has set a figure.
std::size_t LargestFreeBlock();
void SetLargestFreeBlockForTests(std::size_t bytes);  // 0 returns to ample

}  // namespace platform
