// Clock, bell, waits, the free-memory figure and memory for large blocks.
#include "platform/system.h"

#include <sys/mman.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <new>

#include "platform/backend.h"

namespace platform {
namespace {

constexpr std::size_t kHugePage = std::size_t{2} << 20;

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

void FreeBlock::operator()(uint8_t* bytes) const { std::free(bytes); }

BlockBytes AllocateBlock(std::size_t bytes) {
  void* block = nullptr;
  if (bytes >= kHugePage) {
    // The whole huge pages within the block take them; the rest is not rounded up,
    // since the system clears every page it hands out. Only advice: without huge
    // pages the block is as good, only slower to fill.
    if (posix_memalign(&block, kHugePage, bytes) != 0) block = nullptr;
    if (block != nullptr) madvise(block, bytes / kHugePage * kHugePage, MADV_HUGEPAGE);
  } else {
    block = std::malloc(bytes == 0 ? 1 : bytes);
  }
  if (block == nullptr) throw std::bad_alloc();
  return BlockBytes(static_cast<uint8_t*>(block));
}

}  // namespace platform
