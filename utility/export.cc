// Menu choice 4: the three main data files written out as fixed-column text
// files in the report folder, each beside a CSV file of the same records, and
// the mailing list MAILING.CSV, only when every stored value has room in its
// columns (checked as the lines are made, in one read of each data file).
#include "utility/export.h"

#include <array>
#include <charconv>
#include <initializer_list>
#include <string_view>
#include <vector>

#include "common/database.h"
#include "common/frame.h"
#include "common/settings.h"
#include "console/kit.h"
#include "engine/engine.h"
#include "platform/cp437.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"
#include "platform/textfile.h"
#include "utility/utility.h"

namespace {

// The line writer, the fit check and the CSV writers all walk the fields of a
// record (VisitFields), so that what is checked is exactly what is written, and a
// CSV file has the columns of its text file under the record's field names.

// MAILING.CSV, for mail merge: a family that gets mail as its mailing label has
// it, with its telephone number only where the directory prints it.
template <typename Visitor>
void VisitMailingFields(const FamilyRecord& r, std::string_view addressee, Visitor& v) {
  v.Field("Addressee", addressee);
  v.Text("Address", r.Address);
  v.Text("City", r.City);
  v.Text("State", r.State);
  v.Text("Zip", r.Zip);
  v.Field("HomePhone", PublishesPhone(r) ? r.HomePhone.View() : std::string_view());
}

constexpr int kDateWidth = 8;

int YearOf(PackedDate d) { return d / 10000; }

// ---- Numbers and dates ----------------------------------------------------------

// A number's decimal text, made without a string.
class Decimal {
 public:
  explicit Decimal(int value) : end_(std::to_chars(digits_.data(), digits_.data() + digits_.size(), value).ptr) {}
  std::string_view View() const { return std::string_view(digits_.data(), static_cast<std::size_t>(end_ - digits_.data())); }

 private:
  std::array<char, 12> digits_{};
  char* end_;
};

void AppendTwoDigits(std::string& out, int n) {
  if (n < 10) out += '0';
  out += Decimal(n).View();
}

// The year, then month and day in two digits each, `separator` between them.
void AppendDate(std::string& out, PackedDate d, std::string_view separator) {
  const int year = YearOf(d), month = d / 100 % 100, day = d % 100;
  if (year < 1000 || year > 9999) {  // refused by the fit check; written all the same
    out += Decimal(year).View();
    out += separator;
    AppendTwoDigits(out, month);
    out += separator;
    AppendTwoDigits(out, day);
    return;
  }
  // Every date of a walk that passes the check: the digits put in place at once.
  std::array<char, 10> text{};
  std::size_t n = 0;
  const auto digit = [&](int value) { text[n++] = static_cast<char>('0' + value); };
  digit(year / 1000), digit(year / 100 % 10), digit(year / 10 % 10), digit(year % 10);
  for (char c : separator) text[n++] = c;
  digit(month / 10), digit(month % 10);
  for (char c : separator) text[n++] = c;
  digit(day / 10), digit(day % 10);
  out.append(text.data(), n);
}

// ---- Writing a line ---------------------------------------------------------------

// Appends the fields to the text being made, with no string made per field.
class LineWriter {
 public:
  explicit LineWriter(std::string& out) : out_(out) {}
  void Number(const char*, int value, int width) { AppendRightAligned(Decimal(value).View(), width); }
  template <int N>
  void Text(const char*, const PText<N>& text) {
    out_ += text.View();
    out_.append(N - text.View().size(), ' ');
  }
  template <int N>
  void RightAligned(const char*, const PText<N>& text) {
    AppendRightAligned(text.View(), N);
  }
  void Date(const char*, PackedDate d, std::size_t) {
    if (d == NoDate)
      out_.append(kDateWidth, ' ');
    else
      AppendDate(out_, d, "");
  }
  template <int N>
  void Unpadded(const char*, const PText<N>& text) {
    out_ += text.View();
  }

 private:
  void AppendRightAligned(std::string_view text, int width) {
    if (static_cast<int>(text.size()) < width) out_.append(static_cast<std::size_t>(width) - text.size(), ' ');
    out_ += text;
  }
  std::string& out_;
};

// ---- Checking that a record fits ---------------------------------------------------

// Keeps the first value that has no room in its columns.
class FitCheck {
 public:
  void Number(const char* field, int value, int width) {
    int highest = 9;  // 10^width - 1; a minus sign takes one of the columns
    for (int i = 1; i < width; ++i) highest = highest * 10 + 9;
    if (value > highest || value < -(highest / 10)) Note(field, std::to_string(value));
  }
  template <int N>
  void Text(const char*, const PText<N>&) {}
  template <int N>
  void RightAligned(const char*, const PText<N>&) {}
  template <int N>
  void Unpadded(const char*, const PText<N>&) {}
  // Only the year can be too wide: month and day are taken from the number's last
  // four digits, so they always have two digits each.
  void Date(const char* field, PackedDate d, std::size_t) {
    if (d != NoDate && (YearOf(d) < 1000 || YearOf(d) > 9999))
      Note(field, "year " + std::to_string(YearOf(d)));
  }
  const std::string& Misfit() const { return misfit_; }

 private:
  void Note(const char* field, const std::string& value) {
    if (misfit_.empty()) misfit_ = std::string(field) + " " + value;
  }
  std::string misfit_;
};

template <typename Record>
std::string LineOf(const Record& r) {
  std::string line;
  LineWriter writer(line);
  VisitFields(r, writer);
  return line;
}

template <typename Record>
std::string MisfitOf(const Record& r) {
  FitCheck check;
  VisitFields(r, check);
  return check.Misfit();
}

// A line appended to `out` and checked in one walk of the fields.
class CheckedLineWriter {
 public:
  explicit CheckedLineWriter(std::string& out) : line_(out) {}
  void Number(const char* field, int value, int width) {
    line_.Number(field, value, width);
    check_.Number(field, value, width);
  }
  template <int N>
  void Text(const char* field, const PText<N>& text) {
    line_.Text(field, text);
  }
  template <int N>
  void RightAligned(const char* field, const PText<N>& text) {
    line_.RightAligned(field, text);
  }
  void Date(const char* field, PackedDate d, std::size_t offset) {
    line_.Date(field, d, offset);
    check_.Date(field, d, offset);
  }
  template <int N>
  void Unpadded(const char* field, const PText<N>& text) {
    line_.Unpadded(field, text);
  }
  const std::string& Misfit() const { return check_.Misfit(); }

 private:
  LineWriter line_;
  FitCheck check_;
};

// ---- Writing a CSV row --------------------------------------------------------------

// How a code page 437 byte stands in a CSV field: its UTF-8 as
// platform::Cp437ToUtf8 makes it, with a double quote doubled. That gives the
// control bytes 1 to 31 and 127 the pictures the screen shows for them (13 is ♪,
// 10 is ◙) and 0 and 255 a blank, so no control character reaches the file and
// CR LF only ever ends a row.
struct CsvByte {
  std::array<char, 4> text;
  uint8_t length;
  bool quoted;     // a field holding it stands in double quotes: a comma, a double quote, CR or LF
  bool unchanged;  // written as the byte itself
  bool plain;      // unchanged, and no reason to quote
};

const std::array<CsvByte, 256>& CsvBytes() {
  static const std::array<CsvByte, 256> table = [] {
    std::array<CsvByte, 256> bytes{};
    for (int b = 0; b < 256; ++b) {
      const std::string utf8 = platform::Cp437ToUtf8(static_cast<uint8_t>(b));
      CsvByte& entry = bytes[static_cast<std::size_t>(b)];
      for (char c : utf8) {
        entry.text[entry.length++] = c;
        if (c == '"') entry.text[entry.length++] = c;
      }
      entry.quoted = utf8.find_first_of(",\"\r\n") != std::string::npos;
      entry.unchanged = entry.length == 1 && entry.text[0] == static_cast<char>(b);
      entry.plain = entry.unchanged && !entry.quoted;
    }
    return bytes;
  }();
  return table;
}

// A stored text as one CSV field, quoted only when it must be; a run of bytes
// that stand as themselves is appended at once, and most texts are one such run.
void AppendCsvField(std::string& out, std::string_view cp437) {
  const std::array<CsvByte, 256>& bytes = CsvBytes();
  std::size_t plain = 0;
  while (plain < cp437.size() && bytes[static_cast<uint8_t>(cp437[plain])].plain) ++plain;
  if (plain == cp437.size()) {
    out += cp437;
    return;
  }
  bool quoted = false;
  for (char c : cp437) quoted = quoted || bytes[static_cast<uint8_t>(c)].quoted;
  if (quoted) out += '"';
  std::size_t done = 0;
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    const CsvByte& b = bytes[static_cast<uint8_t>(cp437[i])];
    if (b.unchanged) continue;
    out.append(cp437.data() + done, i - done);
    out.append(b.text.data(), b.length);
    done = i + 1;
  }
  out.append(cp437.data() + done, cp437.size() - done);
  if (quoted) out += '"';
}

// The commas between the fields of a row, and its CR LF.
class CsvRow {
 public:
  explicit CsvRow(std::string& out) : out_(out) {}
  void End() { out_ += "\r\n"; }

 protected:
  std::string& Next() {
    if (started_) out_ += ',';
    started_ = true;
    return out_;
  }

 private:
  std::string& out_;
  bool started_ = false;
};

// Appends a record's row: texts with their stored length, numbers in plain
// decimal, dates as YYYY-MM-DD or empty; no string made per field. A date is
// written once the fit check has passed it, so its year has four digits.
class CsvRowWriter : public CsvRow {
 public:
  using CsvRow::CsvRow;
  void Number(const char*, int value, int) { Next() += Decimal(value).View(); }
  template <int N>
  void Text(const char* field, const PText<N>& text) {
    Field(field, text.View());
  }
  template <int N>
  void RightAligned(const char* field, const PText<N>& text) {
    Field(field, text.View());
  }
  template <int N>
  void Unpadded(const char* field, const PText<N>& text) {
    Field(field, text.View());
  }
  void Date(const char*, PackedDate d, std::size_t) {
    std::string& out = Next();
    if (d != NoDate) AppendDate(out, d, "-");
  }
  void Field(const char*, std::string_view cp437) { AppendCsvField(Next(), cp437); }
};

// Appends the header row: the fields' names.
class CsvHeaderWriter : public CsvRow {
 public:
  using CsvRow::CsvRow;
  void Number(const char* field, int, int) { Next() += field; }
  template <int N>
  void Text(const char* field, const PText<N>&) {
    Next() += field;
  }
  template <int N>
  void RightAligned(const char* field, const PText<N>&) {
    Next() += field;
  }
  template <int N>
  void Unpadded(const char* field, const PText<N>&) {
    Next() += field;
  }
  void Date(const char* field, PackedDate, std::size_t) { Next() += field; }
  void Field(const char* field, std::string_view) { Next() += field; }
};

template <typename Record>
void AppendCsvHeader(std::string& out) {
  CsvHeaderWriter header(out);
  VisitFields(Record{}, header);
  header.End();
}

template <typename Record>
void AppendCsvRow(std::string& out, const Record& r) {
  CsvRowWriter row(out);
  VisitFields(r, row);
  row.End();
}

template <typename Record>
std::string RowOf(const Record& r) {
  std::string row;
  AppendCsvRow(row, r);
  return row;
}

// A family's row in MAILING.CSV; `addressee` is room for its first field.
void AppendMailingRow(std::string& out, std::string& addressee, const FamilyRecord& f) {
  addressee.clear();
  AppendAddressee(addressee, f);
  CsvRowWriter row(out);
  VisitMailingFields(f, addressee, row);
  row.End();
}

void AppendMailingHeader(std::string& out) {
  CsvHeaderWriter header(out);
  VisitMailingFields(FamilyRecord{}, {}, header);
  header.End();
}

// ---- The files -------------------------------------------------------------------

// The texts of one data file's exchange file and CSV file.
struct ExportTexts {
  std::string text, csv;
};

// MAILING.CSV's text, a row added for each family that gets mail, in the order
// the families are read: the order of MAIL.TXT.
class MailingList {
 public:
  MailingList() { AppendMailingHeader(csv_); }
  void Add(const FamilyRecord& f) {
    if (WantsMail(f)) AppendMailingRow(csv_, addressee_, f);
  }
  const std::string& Csv() const { return csv_; }

 private:
  std::string csv_, addressee_;
};

// A line and a row per live record, the line checked as it is made, in one read
// of the data file; `alsoEach` is given every record written. False, with
// "MEMBERS.TBF record 12: MemberSeq 104 does not fit the export" in `misfit`, at
// the first value that has no room in its columns.
template <typename Record, typename AlsoEach>
bool ExportRecords(RecordFile& data, const char* dataName, ExportTexts& out, std::string& misfit,
                   AlsoEach&& alsoEach) {
  // Room for every line and row at once (pages not written to cost nothing): a
  // line or row is seldom much longer than its record.
  const std::size_t room = static_cast<std::size_t>(SlotCount(data)) * (sizeof(Record) + 32);
  out.text.reserve(room);
  out.csv.reserve(room);
  AppendCsvHeader<Record>(out.csv);
  for (int32_t slot = 1; slot < SlotCount(data); ++slot) {
    Record r{};
    GetRec(data, slot, &r);
    if (r.Status != 0) continue;
    CheckedLineWriter writer(out.text);
    VisitFields(r, writer);
    if (!writer.Misfit().empty()) {
      misfit = std::string(dataName) + " record " + std::to_string(slot) + ": " + writer.Misfit() +
               " does not fit the export";
      return false;
    }
    out.text += "\r\n";
    AppendCsvRow(out.csv, r);
    alsoEach(r);
  }
  return true;
}

template <typename Record>
bool ExportRecords(RecordFile& data, const char* dataName, ExportTexts& out, std::string& misfit) {
  return ExportRecords<Record>(data, dataName, out, misfit, [](const Record&) {});
}

// Written whole: the text goes to a temporary file that takes the name only once
// it is all on disk, so a run stopped midway never leaves half a file for tessload.
void WriteTextFile(const std::string& name, const std::string& text) {
  platform::TextWriter out;
  int code = out.Create(name, /*replaceWhole=*/true);
  if (code != 0) StopWithMessage(FileErrorMessage("write", name, code));
  out.Write(text);
  code = out.Close();
  if (code != 0) StopWithMessage(FileErrorMessage("write", name, code));
}

struct ExportFile {
  const char* name;
  const std::string& text;
};

// One data file's files, announced with their names first; their names are added
// to `written` as each is written.
void WriteExport(const std::string& folder, const char* announcement, std::initializer_list<ExportFile> files,
                 std::vector<std::string>& written) {
  platform::PutLine(announcement);
  std::string names;
  for (const ExportFile& file : files) names += (names.empty() ? "  " : ", ") + std::string(file.name);
  platform::PutLine(names);
  for (const ExportFile& file : files) {
    WriteTextFile(folder + file.name, file.text);
    written.emplace_back(file.name);
  }
}

}  // namespace

std::string ExportLine(const FamilyRecord& family) { return LineOf(family); }
std::string ExportLine(const MemberRecord& member) { return LineOf(member); }
std::string ExportLine(const MemberExtraRecord& extra) { return LineOf(extra); }

std::string ExportMisfit(const FamilyRecord& family) { return MisfitOf(family); }
std::string ExportMisfit(const MemberRecord& member) { return MisfitOf(member); }
std::string ExportMisfit(const MemberExtraRecord& extra) { return MisfitOf(extra); }

template <typename Record>
std::string ExportCsvHeader() {
  std::string header;
  AppendCsvHeader<Record>(header);
  return header;
}
template std::string ExportCsvHeader<FamilyRecord>();
template std::string ExportCsvHeader<MemberRecord>();
template std::string ExportCsvHeader<MemberExtraRecord>();

std::string ExportCsvRow(const FamilyRecord& family) { return RowOf(family); }
std::string ExportCsvRow(const MemberRecord& member) { return RowOf(member); }
std::string ExportCsvRow(const MemberExtraRecord& extra) { return RowOf(extra); }

std::string MailingCsvHeader() {
  std::string header;
  AppendMailingHeader(header);
  return header;
}

std::string MailingCsvRow(const FamilyRecord& family) {
  std::string row, addressee;
  AppendMailingRow(row, addressee, family);
  return row;
}

void ExportDatabase() {
  Database& db = Db();
  const std::string folder = FolderPrefix("ReportPath", Settings().RunReportPath);
  ExportTexts mail, members, extras;
  MailingList mailing;
  std::string misfit;
  if (!ExportRecords<FamilyRecord>(db.MailFile, MailFileName, mail, misfit,
                                   [&](const FamilyRecord& f) { mailing.Add(f); }) ||
      !ExportRecords<MemberRecord>(db.MemberFile, MemberFileName, members, misfit) ||
      !ExportRecords<MemberExtraRecord>(db.ExtraFile, ExtraFileName, extras, misfit)) {
    platform::MarkRunFailed();  // no file is written; marked first, as the input may end in the box
    ErrorMessage(misfit);
    return;
  }
  std::vector<std::string> written;
  WriteExport(folder, "Converting the mail database.",
              {{"MAIL.TXT", mail.text}, {"MAIL.CSV", mail.csv}, {"MAILING.CSV", mailing.Csv()}}, written);
  WriteExport(folder, "Converting the member database.", {{"MEMBERS.TXT", members.text}, {"MEMBERS.CSV", members.csv}},
              written);
  WriteExport(folder, "Converting the membext database.", {{"MEMBEXT.TXT", extras.text}, {"MEMBEXT.CSV", extras.csv}},
              written);
  TellFilesWritten(ShownFolder(folder), written, kMenuBottomRow + 1);
}
