// The report frame.
#include "reports/report.h"

#include "common/database.h"
#include "common/frame.h"
#include "common/settings.h"
#include "console/kit.h"
#include "editor/working_family.h"
#include "platform/screen.h"

namespace {

constexpr char kFormFeed = '\f';

// The folder the file is actually created in. FileName, built from RunReportPath as it stands, is
// only what the screen and the error on close show.
std::string ReportFolder() { return FolderPrefix("ReportPath", Settings().RunReportPath); }

}  // namespace

// A function-local static, so every report shares one file, one page counter and one list of
// written names.
ReportState& Report() {
  static ReportState report;
  return report;
}

void StartReport(std::string_view windowTitle, std::string_view announcement,
                 std::string_view bareName) {
  bool failed = false;
  OpenWindow(windowTitle, 10, 10, 70, 20, 7, 0, failed);
  AnnounceAndCreateReport(announcement, bareName);
}

void AnnounceAndCreateReport(std::string_view announcement, std::string_view bareName) {
  ReportState& r = Report();
  r.FileName = Settings().RunReportPath + std::string(bareName);
  r.BareName = bareName;
  WriteAt(std::string(announcement) + r.FileName, 2, 2);
  // The file name was already shown, so if creation fails, StopWithMessage ends the run after the
  // announcement is on screen.
  const std::string path = ReportFolder() + r.BareName;
  // Laid out in code page 437 columns, written as UTF-8: a column lines up by
  // characters, and a report of ASCII text is the same either way.
  if (const int code = r.File.Create(path, /*replaceWhole=*/false, platform::TextEncoding::kUtf8); code != 0)
    StopWithMessage(FileErrorMessage("write", path, code));
}

void ReportLine(std::string_view text) { Report().File.WriteLine(text); }

void ReportPieces(std::initializer_list<LinePiece> pieces) {
  constexpr std::string_view kBlanks = "                                        ";
  platform::TextWriter& file = Report().File;
  for (const LinePiece& piece : pieces) {
    // The default Width of -1 writes the text as it is, with no cutting or filling.
    if (piece.Width < 0) {
      file.Write(piece.Text);
      continue;
    }
    const std::size_t width = static_cast<std::size_t>(piece.Width);
    file.Write(piece.Text.substr(0, width));
    // Blanks are written in chunks of up to 40. For example, "Ann" at width 10 writes 7 blanks,
    // then filled is 43 and the loop ends. At width 50 it writes 40 blanks, then 7. Text at least
    // as long as the width is only cut.
    for (std::size_t filled = piece.Text.size(); filled < width; filled += kBlanks.size())
      file.Write(kBlanks.substr(0, width - filled));
  }
  file.WriteLine();
}

void ReportText(std::string_view text) { Report().File.Write(text); }

void FinishReportFile() {
  ReportState& r = Report();
  if (const int code = r.File.Close(); code != 0)
    StopWithMessage(FileErrorMessage("write", r.FileName, code));
  // The name is recorded only after Close succeeds, because a failed close has already ended the
  // run.
  r.Written.push_back(r.BareName);
}

void TellReportsWritten() {
  ReportState& r = Report();
  // When no report was finished, nothing is written below the menu.
  if (r.Written.empty()) return;
  TellFilesWritten(ShownFolder(ReportFolder()), r.Written, kMenuBottomRow + 1);
  r.Written.clear();
}

void FamilyWalk(ExtraLines lines, const std::function<void()>& reportFamily) {
  Database& db = Db();
  // The walk reads every family and member (and line) through the indexes, in
  // name order: the files are read whole first, at once.
  for (RecordFile* file : {&db.MailFile, &db.NameIndex.File, &db.MemberFile, &db.MemberIndex.File})
    ReadWhole(*file);
  // Extra lines are read only when the caller asks for them.
  if (lines == ExtraLines::Load) {
    ReadWhole(db.ExtraFile);
    ReadWhole(db.ExtraIndex.File);
  }
  KeyIndex& names = db.NameIndex;
  // Rewinding makes every walk start at the first name key, whatever an earlier walk left.
  RewindIndex(names);
  DataRef ref = 0;
  std::string key;
  // The walk ends at the first NextKey after which EngineOk is false.
  for (NextKey(names, ref, key); EngineOk(); NextKey(names, ref, key)) {
    LoadFamily(ref, LoadFrom::MemberSeqOne, key, lines);
    const WorkingFamily& w = Work();
    // reportFamily is not called for an out-of-step family; it is only named on screen.
    if (!w.OutOfStep.empty()) {
      platform::NewLine();
      platform::PutText(w.OutOfStep + " is out of step: a family is left out. Run tesscheck --repair");
      continue;
    }
    if (w.PartlyLoaded) {
      platform::NewLine();
      platform::PutText("Only the first members of " + w.Family.FirstName.Str() + " " +
                        w.Family.LastName.Str() + " fit the report.");
    }
    // A partly loaded family is still reported, with the members that fit.
    reportFamily();
  }
}

void ListHeader(std::string_view Title) {
  ReportState& r = Report();
  const ChurchSettings& s = Settings();
  r.LineCount = 0;
  // The first page has no form feed; every later header starts a new page with one.
  if (r.PageNo > 1) ReportText(std::string(1, kFormFeed));
  const std::string indent(27, ' ');
  ReportLine(indent + s.ChurchName);
  // The church's address and the dashed rule appear only on the first page.
  if (r.PageNo == 1) {
    ReportLine(indent + s.ChurchAddress);
    ReportLine(indent + s.ChurchCityState);
    ReportLine(std::string(13, ' ') + "     - - - - - - - - - - - - - - - - - - - - - - - - -");
    r.LineCount = static_cast<int16_t>(r.LineCount + 4);
  }
  ReportLine(std::string(Title) + "     Generated on " + r.ReportDate + "          Page :" +
             NumberText(r.PageNo, 4));
  ReportLine("     ----------------------------------------" "-------------------------------");
  // PageNo is raised after the title line shows it. The next call therefore writes a form feed and
  // leaves out the address.
  ++r.PageNo;
  r.LineCount = static_cast<int16_t>(r.LineCount + 3);
}
