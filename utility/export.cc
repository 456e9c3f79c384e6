// Menu choice 4: the three main data files written out as fixed-column text
// files in the report folder, only when every stored value has room in its
// columns (checked as the lines are made, in one read of each data file).
#include "utility/export.h"

#include <array>
#include <charconv>
#include <string_view>

#include "common/database.h"
#include "common/frame.h"
#include "common/settings.h"
#include "console/kit.h"
#include "engine/engine.h"
#include "platform/screen.h"
#include "platform/textfile.h"
#include "utility/utility.h"

namespace {

// ---- The fields of each format, in the order of their columns ------------------

// Both the line writer and the fit check walk these, so that what is checked is
// exactly what is written. Text widths are the capacities of the fields.

template <typename Visitor>
void VisitFields(const FamilyRecord& r, Visitor& v) {
  v.Number("MailNumber", r.MailNumber, 5);
  v.RightAligned(r.Category);
  v.Text(r.LastName);
  v.Text(r.FirstName);
  v.Text(r.Title);
  v.Text(r.Address);
  v.Text(r.City);
  v.Text(r.State);
  v.Text(r.Zip);
  v.Text(r.Special1);
  v.Text(r.Special2);
  v.Text(r.Special3);
  v.Date("DateRegistered", r.DateRegistered);
  v.Text(r.AndFamily);
  v.Text(r.Mailout);
  v.Text(r.HomePhone);
  v.Text(r.Publish);
  v.Text(r.VisitArea);
  v.Text(r.MaritalCode);
  v.Text(r.Note);
  v.Text(r.WhoVisits);
}

template <typename Visitor>
void VisitFields(const MemberRecord& r, Visitor& v) {
  v.Number("MailNumber", r.MailNumber, 5);
  v.Number("MemberSeq", r.MemberSeq, 2);
  v.Text(r.MemberStatus);
  v.Text(r.LastName);
  v.Text(r.FirstName);
  v.Text(r.MiddleName);
  v.Text(r.Title);
  v.Text(r.Relationship);
  v.Text(r.Sex);
  v.Text(r.WorkPhone);
  v.Text(r.Adult);
  v.Text(r.Occupation);
  v.Text(r.EmployedAt);
  v.Text(r.SpecialNeeds1);
  v.Text(r.SpecialNeeds2);
  v.Text(r.SpecialNeeds3);
  v.Text(r.SpecialNeeds4);
  v.Text(r.SpecialNeeds5);
  v.Date("BirthDate", r.BirthDate);
  v.Date("MarriedDate", r.MarriedDate);
  v.Date("MemberSince", r.MemberSince);
  v.Date("ConfirmedDate", r.ConfirmedDate);
  v.Date("BaptizedDate", r.BaptizedDate);
  v.Date("DeathDate", r.DeathDate);
  v.Date("BurialDate", r.BurialDate);
  v.Date("ChangeDate", r.ChangeDate);
  v.Number("EnvelopeNumber", r.EnvelopeNumber, 5);
  v.Number("PersonId", r.PersonId, 5);
  v.Number("FatherId", r.FatherId, 5);
  v.Number("MotherId", r.MotherId, 5);
}

template <typename Visitor>
void VisitFields(const MemberExtraRecord& r, Visitor& v) {
  v.Number("PersonId", r.PersonId, 5);
  v.Number("ExtraSlot", r.ExtraSlot, 2);
  v.Unpadded(r.Text);
}

constexpr int kDateWidth = 8;

int YearOf(PackedDate d) { return d / 10000; }

// ---- Writing a line ---------------------------------------------------------------

// A number's decimal text, made without a string.
class Decimal {
 public:
  explicit Decimal(int value) : end_(std::to_chars(digits_.data(), digits_.data() + digits_.size(), value).ptr) {}
  std::string_view View() const { return std::string_view(digits_.data(), static_cast<std::size_t>(end_ - digits_.data())); }

 private:
  std::array<char, 12> digits_{};
  char* end_;
};

// Appends the fields to the text being made, with no string made per field.
class LineWriter {
 public:
  explicit LineWriter(std::string& out) : out_(out) {}
  void Number(const char*, int value, int width) { AppendRightAligned(Decimal(value).View(), width); }
  template <int N>
  void Text(const PText<N>& text) {
    out_ += text.View();
    out_.append(N - text.View().size(), ' ');
  }
  template <int N>
  void RightAligned(const PText<N>& text) {
    AppendRightAligned(text.View(), N);
  }
  void Date(const char*, PackedDate d) {
    if (d == NoDate) {
      out_.append(kDateWidth, ' ');
      return;
    }
    out_ += Decimal(YearOf(d)).View();
    AppendTwoDigits(d / 100 % 100);
    AppendTwoDigits(d % 100);
  }
  template <int N>
  void Unpadded(const PText<N>& text) {
    out_ += text.View();
  }

 private:
  void AppendRightAligned(std::string_view text, int width) {
    if (static_cast<int>(text.size()) < width) out_.append(static_cast<std::size_t>(width) - text.size(), ' ');
    out_ += text;
  }
  void AppendTwoDigits(int n) {
    if (n < 10) out_ += '0';
    out_ += Decimal(n).View();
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
  void Text(const PText<N>&) {}
  template <int N>
  void RightAligned(const PText<N>&) {}
  template <int N>
  void Unpadded(const PText<N>&) {}
  // Only the year can be too wide: month and day are taken from the number's last
  // four digits, so they always have two digits each.
  void Date(const char* field, PackedDate d) {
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
  void Text(const PText<N>& text) {
    line_.Text(text);
  }
  template <int N>
  void RightAligned(const PText<N>& text) {
    line_.RightAligned(text);
  }
  void Date(const char* field, PackedDate d) {
    line_.Date(field, d);
    check_.Date(field, d);
  }
  template <int N>
  void Unpadded(const PText<N>& text) {
    line_.Unpadded(text);
  }
  const std::string& Misfit() const { return check_.Misfit(); }

 private:
  LineWriter line_;
  FitCheck check_;
};

// ---- The files -------------------------------------------------------------------

// The text of one exchange file: a line per live record, each checked as it is
// made, in one read of the data file. False, with "MEMBERS.TBF record 12:
// MemberSeq 104 does not fit the export" in `misfit`, at the first value that
// has no room in its columns.
template <typename Record>
bool ExportText(RecordFile& data, const char* dataName, std::string& text, std::string& misfit) {
  for (int32_t slot = 1; slot < SlotCount(data); ++slot) {
    Record r{};
    GetRec(data, slot, &r);
    if (r.Status != 0) continue;
    CheckedLineWriter writer(text);
    VisitFields(r, writer);
    if (!writer.Misfit().empty()) {
      misfit = std::string(dataName) + " record " + std::to_string(slot) + ": " + writer.Misfit() +
               " does not fit the export";
      return false;
    }
    text += "\r\n";
  }
  return true;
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

}  // namespace

std::string ExportLine(const FamilyRecord& family) { return LineOf(family); }
std::string ExportLine(const MemberRecord& member) { return LineOf(member); }
std::string ExportLine(const MemberExtraRecord& extra) { return LineOf(extra); }

std::string ExportMisfit(const FamilyRecord& family) { return MisfitOf(family); }
std::string ExportMisfit(const MemberRecord& member) { return MisfitOf(member); }
std::string ExportMisfit(const MemberExtraRecord& extra) { return MisfitOf(extra); }

void ExportDatabase() {
  Database& db = Db();
  const std::string folder = FolderPrefix("ReportPath", Settings().RunReportPath);
  std::string mail, members, extras, misfit;
  if (!ExportText<FamilyRecord>(db.MailFile, MailFileName, mail, misfit) ||
      !ExportText<MemberRecord>(db.MemberFile, MemberFileName, members, misfit) ||
      !ExportText<MemberExtraRecord>(db.ExtraFile, ExtraFileName, extras, misfit)) {
    ErrorMessage(misfit);
    return;
  }
  platform::PutLine("Converting the mail database.");
  WriteTextFile(folder + "MAIL.TXT", mail);
  platform::PutLine("Converting the member database.");
  WriteTextFile(folder + "MEMBERS.TXT", members);
  platform::PutLine("Converting the membext database.");
  WriteTextFile(folder + "MEMBEXT.TXT", extras);
}
