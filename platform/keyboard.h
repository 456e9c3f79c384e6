// Keys as the PC keyboard delivered them: a character, or 0 followed by a scan
// code. Terminal escape sequences and typed UTF-8 characters are decoded here, the
// same for both backends; the table is in docs/keys.md. A sequence not in the
// table is one key giving 0 followed by scan code 0.
#pragma once

#include <cstdint>
#include <optional>

namespace platform {

// PC scan codes of the extended keys the terminal can send.
namespace scan {
inline constexpr uint8_t kF1 = 0x3B;  // F1..F10 are 0x3B..0x44
inline constexpr uint8_t kHome = 0x47;
inline constexpr uint8_t kUp = 0x48;
inline constexpr uint8_t kPgUp = 0x49;
inline constexpr uint8_t kLeft = 0x4B;
inline constexpr uint8_t kRight = 0x4D;
inline constexpr uint8_t kEnd = 0x4F;
inline constexpr uint8_t kDown = 0x50;
inline constexpr uint8_t kPgDn = 0x51;
inline constexpr uint8_t kIns = 0x52;
inline constexpr uint8_t kDel = 0x53;
inline constexpr uint8_t kF11 = 0x85;
inline constexpr uint8_t kF12 = 0x86;
inline constexpr uint8_t kUnknown = 0x00;
// Not a PC key: a typed character that code page 437 does not have (€, an emoji).
// The text editors ring the bell for it.
inline constexpr uint8_t kNotCp437 = 0xFF;
}  // namespace scan

// One whole key: ch is its character, or 0 with scan holding the scan code.
struct PcKey {
  uint8_t ch = 0;
  uint8_t scan = 0;
  bool operator==(const PcKey&) const = default;
};

// The next byte of the key stream (an extended key gives 0, then on the next call
// its scan code). Waits for a key; at end of input the program ends in order.
uint8_t ReadKey();

// Whether a byte is ready for ReadKey without waiting.
bool KeyWaiting();

// Waits for one whole key, an extended key's two codes together.
PcKey ReadWholeKey();

// The same, but at end of input it returns nothing instead of ending the program
// (for a wait that must go on to its own ending, as a fatal error's does).
std::optional<PcKey> ReadWholeKeyUnlessEnded();

// Drops keys decoded but not yet read (used when input starts anew in tests).
void ResetKeyboard();

}  // namespace platform
