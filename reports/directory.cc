// DIRECTY.REP, the church directory: one entry per household with the names of
// the couple and the children, the address with dot leaders and the telephone
// number when the family allows it. FMEMBER.REP, the family member report: a line
// per family, then a line per member. Both list the families that have members, in
// name order, on pages of at most 57 counted lines.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "common/records.h"
#include "console/kit.h"
#include "editor/working_family.h"
#include "reports/report.h"
#include "reports/reports.h"

namespace {

// Lines are built in a text of this many characters; what goes beyond is lost.
constexpr std::size_t kLineCapacity = 100;
// A page is full when more lines than this have been counted on it.
constexpr int kPageLines = 57;
// The directory's name line takes the next child's name on a new line once it is
// longer than this.
constexpr std::size_t kNameLineWrap = 70;
// The directory's address line is filled with dots up to this width.
constexpr std::size_t kDotLeaderWidth = 62;
// The family report's family line: the address starts after the name's columns,
// the telephone number after the address's.
constexpr int kFamilyNameWidth = 37;
constexpr int kFamilyAddressEnd = 61;

constexpr std::string_view kMargin = "     ";
constexpr std::string_view kDirectoryTitle = "    CHURCH DIRECTORY       ";
constexpr std::string_view kFamilyReportTitle = "     CHURCH FAMILY REPORT   ";

// The line being built, `indent` blanks to begin with: one buffer for every line
// of the report, so that a line costs no allocation. Valid until the next call.
std::string& NewLine(std::size_t indent = 0) {
  static std::string line;
  line.assign(indent, ' ');
  return line;
}

void Append(std::string& line, std::initializer_list<std::string_view> parts) {
  for (std::string_view part : parts) {
    if (line.size() >= kLineCapacity) return;
    line.append(part.substr(0, kLineCapacity - line.size()));
  }
}

void CountLines(int n) {
  ReportState& r = Report();
  r.LineCount = static_cast<int16_t>(r.LineCount + n);
}

const MemberRecord& Member(int j) { return Work().Members[static_cast<std::size_t>(j)].Record; }

// "SMITH, Mr. John & Mary (Tom, Ann)": member 1 with the title, a wife as second
// member after "&", everyone else in parentheses. A line that has grown past the
// wrap width ends with a comma, and the next child starts a new line with its "("
// under the first one. Those lines are written here, before the caller's page test.
const std::string& DirectoryNameLine() {
  const WorkingFamily& w = Work();
  std::string& line = NewLine();
  Append(line, {kMargin, UpperCase(w.Family.LastName.View()), ", ", Member(1).Title.View(), " ",
                Member(1).FirstName.View()});
  bool open = false;
  for (int j = 2; j <= w.MemberCount; ++j) {
    const std::string_view first = Member(j).FirstName.View();
    if (j == 2 && Member(2).Relationship.View() == "W") {
      Append(line, {" & ", first, " "});
    } else if (j == 2) {
      Append(line, {" (", first});
      open = true;
    } else if (!open) {
      Append(line, {"(", first});
      open = true;
    } else if (line.size() > kNameLineWrap) {
      Append(line, {","});
      ReportLine(line);
      CountLines(1);
      // The "(" stands within the first 88 characters, so it survived any cut.
      line.assign(line.find('('), ' ');
      Append(line, {"(", first});
    } else {
      Append(line, {", ", first});
    }
  }
  if (open) Append(line, {")"});
  return line;
}

const std::string& DirectoryAddressLine() {
  const FamilyRecord& f = Work().Family;
  std::string& line = NewLine(9);
  if (!f.Address.Empty()) Append(line, {f.Address.View(), ", "});
  Append(line, {f.City.View(), ", ", f.State.View(), " ", f.Zip.View()});
  if (line.size() < kDotLeaderWidth) line.resize(kDotLeaderWidth, '.');
  if (PublishesPhone(f)) Append(line, {f.HomePhone.View()});
  return line;
}

void DirectoryEntry() {
  // The first page's header comes before the first entry, even when that entry's
  // name line wraps (its continuation lines are written while it is built).
  if (Report().PageNo == 1) ListHeader(kDirectoryTitle);
  const std::string& names = DirectoryNameLine();
  if (Report().LineCount > kPageLines) ListHeader(kDirectoryTitle);
  ReportLine(names);
  ReportLine(DirectoryAddressLine());
  ReportLine();
  CountLines(3);
}

// The name as the family record has it, the address from column 39 and the
// telephone number from column 63, each cut to its columns.
const std::string& FamilyLine() {
  const FamilyRecord& f = Work().Family;
  std::string& line = NewLine();
  Append(line, {kMargin, UpperCase(f.LastName.View()), ", ", f.Title.View(), " ", f.FirstName.View()});
  line.resize(kFamilyNameWidth, ' ');
  Append(line, {" ", f.Address.View()});
  line.resize(kFamilyAddressEnd, ' ');
  if (PublishesPhone(f)) Append(line, {" ", f.HomePhone.View()});
  return line;
}

const std::string& MemberLine(const MemberRecord& m) {
  std::string& line = NewLine(8);
  Append(line, {m.Relationship.View(), " ", m.Adult.View(), " ", m.MemberStatus.View(), " ",
                m.FirstName.View(), " ", m.LastName.View()});
  return line;
}

// A family is kept on one page: the header comes first when its family line and
// members would pass the page's lines.
void FamilyReportEntry() {
  const WorkingFamily& w = Work();
  if (Report().LineCount + w.MemberCount > kPageLines) ListHeader(kFamilyReportTitle);
  ReportLine(FamilyLine());
  CountLines(1);
  for (int j = 1; j <= w.MemberCount; ++j) {
    ReportLine(MemberLine(Member(j)));
    CountLines(1);
  }
  ReportLine();
  CountLines(1);
}

struct ListReport {
  std::string_view windowTitle;
  std::string_view announcement;
  std::string_view fileName;
  void (*entry)();
};

// The first family starts the first page; a family without members is neither
// listed nor counted.
void WriteListReport(const ListReport& report) {
  ReportState& r = Report();
  r.PageNo = 1;
  r.LineCount = 100;
  StartReport(report.windowTitle, report.announcement, report.fileName);
  long count = 0;
  FamilyWalk(ExtraLines::Skip, [&] {
    if (Work().MemberCount == 0) return;
    report.entry();
    ++count;
  });
  ReportLine();
  ReportLine("     There are " + NumberText(count, 5) + " families in the Directory.");
  FinishReportFile();
  CloseWindow();
}

}  // namespace

void WriteDirectory() {
  WriteListReport({"Church Directory", "Writing Directory to file -> ", "DIRECTY.REP", DirectoryEntry});
}

void WriteFamilyReport() {
  WriteListReport(
      {"Family Member Report", "Writing Family Members to file -> ", "FMEMBER.REP", FamilyReportEntry});
}
