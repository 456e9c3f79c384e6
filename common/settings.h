// The settings file CHIDENT.DAT in the current folder: 24 lines, the meaning of a
// line being its position. Held in one ChurchSettings for the run; the number
// counters advance in memory and the file is written back at the end of the run
// only when one moved. The ten function-key texts live in the kit's FKeyText.
// The file may hold its text in code page 437 or in UTF-8 (platform/textfile.h);
// it is written back as it was read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/textfile.h"

inline constexpr const char* SettingsFileName = "CHIDENT.DAT";

struct ChurchSettings {
  int16_t LastMailNumber = 0;
  int16_t LastPersonNumber = 0;
  int16_t LastEnvelopeNumber = 0;
  bool AssignEnvelopes = false;
  std::string AssignHow;        // "man" or "seq", up to 3
  std::string ReportPath;       // up to 64
  std::string DatabasePath;     // up to 64
  std::string ChurchName;       // up to 30
  std::string ChurchAddress;    // up to 30
  std::string ChurchCityState;  // up to 30
  std::string DefaultCity;      // up to 20
  std::string DefaultState;     // up to 2
  std::string DefaultZip;       // up to 10
  std::string DefaultTelephone; // up to 14
  bool SettingsChanged = false;  // a counter moved; never written to the file
  // How the file held its text when it was read; it is written back the same way.
  platform::TextEncoding FileEncoding = platform::TextEncoding::kCp437;
  // The folders of this run: DatabasePath and ReportPath as they were read at
  // start. The settings form changes the file's values, which take effect when a
  // program starts again (the run keeps the folder it locked).
  std::string RunDatabasePath, RunReportPath;
  bool operator==(const ChurchSettings&) const = default;
};

ChurchSettings& Settings();

// Reads CHIDENT.DAT; a file that is missing, has a number line that is not a
// number, or (in UTF-8) a character code page 437 does not have ends the run with
// a message naming the file and the line.
void ReadSettings();

// The three counters of the settings file at `path` (another database's, such as
// a copy's), read as ReadSettings reads them; the message naming `shownName` and
// what is wrong when the file cannot be read or a counter is not a number, empty
// when all three were read.
std::string ReadSettingsCounters(std::string_view path, std::string_view shownName, int16_t& mail,
                                 int16_t& person, int16_t& envelope);

// Writes CHIDENT.DAT anew through a temporary file, so a failed write leaves the
// old file whole. Returns 0 or the error code. The text is in the encoding the
// file was read in (code page 437 before any was read); only code page 437 text
// whose bytes would be taken for UTF-8 is written in UTF-8, so that it reads back
// as it was.
int WriteSettings();

// The next number from a counter: 1 to 9999, then 1 again, passing over numbers
// still in use (after the counter wrapped, or was set back in the settings form),
// so that no number is handed out twice. Each call sets SettingsChanged.
int16_t NextMailNumber();
int16_t NextPersonNumber();
int16_t NextEnvelopeNumber();

// Which numbers are in use, as the database frame finds them in the records; until
// it is set, every number counts as free.
enum class NumberKind { Mail, Person, Envelope };
using NumberInUseProc = bool (*)(NumberKind kind, int16_t number);
void SetNumberInUse(NumberInUseProc inUse);

// A folder setting as a path prefix for this system: a backslash is a folder
// separator; a drive prefix ("C:") cannot be honoured and ends the run with a
// message naming the setting.
std::string FolderPrefix(std::string_view settingName, std::string_view value);
