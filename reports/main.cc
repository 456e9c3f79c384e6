// TESSREP, the report program: start-up, the banner, the six-choice menu and the
// orderly end. It never changes a record.
#include "common/about.h"
#include "common/banner.h"
#include "common/frame.h"
#include "console/editors.h"
#include "console/kit.h"
#include "reports/report.h"
#include "reports/reports.h"

namespace {

// What AnswerAbout answers for --help and --version. When it answers, main returns 0 before the
// database is opened or the screen is touched.
const ProgramAbout kAbout = {
    "TESSREP", "Usage: TESSREP",
    "The reports, chosen from a menu: mailing labels (all, or by special code 3),\n"
    "the church directory, the family member report and the detailed membership\n"
    "listing, written as files in the report folder. It never changes a record.\n",
    "", kFolderOfSettings};

// The zip-code label index is rebuilt before every run of this choice, so the labels follow the
// families' current zip codes and Status. This window stays open until the report file is
// finished.
void AllLabels() {
  bool failed = false;
  OpenWindow("Mailing Labels", 10, 10, 70, 20, 7, 0, failed);
  BuildLabelIndex();
  WriteAllLabels();
  CloseWindow();
}

// The Special 3 code to select by; an empty code (or two blanks) writes nothing.
void SelectedLabels() {
  bool failed = false;
  OpenWindow("Select Special Code 3", 10, 10, 60, 13, 7, 0, failed);
  std::string code;
  WriteAt("Special Code #3 to select (2 char) :", 2, 2);
  EditText(code, 2, 38, 2);
  // The typed code is uppercased before WriteSelectedLabels compares it with each family's stored
  // Special 3 field.
  code = UpperCase(code);
  if (!code.empty() && code != "  ") WriteSelectedLabels(code);
  CloseWindow();
}

void RunMenu() {
  // The date is taken once, so every report written in this session shows the same date.
  Report().ReportDate = DateToText(Kit().Today);
  ShowBanner("  TESSREP     Church Management Report Program      Ver. 2.10");
  bool failed = false;
  OpenWindow("Main Menu", 22, 10, 60, kMenuBottomRow, 7, 0, failed);
  for (;;) {
    // A character that matches no case writes nothing. TellReportsWritten then returns at once
    // because the Written list is empty.
    switch (AskMenuChoice({"0 Exit program.", "1 All Family Mailing Labels.",
                           "2 Selected Family Mailing Labels..", "3 Church Directory (by Family).",
                           "4 Family Member report.", "5 Detailed Membership Records."},
                          7, 8)) {
      case '0': return;
      case '1': AllLabels(); break;
      case '2': SelectedLabels(); break;
      case '3': WriteDirectory(); break;
      case '4': WriteFamilyReport(); break;
      case '5': WriteDetailListing(); break;
    }
    // Names the files finished during this choice and clears the list, so each file is named only
    // once.
    TellReportsWritten();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (AnswerAbout(argc, argv, kAbout)) return 0;
  RunOnMainDatabase(RunMenu);
}
