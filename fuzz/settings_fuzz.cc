// Arbitrary bytes as CHIDENT.DAT. Reading it either ends the run with a message
// (a number line that is not a number, a UTF-8 character code page 437 does not
// have) or gives settings that, written back and read again, are the same
// settings.
#include <array>
#include <string>

#include "common/frame.h"
#include "common/settings.h"
#include "console/kit.h"
#include "fuzz/support.h"
#include "platform/files.h"

namespace {

// Everything ReadSettings sets: the settings and the ten function-key texts.
struct AllSettings {
  ChurchSettings settings;
  std::array<std::string, 11> keys;

  // The encoding is the file's, not a setting, and may change: text of ASCII
  // alone reads as code page 437, and code page 437 whose bytes would be taken for
  // UTF-8 is written as UTF-8.
  static AllSettings Now() {
    AllSettings all{Settings(), {}};
    all.settings.FileEncoding = platform::TextEncoding::kCp437;
    for (int n = 1; n <= 10; ++n) all.keys[n] = Kit().FKeyText[n];
    return all;
  }
  bool operator==(const AllSettings&) const = default;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  fuzzing::StartInput();
  StartProgram(SettingsWriteBack::Never);
  Settings() = ChurchSettings{};
  platform::PutMemoryFileForTests(SettingsFileName, fuzzing::Bytes(data, size));
  if (!fuzzing::RunsToItsEnd(ReadSettings)) return 0;
  const AllSettings first = AllSettings::Now();
  if (WriteSettings() != 0) fuzzing::Fail("the settings cannot be written back");
  Settings() = ChurchSettings{};
  if (!fuzzing::RunsToItsEnd(ReadSettings)) fuzzing::Fail("settings written back do not read");
  if (!(AllSettings::Now() == first)) fuzzing::Fail("settings written back read otherwise");
  return 0;
}
