// TESSREP's frame for its reports: the report date, the report file under
// ReportPath with CR LF lines (laid out in code page 437, written in UTF-8), the
// walk over every family in name order, and the page header of the directory and
// the family member report.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "editor/working_family.h"
#include "platform/textfile.h"

struct ReportState {
  std::string ReportDate;  // today as MM/DD/YYYY, taken at start-up
  int16_t PageNo = 1;
  int16_t LineCount = 0;
  platform::TextWriter File;
  std::string FileName;  // ReportPath followed by the bare name
  std::string BareName;
  std::vector<std::string> Written;  // the bare names of the files closed since they were last told
};

// The bottom row of the menu box; the banner's rows below it are free.
inline constexpr int kMenuBottomRow = 19;

ReportState& Report();

// Opens the report's window (10,10 to 70,20, 7 on 0), writes the announcement and
// the file name at column 2 of row 2, and creates the file. A file that cannot be
// created ends the run with a clear message after the database is closed.
void StartReport(std::string_view windowTitle, std::string_view announcement,
                 std::string_view bareName);
// The same in the window already open.
void AnnounceAndCreateReport(std::string_view announcement, std::string_view bareName);
// The report's lines; a page break is a form feed written with ReportText.
void ReportLine(std::string_view text = {});
// A piece of a report line: its text, or with a width the text cut or filled with
// blanks to that many characters.
struct LinePiece {
  LinePiece(std::string_view text) : Text(text) {}
  LinePiece(const std::string& text) : Text(text) {}
  LinePiece(const char* text) : Text(text) {}
  LinePiece(std::string_view text, int width) : Text(text), Width(width) {}
  std::string_view Text;
  int Width = -1;
};
// A line of pieces, written one after another straight into the file's buffer.
void ReportPieces(std::initializer_list<LinePiece> pieces);
void ReportText(std::string_view text);
// Closes the file; a write that failed ends the run as above. The window stays.
void FinishReportFile();
// Names the report files written since the last time, with their folder, below
// the menu box (once the report's window is closed).
void TellReportsWritten();

// Every family of MAILNAM.IDX in key order, loaded from MemberSeq 1, with its
// members' extra lines or without them. A family that goes beyond the workspace is
// reported with the members that fit, and a line in the report's window names it.
void FamilyWalk(ExtraLines lines, const std::function<void()>& reportFamily);

// The page header of the directory and the family member report.
void ListHeader(std::string_view Title);
