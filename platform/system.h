// Clock, sound and memory: the rest of what the programs ask of the machine.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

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

// Memory for bytes read from files in large blocks, not cleared. A block of
// megabytes asks for huge pages where the system offers them: filling it then
// takes a few page faults instead of one per 4 KB.
struct FreeBlock {
  void operator()(uint8_t* bytes) const;
};
using BlockBytes = std::unique_ptr<uint8_t[], FreeBlock>;
BlockBytes AllocateBlock(std::size_t bytes);

}  // namespace platform
