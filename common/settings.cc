// Reading and writing CHIDENT.DAT, and the three number counters.
#include "common/settings.h"

#include <cctype>
#include <charconv>
#include <limits>

#include "common/frame.h"
#include "console/kit.h"
#include "platform/files.h"
#include "platform/textfile.h"

namespace {

constexpr int kLines = 24;
constexpr int kMaxNumber = 9999;
constexpr int kFKeyWidth = 255;

// An optional minus sign and digits, blanks around them allowed.
bool ParseSettingNumber(std::string_view text, int16_t& value) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return false;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  int number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  if (number < std::numeric_limits<int16_t>::min() || number > std::numeric_limits<int16_t>::max())
    return false;
  value = static_cast<int16_t>(number);
  return true;
}

NumberInUseProc g_inUse = nullptr;

int16_t Advance(int16_t& counter, NumberKind kind) {
  for (int tries = 0; tries < kMaxNumber; ++tries) {  // every number in use: the next one all the same
    counter = counter >= kMaxNumber ? 1 : static_cast<int16_t>(counter + 1);
    if (g_inUse == nullptr || !g_inUse(kind, counter)) break;
  }
  Settings().SettingsChanged = true;
  return counter;
}

// A settings file as read: its lines, the encoding they were in, and the message
// for a character code page 437 does not have in one of them (empty if none).
struct SettingsText {
  std::string lines[kLines];
  platform::TextEncoding encoding = platform::TextEncoding::kCp437;
  std::string unconvertible;
};

// Reads the settings file at `path`, named `shownName` in messages; 0 or the error code.
int ReadSettingsText(std::string_view path, std::string_view shownName, SettingsText& text) {
  platform::TextReader in;
  if (const int code = in.Open(path); code != 0) return code;
  if (const platform::TextPosition at = in.FirstUnconvertible(); at.line >= 1 && at.line <= kLines) {
    text.unconvertible = std::string(shownName) + ", line " + std::to_string(at.line) + ", column " +
                         std::to_string(at.column) + ": a character code page 437 does not have.";
  }
  // A Ctrl-Z left inside a line (the end-of-file mark of a PC editor) is no text.
  for (std::string& line : text.lines) line = RemoveChar(in.ReadLine(), '\x1a');
  text.encoding = in.Encoding();
  in.Close();
  return 0;
}

// The counters of the first three lines; the message naming the first line that
// is not a number, or nothing.
std::string ParseCounters(std::string_view name, const std::string (&lines)[kLines], int16_t* const (&numbers)[3]) {
  for (int i = 0; i < 3; ++i)
    if (!ParseSettingNumber(lines[i], *numbers[i]))
      return std::string(name) + ", line " + std::to_string(i + 1) + ": \"" + lines[i].substr(0, 20) +
             "\" is not a number (error 106).";
  return {};
}

}  // namespace

ChurchSettings& Settings() {
  static ChurchSettings settings;
  return settings;
}

void ReadSettings() {
  // Every file the run makes takes the settings file's permission bits.
  platform::SetNewFileModeFrom(SettingsFileName);
  SettingsText text;
  if (const int code = ReadSettingsText(SettingsFileName, SettingsFileName, text); code != 0)
    StopWithMessage(FileErrorMessage("read", SettingsFileName, code));
  if (!text.unconvertible.empty()) StopWithMessage(text.unconvertible);
  const std::string (&lines)[kLines] = text.lines;
  ChurchSettings& s = Settings();
  if (const std::string bad =
          ParseCounters(SettingsFileName, lines, {&s.LastMailNumber, &s.LastPersonNumber, &s.LastEnvelopeNumber});
      !bad.empty())
    StopWithMessage(bad);
  s.FileEncoding = text.encoding;
  s.AssignEnvelopes = lines[3].substr(0, 6) == "true";
  const std::pair<std::string*, std::size_t> texts[] = {
      {&s.AssignHow, 3},       {&s.ReportPath, 64},     {&s.DatabasePath, 64},
      {&s.ChurchName, 30},     {&s.ChurchAddress, 30},  {&s.ChurchCityState, 30},
      {&s.DefaultCity, 20},    {&s.DefaultState, 2},    {&s.DefaultZip, 10},
      {&s.DefaultTelephone, 14}};
  for (int i = 0; i < 10; ++i) *texts[i].first = lines[4 + i].substr(0, texts[i].second);
  for (int n = 1; n <= 10; ++n) Kit().FKeyText[n] = lines[13 + n].substr(0, kFKeyWidth);
  s.RunDatabasePath = s.DatabasePath;
  s.RunReportPath = s.ReportPath;
  s.SettingsChanged = false;
}

std::string ReadSettingsCounters(std::string_view path, std::string_view shownName, int16_t& mail,
                                 int16_t& person, int16_t& envelope) {
  SettingsText text;
  if (const int code = ReadSettingsText(path, shownName, text); code != 0)
    return FileErrorMessage("read", shownName, code);
  if (!text.unconvertible.empty()) return text.unconvertible;
  return ParseCounters(shownName, text.lines, {&mail, &person, &envelope});
}

// The text is made whole first: the encoding it is written in depends on all of it.
int WriteSettings() {
  const ChurchSettings& s = Settings();
  std::string text;
  const auto line = [&text](std::string_view value) {
    text += value;
    text += "\r\n";
  };
  line(std::to_string(s.LastMailNumber));
  line(std::to_string(s.LastPersonNumber));
  line(std::to_string(s.LastEnvelopeNumber));
  line(s.AssignEnvelopes ? "true" : "false");
  for (const std::string* value : {&s.AssignHow, &s.ReportPath, &s.DatabasePath, &s.ChurchName,
                                   &s.ChurchAddress, &s.ChurchCityState, &s.DefaultCity,
                                   &s.DefaultState, &s.DefaultZip, &s.DefaultTelephone})
    line(*value);
  for (int n = 1; n <= 10; ++n) line(Kit().FKeyText[n]);
  platform::TextWriter out;
  out.Create(SettingsFileName, /*replaceWhole=*/true, platform::EncodingThatReadsBack(text, s.FileEncoding));
  out.Write(text);
  return out.Close();
}

int16_t NextMailNumber() { return Advance(Settings().LastMailNumber, NumberKind::Mail); }
int16_t NextPersonNumber() { return Advance(Settings().LastPersonNumber, NumberKind::Person); }
int16_t NextEnvelopeNumber() { return Advance(Settings().LastEnvelopeNumber, NumberKind::Envelope); }

void SetNumberInUse(NumberInUseProc inUse) { g_inUse = inUse; }

std::string FolderPrefix(std::string_view settingName, std::string_view value) {
  if (value.size() >= 2 && std::isalpha(static_cast<unsigned char>(value[0])) && value[1] == ':') {
    StopWithMessage("The setting " + std::string(settingName) + " (" + std::string(value) +
                    ") names a drive; set it to a folder.");
  }
  return platform::NativePath(value);
}
