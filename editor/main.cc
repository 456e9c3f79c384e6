// TESSMAIN, the membership editor: start-up, the banner with the record counts,
// the main menu and the orderly end.
#include "common/about.h"
#include "common/banner.h"
#include "common/database.h"
#include "common/frame.h"
#include "console/kit.h"
#include "editor/working_family.h"

namespace {

// Gives the program name, usage line, description and settings folder that AnswerAbout works from.
const ProgramAbout kAbout = {
    "TESSMAIN", "Usage: TESSMAIN",
    "The membership editor: add, find, edit, display and delete families, their\n"
    "members and each person's lines of history, from a menu on the screen.\n",
    "", kFolderOfSettings};

// The counts are six wide at column 44, on rows 8 to 10, to the right of the labels RunMenu writes
// at column 11.
void WriteRecordCounts() {
  Database& db = Db();
  WriteLongAt(UsedRecCount(db.MailFile), 6, 44, 8);
  WriteLongAt(UsedRecCount(db.MemberFile), 6, 44, 9);
  WriteLongAt(UsedRecCount(db.ExtraFile), 6, 44, 10);
}

void RunMenu() {
  ShowBanner("TESSMAIN  Church Management Program      Ver. 2.10");
  WriteAt("Records in the Family Database :", 11, 8);
  WriteAt("Records in the Member Database :", 11, 9);
  WriteAt("Records in the Extra Database  :", 11, 10);
  for (bool exit = false; !exit;) {
    // The counts are redrawn on every pass, because adding or deleting in an option changes them.
    WriteRecordCounts();
    bool failed = false;
    OpenWindow("Main Menu", 22, 14, 60, 21, 7, 0, failed);
    // A choice outside these four cases leaves exit false, and the menu comes back.
    switch (AskMenuChoice({"0 Exit program.", "1 Add new Family/Member data.",
                           "2 Edit Family/Member data.", "3 Search/Display database."},
                          5, 6)) {
      case '0': exit = true; break;
      case '1': AddFamily(); break;
      case '2': BrowseFamilies(BrowseMode::Edit); break;
      case '3': BrowseFamilies(BrowseMode::DisplayOnly); break;
    }
    // The window is closed on every pass, paired with the OpenWindow above.
    CloseWindow();
  }
}

}  // namespace

int main(int argc, char** argv) {
  // When AnswerAbout returns true, the program ends with 0 before the database is opened.
  if (AnswerAbout(argc, argv, kAbout)) return 0;
  // main returns 0 by itself once RunOnMainDatabase comes back.
  RunOnMainDatabase(RunMenu);
}
