// Arbitrary bytes as keys, decoded as the programs read them. The first byte
// says how they come: bit 0 clear, from a script, all at once; set, from a
// terminal, in bursts (each a length byte, then its bytes) with a pause after
// each. The promises checked: every key is whole (a character, or 0 with a scan
// code) and takes at least one byte, so decoding ends; read a byte at a time, the
// keys come as they came whole (0, then the scan code, waiting by then); and at a
// terminal a pause ends whatever sequence was coming, so a key typed after the
// last burst is itself.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/support.h"
#include "platform/backend.h"
#include "platform/keyboard.h"

namespace {

using platform::PcKey;

// The bytes and how they come.
struct Keys {
  bool typed = false;                // at a terminal, in bursts
  std::vector<std::string> bursts;   // a script is one burst
  std::size_t size = 0;              // the bytes in all
};

Keys Parse(std::string_view data) {
  Keys keys;
  keys.typed = (data[0] & 1) != 0;
  data.remove_prefix(1);
  if (!keys.typed) {
    keys.bursts.emplace_back(data);
  } else {
    while (!data.empty()) {
      const auto length = static_cast<uint8_t>(data[0]);
      keys.bursts.emplace_back(data.substr(1, length));
      data.remove_prefix(std::min<std::size_t>(data.size(), 1u + length));
    }
  }
  for (const std::string& burst : keys.bursts) keys.size += burst.size();
  return keys;
}

// A fresh start with the bytes as the input.
void Feed(const Keys& keys) {
  fuzzing::StartInput();
  if (keys.typed) {
    platform::UseTypedInputForTests(keys.bursts);
  } else {
    platform::UseScriptInput(keys.bursts.front());
  }
}

// Every whole key until the input ends.
std::vector<PcKey> WholeKeys(const Keys& keys) {
  Feed(keys);
  std::vector<PcKey> whole;
  fuzzing::RunsToItsEnd([&] {
    for (;;) {
      const PcKey key = platform::ReadWholeKey();
      if (key.ch != 0 && key.scan != 0) fuzzing::Fail("a key is a character and a scan code at once");
      whole.push_back(key);
      if (whole.size() > keys.size) fuzzing::Fail("more keys than bytes: a key took none");
    }
  });
  return whole;
}

// The same input read a byte at a time, as the forms and the menus read it: an
// extended key's scan code is read after its 0 only once it is waiting.
std::vector<PcKey> KeysByteByByte(const Keys& keys) {
  Feed(keys);
  std::vector<PcKey> read;
  fuzzing::RunsToItsEnd([&] {
    for (;;) {
      PcKey key{platform::ReadKey(), 0};
      if (key.ch == 0) {
        if (!platform::KeyWaiting()) fuzzing::Fail("no scan code waits after a 0");
        key.scan = platform::ReadKey();
      }
      read.push_back(key);
      if (read.size() > keys.size) fuzzing::Fail("more keys than bytes, read a byte at a time");
    }
  });
  return read;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Keys keys = Parse(fuzzing::Bytes(data, size));
  std::vector<PcKey> whole = WholeKeys(keys);
  if (KeysByteByByte(keys) != whole) fuzzing::Fail("keys read a byte at a time differ from whole keys");
  if (!keys.typed) return 0;

  keys.bursts.emplace_back("\x1b[A");
  keys.size += keys.bursts.back().size();
  whole.push_back(PcKey{0, platform::scan::kUp});
  if (WholeKeys(keys) != whole) fuzzing::Fail("a key typed after a pause is not itself");
  return 0;
}
