// DETAIL.REP, the detailed membership listing: every member on a page of their
// own, the page repeating the member's family, then all that is held about the
// member including the fourteen extra lines. Pages are numbered within each
// family, so a page number is the member's position in the family.
#include <string>
#include <string_view>

#include "common/records.h"
#include "common/settings.h"
#include "console/kit.h"
#include "editor/working_family.h"
#include "platform/screen.h"
#include "reports/report.h"
#include "reports/reports.h"

namespace {

constexpr std::string_view kMargin = "     ";

template <int N>
LinePiece Filled(const PText<N>& text, int width) {
  return {text.View(), width};
}

// The text of the member's extra line in `slot`, or nothing when the line is not
// stored.
std::string_view ExtraText(const WorkingMember& member, int slot) {
  const WorkingExtra& extra = member.Extras[static_cast<std::size_t>(slot)];
  return extra.Ref > 0 ? extra.Record.Text.View() : std::string_view();
}

void DetailHeader() {
  ReportState& r = Report();
  ReportPieces({"\f    ", Settings().ChurchName, "     DETAILED MEMBER LISTING  "});
  ReportPieces({"     Generated on ", r.ReportDate, LinePiece("", 33), "Page :", NumberText(r.PageNo, 4)});
  ReportLine("     ----------------------------------------" "-------------------------------");
  ++r.PageNo;
}

void DetailFamilyBlock() {
  const FamilyRecord& f = Work().Family;
  const std::string_view m = kMargin;
  ReportPieces({m, "Mail #:", NumberText(f.MailNumber, 5), "   Mailout :", f.Mailout.View(), "   Category :",
                f.Category.View(), "   Marital Cd :", f.MaritalCode.View()});
  ReportLine();
  ReportPieces({m, f.Title.View(), " ", f.FirstName.View(), " ", f.LastName.View()});
  ReportPieces({m, f.Address.View()});
  ReportPieces({m, f.City.View(), ", ", f.State.View(), " ", f.Zip.View()});
  ReportLine();
  ReportPieces({m, "Special 1  :", f.Special1.View(), "   Special 2 :", f.Special2.View(), "   Special 3 :",
                f.Special3.View()});
  ReportLine();
  ReportPieces({m, "Date Reg.  :", DateToText(f.DateRegistered), "        And Family (Y/N) :", f.AndFamily.View()});
  ReportPieces({m, "Home Ph.   :", Filled(f.HomePhone, 14), "       Publish (Y/N) :", f.Publish.View()});
  ReportPieces({m, "Visit Area :", f.VisitArea.View(), "       Who Visits :", f.WhoVisits.View()});
  ReportPieces({"          Note  :", f.Note.View()});
}

// One line of the member's history: a dated line carries the date and a blank
// before the extra line's text.
struct HistoryLine {
  std::string_view Label;
  // The member's date shown on the line, or null. A function rather than a member
  // pointer: the records are packed, and a load through a member pointer would not
  // know the field may be unaligned.
  PackedDate (*Date)(const MemberRecord&);
  int Slot;
};

const HistoryLine kHistory[] = {
    {"     BORN  :", [](const MemberRecord& m) { return m.BirthDate; }, 1},
    {"     FATHER           :", nullptr, 2},
    {"     MOTHER           :", nullptr, 3},
    {"     BAPTIZ:", [](const MemberRecord& m) { return m.BaptizedDate; }, 4},
    {"     CONFRM:", [](const MemberRecord& m) { return m.ConfirmedDate; }, 5},
    {"     MARRED:", [](const MemberRecord& m) { return m.MarriedDate; }, 6},
    {"     MARRTO           :", nullptr, 7},
    {"     RECVD            :", nullptr, 8},
    {"     XFER  :", [](const MemberRecord& m) { return m.MemberSince; }, 9},
    {"     DEATH :", [](const MemberRecord& m) { return m.DeathDate; }, 10},
    {"     BURIAL:", [](const MemberRecord& m) { return m.BurialDate; }, 11},
};

void DetailMemberBlock(int i) {
  const WorkingMember& member = Work().Members[static_cast<std::size_t>(i)];
  const MemberRecord& p = member.Record;
  const std::string_view m = kMargin;
  ReportLine("   -------------------- ^^ FAMILY ^^ -------------------");
  ReportLine();
  ReportPieces({m, "Title :", Filled(p.Title, 10), "  First :", Filled(p.FirstName, 20), "   Last :",
                p.LastName.View()});
  ReportPieces({m, "Middle :", Filled(p.MiddleName, 20), "      Envelope No.:", NumberText(p.EnvelopeNumber, 5)});
  ReportPieces({m, "Work Phone :", Filled(p.WorkPhone, 20)});
  ReportPieces({m, "Occupation :", p.Occupation.View()});
  ReportPieces({m, "Employed At:", p.EmployedAt.View()});
  ReportPieces({m, "Mem. Status:", p.MemberStatus.View(), "       Male/Female (M/F) :", p.Sex.View()});
  ReportPieces({m, "Adult (Y/N):", p.Adult.View(), "     Relationship to Head :", p.Relationship.View()});
  ReportPieces({m, "Special Needs 1 :", p.SpecialNeeds1.View(), "  2 :", p.SpecialNeeds2.View(), "  3 :",
                p.SpecialNeeds3.View(), "  4 :", p.SpecialNeeds4.View(), "  5 :", p.SpecialNeeds5.View()});
  ReportPieces({m, "Person ID # :", NumberText(p.PersonId, 5), "    Father ID # :", NumberText(p.FatherId, 5),
                "       Mother ID # :", NumberText(p.MotherId, 5)});
  ReportLine();
  for (const HistoryLine& h : kHistory) {
    if (h.Date != nullptr) {
      ReportPieces({h.Label, DateToText(h.Date(p)), " ", ExtraText(member, h.Slot)});
    } else {
      ReportPieces({h.Label, ExtraText(member, h.Slot)});
    }
  }
  ReportLine();
  ReportLine("         ------------- Children and/or other information ---------");
  ReportLine();
  for (int slot = 12; slot <= ExtraSlots; ++slot)
    ReportPieces({m, "CHILD", std::to_string(slot - 11), " :", ExtraText(member, slot)});
}

}  // namespace

void WriteDetailListing() {
  ReportState& r = Report();
  r.PageNo = 1;
  StartReport("Church Membership", "Writing Membership to file -> ", "DETAIL.REP");
  int count = 0;
  FamilyWalk(ExtraLines::Load, [&] {
    const WorkingFamily& w = Work();
    for (int i = 1; i <= w.MemberCount; ++i) {
      r.PageNo = static_cast<int16_t>(i);
      if (w.Members[static_cast<std::size_t>(i)].Ref <= 0) continue;
      DetailHeader();
      DetailFamilyBlock();
      DetailMemberBlock(i);
      ++count;
    }
  });
  ReportLine();
  FinishReportFile();
  platform::PutText("     There are " + NumberText(count, 5) + " members in the Membership.");
  platform::NewLine();
  PressSpaceBar();
  CloseWindow();
}
