// Turns the backend's bytes into PC keys. Terminal escape sequences (xterm, VT220
// and the Linux console) become 0 and a scan code, typed UTF-8 characters their
// code page 437 byte; the table is in docs/keys.md.
#include "platform/keyboard.h"

#include <charconv>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/backend.h"
#include "platform/cp437.h"
#include "platform/lifecycle.h"

namespace platform {
namespace {

// How long the rest of an escape sequence may take to arrive after its Esc: long
// enough for a terminal reached over a network, short enough that Esc alone
// answers at once to the eye.
constexpr int kEscapeDelayMs = 100;
// The parameters of the keys in the table take a few bytes; a sequence whose
// parameters and intermediates are longer than this is no key the programs use.
constexpr std::size_t kMaxSequenceLength = 16;

struct KeyboardState {
  std::deque<int> pushedBack;  // bytes (or kEndOfInput) read ahead and not used
  std::deque<uint8_t> pending; // the scan code of an extended key, after its 0
};

KeyboardState g_keys;

int NextByte(int timeoutMs) {
  if (!g_keys.pushedBack.empty()) {
    const int b = g_keys.pushedBack.front();
    g_keys.pushedBack.pop_front();
    return b;
  }
  return CurrentBackend().NextByte(timeoutMs);
}

// What NextByte gave and was found not to belong to the key being decoded: the
// next key begins with it (a byte, or the end of input). A wait that saw nothing
// leaves nothing to give back.
void PushBack(int b) {
  if (b != kNoByte) g_keys.pushedBack.push_front(b);
}

constexpr PcKey Extended(uint8_t scanCode) { return PcKey{0, scanCode}; }
constexpr PcKey kUnknownKey = Extended(scan::kUnknown);

// The key of a cursor or function key's final letter (CSI or SS3 form).
PcKey LetterKey(int final) {
  switch (final) {
    case 'A': return Extended(scan::kUp);
    case 'B': return Extended(scan::kDown);
    case 'C': return Extended(scan::kRight);
    case 'D': return Extended(scan::kLeft);
    case 'H': return Extended(scan::kHome);
    case 'F': return Extended(scan::kEnd);
    case 'P': case 'Q': case 'R': case 'S':
      return Extended(static_cast<uint8_t>(scan::kF1 + (final - 'P')));
    default: return kUnknownKey;
  }
}

// The key of "ESC [ n ~".
PcKey TildeKey(unsigned n) {
  switch (n) {
    case 1: case 7: return Extended(scan::kHome);
    case 2: return Extended(scan::kIns);
    case 3: return Extended(scan::kDel);
    case 4: case 8: return Extended(scan::kEnd);
    case 5: return Extended(scan::kPgUp);
    case 6: return Extended(scan::kPgDn);
    case 11: case 12: case 13: case 14: case 15:
      return Extended(static_cast<uint8_t>(scan::kF1 + (n - 11)));
    case 17: case 18: case 19: case 20: case 21:
      return Extended(static_cast<uint8_t>(scan::kF1 + 5 + (n - 17)));
    case 23: return Extended(scan::kF11);
    case 24: return Extended(scan::kF12);
    default: return kUnknownKey;
  }
}

// The bytes of a control sequence: parameter and intermediate bytes (digits, ';',
// blanks, marks) up to a final byte, a letter or one of @ [ \ ] ^ _ ` { | } ~.
bool IsSequenceByte(int b) { return b >= 0x20 && b <= 0x3F; }
bool IsFinalByte(int b) { return b >= 0x40 && b <= 0x7E; }

// A control sequence read to its final byte; params holds at most
// kMaxSequenceLength bytes.
struct Sequence {
  std::string params;
  int final = 0;
};

// The rest of a control sequence after its introducer. None when it is not a
// whole, known-sized sequence: cut short by a pause or the end of input, broken by
// a byte that cannot stand in it (a control code, Esc, a byte above 127, which the
// next key then begins with), or longer than any key's (read to its end all the
// same, so that none of it is typed).
std::optional<Sequence> ReadSequence() {
  Sequence sequence;
  std::size_t length = 0;
  int b = NextByte(kEscapeDelayMs);
  for (; IsSequenceByte(b); b = NextByte(kEscapeDelayMs)) {
    if (length++ < kMaxSequenceLength) sequence.params += static_cast<char>(b);
  }
  if (!IsFinalByte(b)) {
    PushBack(b);
    return std::nullopt;
  }
  if (length > kMaxSequenceLength) return std::nullopt;
  sequence.final = b;
  return sequence;
}

// A parameter's number, read by its value; none when it is empty, holds anything
// but digits (a minus sign too), or is too large to read (no key has it then).
std::optional<unsigned> Number(std::string_view text) {
  unsigned value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc{} || stop != end) return std::nullopt;
  return value;
}

// The key of "ESC [ [" and a letter, the Linux console's F1..F5.
PcKey LinuxFunctionKey() {
  const int letter = NextByte(kEscapeDelayMs);
  if (letter >= 'A' && letter <= 'E') return Extended(static_cast<uint8_t>(scan::kF1 + (letter - 'A')));
  if (!IsFinalByte(letter)) PushBack(letter);
  return kUnknownKey;
}

// After "ESC [": a number (for a letter key 1, or none), then at most a second
// one, the modifier. A key with a modifier (Shift, Ctrl, Alt: a second number
// other than 1) gave an extended code the programs do not use, so it is the
// unknown key.
PcKey DecodeCsi() {
  const std::optional<Sequence> sequence = ReadSequence();
  if (!sequence) return kUnknownKey;
  const std::string_view params = sequence->params;
  if (params.empty() && sequence->final == '[') return LinuxFunctionKey();
  const std::size_t semicolon = params.find(';');
  const std::string_view number = params.substr(0, semicolon);
  if (semicolon != std::string_view::npos && Number(params.substr(semicolon + 1)) != 1u) return kUnknownKey;
  if (sequence->final == '~') {
    const std::optional<unsigned> n = Number(number);
    return n ? TildeKey(*n) : kUnknownKey;
  }
  if (!number.empty() && Number(number) != 1u) return kUnknownKey;
  return LetterKey(sequence->final);
}

// After "ESC O": a final letter alone (a key with parameters carries a modifier).
PcKey DecodeSs3() {
  const std::optional<Sequence> sequence = ReadSequence();
  return sequence && sequence->params.empty() ? LetterKey(sequence->final) : kUnknownKey;
}

// After a lone Esc byte: a sequence, Esc itself, or (at a terminal) Alt and a key.
PcKey DecodeEscape() {
  const int b = NextByte(kEscapeDelayMs);
  if (b == '[') return DecodeCsi();
  if (b == 'O') return DecodeSs3();
  if (b >= 0x20 && b < 0x7F && CurrentBackend().Interactive()) return kUnknownKey;
  PushBack(b);
  return PcKey{27, 0};
}

// After a byte above 127: the UTF-8 character it begins, as its code page 437
// byte, or the key kNotCp437 when the code page does not have it. A byte that does
// not begin a whole, well-formed character is taken as the code page 437
// character it is (a script written in code page 437 types as it always did), and
// the bytes read after it are keys of their own. The rest of a character is
// waited for as long as the rest of an escape sequence.
PcKey DecodeTypedCharacter(uint8_t lead) {
  const std::size_t length = Utf8Length(lead);
  std::string bytes(1, static_cast<char>(lead));
  while (bytes.size() < length) {
    const int b = NextByte(kEscapeDelayMs);
    if (b < 0 || (b & 0xC0) != 0x80) {
      PushBack(b);
      break;
    }
    bytes += static_cast<char>(b);
  }
  const Utf8Char typed = DecodeUtf8(bytes);
  if (typed.length == 0) {
    for (std::size_t i = bytes.size() - 1; i >= 1; --i) PushBack(static_cast<uint8_t>(bytes[i]));
    return PcKey{lead, 0};
  }
  const std::optional<uint8_t> ch = UnicodeToCp437(typed.code);
  return ch ? PcKey{*ch, 0} : Extended(scan::kNotCp437);
}

// The next whole key, or none when no key can come any more.
std::optional<PcKey> TryNextKey() {
  int b = NextByte(-1);
  while (b == kNoByte) b = NextByte(-1);
  if (b == kEndOfInput) return std::nullopt;
  switch (b) {
    case 27: return DecodeEscape();
    case 127: return PcKey{8, 0};
    case 0: {  // a raw PC pair, 0 then the scan code
      const int scanCode = NextByte(kEscapeDelayMs);
      if (scanCode >= 0) return Extended(static_cast<uint8_t>(scanCode));
      PushBack(scanCode);
      return kUnknownKey;
    }
    default:
      if (b >= 0x80) return DecodeTypedCharacter(static_cast<uint8_t>(b));
      return PcKey{static_cast<uint8_t>(b), 0};
  }
}

// The next whole key; at end of input the program ends in order.
PcKey NextKey() {
  const std::optional<PcKey> key = TryNextKey();
  if (!key) EndProgram();
  return *key;
}

}  // namespace

uint8_t ReadKey() {
  if (!g_keys.pending.empty()) {
    const uint8_t scanCode = g_keys.pending.front();
    g_keys.pending.pop_front();
    return scanCode;
  }
  const PcKey key = NextKey();
  if (key.ch == 0) g_keys.pending.push_back(key.scan);
  return key.ch;
}

bool KeyWaiting() {
  if (!g_keys.pending.empty()) return true;
  if (!g_keys.pushedBack.empty()) return g_keys.pushedBack.front() >= 0;
  const int b = CurrentBackend().NextByte(0);
  if (b == kNoByte) return false;
  g_keys.pushedBack.push_back(b);
  return b >= 0;
}

std::optional<PcKey> ReadWholeKeyUnlessEnded() {
  if (!g_keys.pending.empty()) return PcKey{0, ReadKey()};
  return TryNextKey();
}

PcKey ReadWholeKey() {
  const std::optional<PcKey> key = ReadWholeKeyUnlessEnded();
  if (!key) EndProgram();
  return *key;
}

void ResetKeyboard() { g_keys = KeyboardState{}; }

}  // namespace platform
