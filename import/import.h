// The text import of tessload: the fixed-column exchange files MAIL.TXT,
// MEMBERS.TXT and MEMBEXT.TXT read back into the three data files of the current
// folder, and the main index files deleted so that the next program rebuilds them.
//
// The new data files are built under temporary names beside the old ones and put
// in their place only when all three converted, so a bad line, an unreadable text
// file or a fatal engine error leaves the database as it was. A database that holds
// records is first copied into a dated folder BEFORE-LOAD-YYYYMMDD-HHMMSS beside it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/kit.h"
#include "platform/textfile.h"

// ---- Conversions of one field --------------------------------------------------

// A text field of the given width: up to `width` characters of the line, trailing
// blanks removed; a field of width 1 is kept as read, a blank included. It stays
// valid while the reader is open.
std::string_view ReadTextField(platform::TextReader& text, int width);

// An integer field: every blank removed, the rest read as a signed decimal number;
// -1 when it is none (an empty field, a stray letter, or a value no 16-bit field
// holds).
int16_t NumberFromText(std::string_view field);
int16_t ParseNumberField(platform::TextReader& text, int width);

// An 8-character date field YYYYMMDD; blanks count as zeros and a short field is
// filled up with zeros. `Error` is the conversion message of the first part that
// is not a number ("** MONTH CONVERSION ERROR 2"), empty when the date converted.
struct DateField {
  PackedDate Date = NoDate;
  std::string Error;
};
DateField DateFromText(std::string_view field);
DateField ParseDateField(platform::TextReader& text);
inline constexpr int DateFieldWidth = 8;

// ---- Importing one exchange file -----------------------------------------------

enum class ExchangeFile { Mail, Members, Extras };

struct ExchangeFileInfo {
  const char* TextName;  // "MAIL.TXT"
  const char* DataName;  // "MAIL.TBF"
  const char* Subject;   // "mail", as in "Converting the mail database."
  int RecordLength;
};
const ExchangeFileInfo& InfoOf(ExchangeFile which);

// How importing one text file went.
struct ImportOutcome {
  int ReadError = 0;            // the text file could not be read: the platform's code
  int CreateError = 0;          // the data file could not be made: the platform's code
  std::string ConversionError;  // a bad line's message: a date, a Ctrl-Z, a character
  int LineNo = 0;               // the bad line, counted from 1
  bool Converted() const { return ReadError == 0 && CreateError == 0 && ConversionError.empty(); }
};

// Makes `dataName` a new data file holding one record per line of the text file,
// numbered from 1 in the order of the lines. The text file may be code page 437 or
// UTF-8 (platform/textfile.h); the same text makes the same data file in both. The text file is read whole before the
// data file is made; a failure to write the data file ends the program through the
// engine's fatal error. After a bad line the data file is left closed and
// incomplete; the caller removes it.
ImportOutcome ImportTextFile(ExchangeFile which, std::string_view dataName);

// ---- The program -----------------------------------------------------------------

// The whole run in the current folder, its messages as lines on the plain screen.
// Never returns: it ends through the frame, with a failed exit status when the
// import was not made.
[[noreturn]] void RunTessload();

// tessload --new: a new, empty church in the current folder, which must hold no
// CHIDENT.DAT and no data file yet: a CHIDENT.DAT with no church name, the counters
// at 0 and the settings' defaults, and empty data files (the next program builds
// the index files). Never returns; the exit status says whether it was made.
[[noreturn]] void MakeNewChurch();

// The end-of-run clean-up: the data file being built is closed and every new data
// file not yet in place is removed.
void RemoveUnfinishedFiles();
