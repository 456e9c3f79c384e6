// The banner window.
#include "common/banner.h"

#include "common/settings.h"
#include "console/kit.h"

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
}
