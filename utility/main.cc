// TESSUTIL, the maintenance utility: start-up, the banner, the nine-choice menu
// and the orderly end.
#include "common/about.h"
#include "common/banner.h"
#include "common/frame.h"
#include "console/kit.h"
#include "utility/utility.h"

namespace {

// Handed to AnswerAbout; when that returns true, main ends with 0 before any database is opened.
const ProgramAbout kAbout = {
    "TESSUTIL", "Usage: TESSUTIL",
    "The maintenance utility, chosen from a menu: move a member to another family,\n"
    "copy members or families into the history database, export the database as\n"
    "text and CSV files, check the parent and highest numbers, make the envelope\n"
    "number index, and edit the settings.\n",
    "", kFolderOfSettings};

char AskForChoice() {
  return AskMenuChoice({"0 Exit program.", "1 Move MEMBER to another family.",
                        "2 Move MEMBER to HISTORY database.", "3 Move FAMILY to HISTORY database.",
                        "4 Make Dbase compatable file.", "5 Check Parent ID nos in family.",
                        "6 Check highest ID nos (etc).", "7 Create Envelope # index.",
                        "8 Edit the CHIDENT.DAT file."},
                       10, 12);
}

void RunMenu() {
  ShowBanner("TESSUTIL  Church Management Utility Program  Ver. 2.10");
  bool failed = false;
  OpenWindow("Main Menu", 22, 9, 60, kMenuBottomRow, 7, 0, failed);
  // The table follows the menu order: choice '1' calls entry 0, MoveMember, and so on up to '8',
  // which calls entry 7, EditSettingsFile. Choice '0' ends the loop.
  void (*const operations[])() = {MoveMember,       MoveMemberToHistory, MoveFamilyToHistory,
                                  ExportDatabase,   CheckParentIds,      CheckHighestNumbers,
                                  CreateEnvelopeIndex, EditSettingsFile};
  for (char choice = AskForChoice(); choice != '0'; choice = AskForChoice())
    operations[choice - '1']();
}

}  // namespace

int main(int argc, char** argv) {
  if (AnswerAbout(argc, argv, kAbout)) return 0;
  // The menu runs inside RunOnMainDatabase. Falling off the end of main then returns 0.
  RunOnMainDatabase(RunMenu);
}
