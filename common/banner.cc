// The banner window.
#include "common/banner.h"

#include "common/database.h"
#include "common/settings.h"
#include "console/kit.h"
#include "platform/lineinput.h"
#include "platform/screen.h"

namespace {

constexpr std::string_view kMakerLine = "Quorvane Software  -  14 Millrace Lane, Harwick";

}  // namespace

void ShowBanner(std::string_view titleLine) {
  bool failed = false;  // the whole screen always fits
  OpenWindow(kMakerLine, 1, 1, 80, 24, 7, 0, failed);
  WriteAt(titleLine, 10, 2);
  const ChurchSettings& s = Settings();
  WriteAt(s.ChurchName, 25, 4);
  WriteAt(s.ChurchAddress, 25, 5);
  WriteAt(s.ChurchCityState, 25, 6);
  WriteDateAt(Kit().Today, 60, 1);
  // Below the menu, for as long as the banner shows: the flags line it covers is
  // only seen again when the program ends.
  if (!Db().RecoveryNotice.empty()) WriteAt(Db().RecoveryNotice, 10, 22);
}

char AskMenuChoice(std::initializer_list<std::string_view> lines, int dashRow, int promptRow) {
  const char lastChoice = static_cast<char>('0' + lines.size() - 1);
  for (;;) {
    platform::ClearWindow();
    int row = 1;
    for (std::string_view line : lines) WriteAt(line, 2, row++);
    WriteAt("-----------------------------", 1, dashRow);
    WriteAt("<- Enter selection.", 4, promptRow);
    platform::GotoXY(2, promptRow);
    const char choice = static_cast<char>(platform::ReadLineChar());
    if (choice >= '0' && choice <= lastChoice) return choice;
  }
}
