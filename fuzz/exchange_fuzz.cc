// Arbitrary bytes as one exchange file (the first byte picks MAIL.TXT,
// MEMBERS.TXT or MEMBEXT.TXT) read by the text import into a data file in memory.
// Every line must make one live record, or the import must name a line of the
// file as bad. A record that fits the export must come back through it unchanged:
// its exported line reads back to a record that exports to the same line (unless
// the exported code page 437 would be taken for UTF-8).
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/records.h"
#include "fuzz/support.h"
#include "import/import.h"
#include "platform/cp437.h"
#include "platform/files.h"
#include "platform/textfile.h"
#include "utility/export.h"

namespace {

constexpr const char* kDataName = "OUT.TBF";

int LinesOf(const char* textName) {
  platform::TextReader text;
  if (text.Open(textName) != 0) fuzzing::Fail("the text file cannot be read back");
  int lines = 0;
  for (; !text.AtEnd(); text.SkipLine()) ++lines;
  return lines;
}

// Imports `text` as the exchange file; the records made, or none after a bad line.
template <typename Record>
std::vector<Record> Import(ExchangeFile which, std::string_view text) {
  const ExchangeFileInfo& info = InfoOf(which);
  platform::PutMemoryFileForTests(info.TextName, text);
  ImportOutcome outcome;
  if (!fuzzing::RunsToItsEnd([&] { outcome = ImportTextFile(which, kDataName); }))
    fuzzing::Fail("the import ended the program");
  if (outcome.ReadError != 0 || outcome.CreateError != 0) fuzzing::Fail("a file in memory failed");
  const int lines = LinesOf(info.TextName);
  if (!outcome.ConversionError.empty()) {
    if (outcome.LineNo < 1 || outcome.LineNo > lines) fuzzing::Fail("the bad line is not a line");
    return {};
  }
  std::string bytes;
  if (!platform::GetMemoryFileForTests(kDataName, bytes)) fuzzing::Fail("no data file");
  if (bytes.size() != (static_cast<std::size_t>(lines) + 1) * sizeof(Record))
    fuzzing::Fail("not one record per line");
  std::vector<Record> records(static_cast<std::size_t>(lines));
  for (std::size_t i = 0; i < records.size(); ++i) {
    std::memcpy(&records[i], bytes.data() + (i + 1) * sizeof(Record), sizeof(Record));
    if (records[i].Status != 0) fuzzing::Fail("a record is not live");
  }
  return records;
}

// The exported lines of the records that fit the export, of the first few only:
// an empty line exports to a full one, and a file of many empty lines would make
// each input slow without reaching more code.
template <typename Record>
std::string Export(const std::vector<Record>& records) {
  constexpr std::size_t kMostExported = 64;
  std::string text;
  for (std::size_t i = 0; i < records.size() && i < kMostExported; ++i)
    if (ExportMisfit(records[i]).empty()) text += ExportLine(records[i]) + "\r\n";
  return text;
}

template <typename Record>
void RoundTrip(ExchangeFile which, std::string_view text) {
  const std::vector<Record> first = Import<Record>(which, text);
  const std::string exported = Export(first);
  // The export writes code page 437; the rare text whose bytes happen to form
  // UTF-8 is read back as UTF-8 (platform/textfile.h), so it cannot come back.
  if (platform::ReadsAsUtf8(exported)) return;
  const std::vector<Record> second = Import<Record>(which, exported);
  const std::string again = Export(second);
  if (again != exported) fuzzing::Fail("an exported line reads back to another line");
  const std::vector<Record> third = Import<Record>(which, again);
  const auto sameBytes = [](const Record& a, const Record& b) {
    return std::memcmp(&a, &b, sizeof(Record)) == 0;
  };
  if (!std::equal(third.begin(), third.end(), second.begin(), second.end(), sameBytes))
    fuzzing::Fail("an exported record reads back to another record");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  fuzzing::StartInput();
  const std::string_view text = fuzzing::Bytes(data + 1, size - 1);
  switch (data[0] % 3) {
    case 0:
      RoundTrip<FamilyRecord>(ExchangeFile::Mail, text);
      break;
    case 1:
      RoundTrip<MemberRecord>(ExchangeFile::Members, text);
      break;
    default:
      RoundTrip<MemberExtraRecord>(ExchangeFile::Extras, text);
      break;
  }
  return 0;
}
