// The text import: field conversions, one exchange file into one data file, and
// tessload's main sequence with its safe replacement of the old data files.
#include "import/import.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "common/copies.h"
#include "common/database.h"
#include "common/frame.h"
#include "common/records.h"
#include "common/settings.h"
#include "engine/engine.h"
#include "platform/files.h"
#include "platform/screen.h"

namespace {

constexpr ExchangeFile kAllFiles[] = {ExchangeFile::Mail, ExchangeFile::Members,
                                      ExchangeFile::Extras};
constexpr const char* kIndexFiles[] = {NameIndexName, MemberIndexName, ExtraIndexName};

// What the clean-up needs when a run ends early: the data file being built, the
// new files not yet in place, and the folder lock.
struct ImportState {
  platform::FolderLock Lock;
  RecordFile Building;
  std::vector<std::string> Unfinished;
};

ImportState& State() {
  static ImportState state;
  return state;
}

// ---- Numbers as the exchange files were read -------------------------------------

// A signed decimal number: an optional sign, then digits only. ErrorPos is the
// 1-based position of the first character that does not fit, 0 when none; an
// empty text fails at position 1.
struct Decimal {
  int64_t Value = 0;
  int ErrorPos = 0;
};

Decimal ReadDecimal(std::string_view text) {
  constexpr int64_t kBeyondAnyField = 1'000'000'000;  // stops growth, stays out of range
  Decimal result;
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) i = 1;
  if (i == text.size()) {
    result.ErrorPos = static_cast<int>(i) + 1;
    return result;
  }
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') {
      result.ErrorPos = static_cast<int>(i) + 1;
      return result;
    }
    if (result.Value < kBeyondAnyField) result.Value = result.Value * 10 + (text[i] - '0');
  }
  if (negative) result.Value = -result.Value;
  return result;
}

// ---- One line of an exchange file --------------------------------------------------

// Reads the fields of one line left to right and keeps the first bad date's message.
class LineFields {
 public:
  explicit LineFields(platform::TextReader& text) : text_(text) {}

  template <int N>
  void Text(PText<N>& field) {
    field.Set(ReadTextField(text_, N));
  }
  int16_t Number(int width) { return ParseNumberField(text_, width); }
  PackedDate Date() {
    DateField date = ParseDateField(text_);
    if (error_.empty()) error_ = date.Error;
    return date.Date;
  }
  const std::string& Error() const { return error_; }

 private:
  platform::TextReader& text_;
  std::string error_;
};

std::string ReadRecordLine(platform::TextReader& text, FamilyRecord& r) {
  LineFields f(text);
  r.MailNumber = f.Number(5);
  f.Text(r.Category);
  f.Text(r.LastName);
  f.Text(r.FirstName);
  f.Text(r.Title);
  f.Text(r.Address);
  f.Text(r.City);
  f.Text(r.State);
  f.Text(r.Zip);
  f.Text(r.Special1);
  f.Text(r.Special2);
  f.Text(r.Special3);
  r.DateRegistered = f.Date();
  f.Text(r.AndFamily);
  f.Text(r.Mailout);
  f.Text(r.HomePhone);
  f.Text(r.Publish);
  f.Text(r.VisitArea);
  f.Text(r.MaritalCode);
  f.Text(r.Note);
  f.Text(r.WhoVisits);
  return f.Error();
}

std::string ReadRecordLine(platform::TextReader& text, MemberRecord& r) {
  LineFields f(text);
  r.MailNumber = f.Number(5);
  r.MemberSeq = f.Number(2);
  f.Text(r.MemberStatus);
  f.Text(r.LastName);
  f.Text(r.FirstName);
  f.Text(r.MiddleName);
  f.Text(r.Title);
  f.Text(r.Relationship);
  f.Text(r.Sex);
  f.Text(r.WorkPhone);
  f.Text(r.Adult);
  f.Text(r.Occupation);
  f.Text(r.EmployedAt);
  f.Text(r.SpecialNeeds1);
  f.Text(r.SpecialNeeds2);
  f.Text(r.SpecialNeeds3);
  f.Text(r.SpecialNeeds4);
  f.Text(r.SpecialNeeds5);
  r.BirthDate = f.Date();
  r.MarriedDate = f.Date();
  r.MemberSince = f.Date();
  r.ConfirmedDate = f.Date();
  r.BaptizedDate = f.Date();
  r.DeathDate = f.Date();
  r.BurialDate = f.Date();
  r.ChangeDate = f.Date();
  r.EnvelopeNumber = f.Number(5);
  r.PersonId = f.Number(5);
  r.FatherId = f.Number(5);
  r.MotherId = f.Number(5);
  return f.Error();
}

std::string ReadRecordLine(platform::TextReader& text, MemberExtraRecord& r) {
  LineFields f(text);
  r.PersonId = f.Number(5);
  r.ExtraSlot = f.Number(2);
  f.Text(r.Text);
  return f.Error();
}

// What keeps line lineNo, the current one, from being read at all. A Ctrl-Z ends
// a file only when nothing but line ends follows it: one before more text means a
// file cut or joined wrongly. A character of a UTF-8 file that code page 437 does
// not have has no byte to be stored as.
std::string LineFault(const platform::TextReader& text, int lineNo) {
  if (const std::size_t ctrlZ = text.RestOfLine().find('\x1a'); ctrlZ != std::string_view::npos)
    return "** CTRL-Z BEFORE THE END OF THE FILE, COLUMN " + std::to_string(ctrlZ + 1);
  if (const platform::TextPosition at = text.FirstUnconvertible(); at.line == lineNo)
    return "** CHARACTER NOT IN CODE PAGE 437, COLUMN " + std::to_string(at.column);
  return {};
}

// Appends one record per line until the text ends or a line cannot be taken.
template <typename Record>
ImportOutcome ImportLines(platform::TextReader& text, RecordFile& data) {
  ImportOutcome outcome;
  for (int lineNo = 1; !text.AtEnd(); ++lineNo) {
    std::string error = LineFault(text, lineNo);
    // Zeroed whole, not only Status and the text lengths, so that the same text
    // always makes the same file.
    Record record{};
    if (error.empty()) error = ReadRecordLine(text, record);
    text.SkipLine();
    if (!error.empty()) {
      outcome.ConversionError = std::move(error);
      outcome.LineNo = lineNo;
      return outcome;
    }
    DataRef slot = 0;
    AddRec(data, slot, &record);
  }
  return outcome;
}

// MakeFile tells only that the file could not be made; the platform says why. A
// file the second attempt does make is removed with the other unfinished ones.
int CreateErrorCode(std::string_view name) {
  platform::File probe;
  int code = platform::FileCreate(name, probe);
  if (code == platform::ioerr::kNone) {
    platform::FileClose(probe);
    code = platform::ioerr::kAccessDenied;
  }
  return code;
}

// ---- The main sequence -------------------------------------------------------------

std::string NewDataName(const ExchangeFileInfo& info) {
  return std::string(info.DataName) + ".NEW";
}

// Whether the three text files are there to be read; a line for each that is
// not: missing, or why it cannot be opened.
bool TextFilesPresent() {
  bool all = true, anyMissing = false;
  for (ExchangeFile which : kAllFiles) {
    const char* name = InfoOf(which).TextName;
    platform::File probe;
    const int code = platform::FileOpenForReading(name, probe);
    if (code == platform::ioerr::kNone) {
      platform::FileClose(probe);
      continue;
    }
    all = false;
    if (code == platform::ioerr::kFileNotFound) {
      anyMissing = true;
      platform::PutLine(std::string("File ") + name + " is missing.");
    } else {
      platform::PutLine(FileErrorMessage("read", name, code));
    }
  }
  if (anyMissing) platform::PutLine("Some of the required .TXT files are missing.");
  return all;
}

[[noreturn]] void StopImport(const ExchangeFileInfo& info, const ImportOutcome& outcome) {
  if (outcome.ReadError != 0)
    StopWithMessage(FileErrorMessage("read", info.TextName, outcome.ReadError));
  if (outcome.CreateError != 0)
    StopWithMessage(FileErrorMessage("create", NewDataName(info), outcome.CreateError));
  platform::PutLine(outcome.ConversionError);
  StopWithMessage(std::string(info.TextName) + ", line " + std::to_string(outcome.LineNo) +
                  ": no database file was changed.");
}

// Whether the data file here may hold a record: it is longer than the header slot
// of an empty one, or it is there but cannot be measured (so it is not known to
// hold nothing).
bool MayHoldRecords(const ExchangeFileInfo& info) {
  platform::File file;
  const int code = platform::FileOpenForReading(info.DataName, file);
  if (code == platform::ioerr::kFileNotFound) return false;
  if (code != platform::ioerr::kNone) return true;
  int64_t length = 0;
  const int measured = platform::FileLength(file, length);
  platform::FileClose(file);
  return measured != platform::ioerr::kNone || length > info.RecordLength;
}

// The files the load replaces or deletes, and CHIDENT.DAT with its counters,
// copied durably into a dated folder beside them before anything changes, so that
// a load over the wrong database can be undone; said on a line. A folder with no
// records yet (the first load, an empty church) has nothing to keep.
void KeepTheDatabaseBeforeTheLoad() {
  if (std::none_of(std::begin(kAllFiles), std::end(kAllFiles),
                   [](ExchangeFile which) { return MayHoldRecords(InfoOf(which)); }))
    return;
  std::vector<FileToCopy> current;
  const auto keep = [&](const char* name) {
    if (platform::FileExists(name)) current.push_back({name, name});
  };
  for (ExchangeFile which : kAllFiles) keep(InfoOf(which).DataName);
  for (const char* name : kIndexFiles) keep(name);
  keep(SettingsFileName);
  const std::string kept = CopyAside("", "BEFORE-LOAD-", current, [](const std::string&) {});
  platform::PutLine("The files before this load are in " + kept + "/");
}

// The new data files take the old ones' places and the index files go (the next
// program rebuilds them from the new data), as one change: killed midway, the
// next start finishes it, so no mix of old and new files is ever opened. Each
// index that was there is named; one that could not be deleted ends the run with
// the change's failure message instead.
void PutNewDatabaseInPlace() {
  FolderChange change;
  for (ExchangeFile which : kAllFiles)
    change.Renames.emplace_back(NewDataName(InfoOf(which)), InfoOf(which).DataName);
  std::vector<std::string> present;
  for (const char* name : kIndexFiles) {
    if (platform::FileExists(name)) present.emplace_back(name);
    change.Deletions.emplace_back(name);
  }
  std::string failed;
  const int code = ChangeFolder(change, failed);
  // Once the change is journaled the new files are the next start's to put in place.
  if (code == platform::ioerr::kNone || platform::FileExists(JournalFileName)) State().Unfinished.clear();
  if (code != platform::ioerr::kNone) StopWithMessage(FileErrorMessage("replace", failed, code));
  for (const std::string& name : present) platform::PutLine("Deleted index file " + name);
}

}  // namespace

// ---- Conversions -------------------------------------------------------------------

std::string_view ReadTextField(platform::TextReader& text, int width) {
  const std::string_view field = text.ReadField(static_cast<std::size_t>(width));
  return width == 1 ? field : field.substr(0, field.find_last_not_of(' ') + 1);
}

int16_t NumberFromText(std::string_view field) {
  // Numbers stand right-aligned: the leading blanks go without a copy.
  const std::string_view digits = field.substr(std::min(field.find_first_not_of(' '), field.size()));
  const Decimal number =
      digits.find(' ') == std::string_view::npos ? ReadDecimal(digits) : ReadDecimal(RemoveChar(digits, ' '));
  if (number.ErrorPos != 0 || number.Value < INT16_MIN || number.Value > INT16_MAX) return -1;
  return static_cast<int16_t>(number.Value);
}

int16_t ParseNumberField(platform::TextReader& text, int width) {
  return NumberFromText(text.ReadField(static_cast<std::size_t>(width)));
}

DateField DateFromText(std::string_view field) {
  std::array<char, DateFieldWidth> digits;
  digits.fill('0');
  field = field.substr(0, DateFieldWidth);
  std::replace_copy(field.begin(), field.end(), digits.begin(), ' ', '0');
  // The usual field, eight digits, is read at once; the parts one by one only
  // when one may be wrong.
  if (std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    PackedDate date = 0;
    for (char c : digits) date = date * 10 + (c - '0');
    return {date, {}};
  }
  struct Part {
    const char* Name;
    std::size_t Start, Length;
  };
  constexpr std::array<Part, 3> kParts = {{{"MONTH", 4, 2}, {"DAY", 6, 2}, {"YEAR", 0, 4}}};
  std::array<int64_t, 3> values{};
  for (std::size_t i = 0; i < kParts.size(); ++i) {
    const Decimal part =
        ReadDecimal(std::string_view(digits.data(), digits.size()).substr(kParts[i].Start, kParts[i].Length));
    if (part.ErrorPos != 0) {
      return {NoDate, std::string("** ") + kParts[i].Name + " CONVERSION ERROR " +
                          std::to_string(part.ErrorPos)};
    }
    values[i] = part.Value;
  }
  const int64_t month = values[0], day = values[1], year = values[2];
  if (month == 0 && day == 0 && year == 0) return {};
  return {static_cast<PackedDate>(year * 10000 + month * 100 + day), {}};
}

DateField ParseDateField(platform::TextReader& text) {
  return DateFromText(text.ReadField(DateFieldWidth));
}

// ---- Importing one exchange file ---------------------------------------------------

const ExchangeFileInfo& InfoOf(ExchangeFile which) {
  static const ExchangeFileInfo kInfo[] = {
      {"MAIL.TXT", MailFileName, "mail", FamilyRecordLength},
      {"MEMBERS.TXT", MemberFileName, "member", MemberRecordLength},
      {"MEMBEXT.TXT", ExtraFileName, "membext", ExtraRecordLength},
  };
  return kInfo[static_cast<int>(which)];
}

ImportOutcome ImportTextFile(ExchangeFile which, std::string_view dataName) {
  const ExchangeFileInfo& info = InfoOf(which);
  ImportOutcome outcome;
  platform::TextReader text;
  outcome.ReadError = text.Open(info.TextName);
  if (outcome.ReadError != platform::ioerr::kNone) return outcome;

  RecordFile& data = State().Building;
  MakeFile(data, dataName, info.RecordLength);
  if (!EngineOk()) {
    outcome.CreateError = CreateErrorCode(dataName);
    return outcome;
  }
  GatherWrites(data);
  switch (which) {
    case ExchangeFile::Mail:
      outcome = ImportLines<FamilyRecord>(text, data);
      break;
    case ExchangeFile::Members:
      outcome = ImportLines<MemberRecord>(text, data);
      break;
    case ExchangeFile::Extras:
      outcome = ImportLines<MemberExtraRecord>(text, data);
      break;
  }
  if (outcome.Converted()) FlushFile(data);
  CloseFile(data);
  return outcome;
}

// ---- The program -------------------------------------------------------------------

void RunTessload() {
  LockAndRecoverFolder(State().Lock, "");
  if (!TextFilesPresent()) StopWithMessage("Aborting program.");
  for (ExchangeFile which : kAllFiles) {
    const ExchangeFileInfo& info = InfoOf(which);
    platform::PutLine(std::string("Converting the ") + info.Subject + " database.");
    State().Unfinished.push_back(NewDataName(info));
    const ImportOutcome outcome = ImportTextFile(which, NewDataName(info));
    if (!outcome.Converted()) StopImport(info, outcome);
  }
  KeepTheDatabaseBeforeTheLoad();
  PutNewDatabaseInPlace();
  platform::PutLine("End of tessload.");
  ShutDown();
}

void MakeNewChurch() {
  LockAndRecoverFolder(State().Lock, "");
  std::vector<std::string> present;
  for (const char* name : {SettingsFileName, MailFileName, MemberFileName, ExtraFileName})
    if (platform::FileExists(name)) present.emplace_back(name);
  if (!present.empty()) {
    std::string names;
    for (const std::string& name : present) names += " " + name;
    StopWithMessage("This folder holds a church already; nothing was changed.\nFound:" + names);
  }
  // The data files first: a run cut short leaves no CHIDENT.DAT, so the next
  // attempt is not refused.
  for (ExchangeFile which : kAllFiles) {
    const ExchangeFileInfo& info = InfoOf(which);
    State().Unfinished.push_back(NewDataName(info));
    RecordFile& data = State().Building;
    MakeFile(data, NewDataName(info), info.RecordLength);
    if (!EngineOk())
      StopWithMessage(FileErrorMessage("create", NewDataName(info), CreateErrorCode(NewDataName(info))));
    CloseFileAs(data, info.DataName);
    State().Unfinished.pop_back();
  }
  ChurchSettings& s = Settings();
  s = ChurchSettings{};
  s.AssignHow = "seq";
  if (const int code = WriteSettings(); code != 0)
    StopWithMessage(FileErrorMessage("write", SettingsFileName, code));
  platform::PutLine("A new, empty church is made in this folder.");
  platform::PutLine("Start TESSMAIN here to add families; TESSUTIL choice 8 sets the church's name.");
  ShutDown();
}

void RemoveUnfinishedFiles() {
  ImportState& state = State();
  // Only the platform is used here: this also runs after a fatal engine error.
  if (state.Building.Handle.IsOpen()) platform::FileClose(state.Building.Handle);
  for (const std::string& name : state.Unfinished) platform::FileDelete(name);
  state.Unfinished.clear();
  platform::UnlockFolder(state.Lock);
}
