// TESSUTIL, the maintenance utility: start-up, the banner, the nine-choice menu
// and the orderly end.
#include "common/banner.h"
#include "common/database.h"
#include "common/frame.h"
#include "common/settings.h"
#include "console/kit.h"
#include "platform/backend.h"
#include "platform/lineinput.h"
#include "platform/screen.h"
#include "utility/utility.h"

namespace {

constexpr const char* kMenuLines[] = {
    "0 Exit program.",
    "1 Move MEMBER to another family.",
    "2 Move MEMBER to HISTORY database.",
    "3 Move FAMILY to HISTORY database.",
    "4 Make Dbase compatable file.",
    "5 Check Parent ID nos in family.",
    "6 Check highest ID nos (etc).",
    "7 Create Envelope # index.",
    "8 Edit the CHIDENT.DAT file.",
};

char AskForChoice() {
  for (;;) {
    platform::ClearWindow();
    for (int row = 1; row <= 9; ++row) WriteAt(kMenuLines[row - 1], 2, row);
    WriteAt("-----------------------------", 1, 10);
    WriteAt("<- Enter selection.", 4, 12);
    platform::GotoXY(2, 12);
    const char choice = static_cast<char>(platform::ReadLineChar());
    if (choice >= '0' && choice <= '8') return choice;
  }
}

void RunMenu() {
  ShowBanner("TESSUTIL  Church Management Utility Program  Ver. 2.10");
  bool failed = false;
  OpenWindow("Main Menu", 22, 9, 60, 22, 7, 0, failed);
  void (*const operations[])() = {MoveMember,       MoveMemberToHistory, MoveFamilyToHistory,
                                  ExportDatabase,   CheckParentIds,      CheckHighestNumbers,
                                  CreateEnvelopeIndex, EditSettingsFile};
  for (char choice = AskForChoice(); choice != '0'; choice = AskForChoice())
    operations[choice - '1']();
}

}  // namespace

int main() {
  platform::StartConsole();
  StartProgram(SettingsWriteBack::WhenChanged);
  ReadSettings();
  OpenDatabase();
  if (Db().DataFilesOpen && Db().IndexFilesOpen) RunMenu();
  ShutDown();
}
