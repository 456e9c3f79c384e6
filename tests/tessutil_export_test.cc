// TESSUTIL's text export (menu choice 4) run as a user runs it: the three text
// files byte for byte, a second run, the way back through tessload, the refusal
// of a value too wide for its columns, and a report folder that does not exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "tests/support/church.h"
#include "tests/support/folder_test.h"
#include "tests/support/keys.h"
#include "tests/support/program.h"

namespace {

using namespace testing_support;

constexpr const char* kExport = "'4' Enter '0' Enter";
constexpr const char* kTextFiles[] = {"MAIL.TXT", "MEMBERS.TXT", "MEMBEXT.TXT"};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Blanks(int n) { return std::string(n, ' '); }
std::string Left(const std::string& text, int width) {
  return text + Blanks(width - static_cast<int>(text.size()));
}

// SmallChurch with the cases of the columns filled in: a one-letter category,
// dates, an extra text ending in blanks and an empty one. The Baker family, its
// member (whose MemberSeq of 104 would not fit) and its extra line are deleted
// after writing, so their slots are free.
ChurchFiles ExportChurch() {
  ChurchFiles church = SmallChurch();
  church.families[0].Category.Set("A");
  church.families[0].DateRegistered = 19850305;
  church.families[2].Title.Set("Mrs.");
  church.families[2].HomePhone.Set("(555) 214-0003");
  church.families[2].Note.Set("Moved from Dayton");
  church.members[0].BirthDate = 19520305;
  church.members[1].MarriedDate = 19750614;
  church.members[2].MemberSeq = 104;
  church.members[3].EnvelopeNumber = 12;
  church.members[4].MotherId = 4;
  church.extras[1].Text.Set("St. Paul's  ");
  church.extras.push_back(MakeExtra(5, 13, ""));
  return church;
}

const std::string kMailText =
    "    1" " A" + Left("Anderson", 25) + Left("Robert", 20) + Blanks(10 + 30) + Left("Millbrook", 20) +
    "OH" "45123     " + Blanks(6) + "19850305" " " "Y" + Blanks(14) + "Y" + Blanks(4) + " " + Blanks(30) +
    Blanks(3) + "\r\n" +
    "    3" "AM" + Left("Anderson", 25) + Left("Roberta", 20) + Left("Mrs.", 10) + Blanks(30) +
    Left("Millbrook", 20) + "OH" "45123     " + Blanks(6) + Blanks(8) + " " "Y" "(555) 214-0003" "Y" +
    Blanks(4) + " " + Left("Moved from Dayton", 30) + Blanks(3) + "\r\n";

std::string MemberText(const std::string& numbers, const std::string& first, const std::string& codes,
                       const std::string& adult, const std::string& dates, const std::string& ids) {
  return numbers + "AM" + Left("Anderson", 25) + Left(first, 20) + Blanks(20 + 10) + codes + Blanks(20) +
         adult + Blanks(30 + 30 + 10) + dates + ids + "\r\n";
}

const std::string kMembersText =
    MemberText("    1 1", "Robert", "HM", "Y", "19520305" + Blanks(56), "    0    1    0    0") +
    MemberText("    1 2", "Ruth", "WF", "Y", Blanks(8) + "19750614" + Blanks(48), "    0    2    0    0") +
    MemberText("    3 1", "Roberta", "HF", "Y", Blanks(64), "   12    4    0    0") +
    MemberText("    3 3", "Tim", "SM", "N", Blanks(64), "    0    5    0    4");

const std::string kExtrasText =
    "    1 1Dayton, Ohio\r\n"
    "    1 4St. Paul's  \r\n"
    "    512none\r\n"
    "    513\r\n";

// The fields of each record as text, one per line, so that a difference names its
// field. `readBack` gives each text as tessload stores it after the export: a
// one-character field that was empty comes back as one blank, a longer one loses
// its trailing blanks, and the category stands right-aligned.
struct Fields {
  bool readBack = false;
  std::string out;

  void operator()(const char* name, long value) {
    out += std::string(name) + "=" + std::to_string(value) + "\n";
  }
  template <int N>
  void operator()(const char* name, const PText<N>& text) {
    std::string value = text.Str();
    if (readBack) {
      if (std::string(name) == "Category") value = Blanks(N - static_cast<int>(value.size())) + value;
      if (N == 1 && value.empty()) value = " ";
      if (N > 1) value.erase(value.find_last_not_of(' ') + 1);
    }
    out += std::string(name) + "=[" + value + "]\n";
  }

  std::string Of(const FamilyRecord& r) {
    (*this)("MailNumber", r.MailNumber), (*this)("Category", r.Category), (*this)("LastName", r.LastName);
    (*this)("FirstName", r.FirstName), (*this)("Title", r.Title), (*this)("Address", r.Address);
    (*this)("City", r.City), (*this)("State", r.State), (*this)("Zip", r.Zip);
    (*this)("Special1", r.Special1), (*this)("Special2", r.Special2), (*this)("Special3", r.Special3);
    (*this)("DateRegistered", r.DateRegistered), (*this)("AndFamily", r.AndFamily);
    (*this)("Mailout", r.Mailout), (*this)("HomePhone", r.HomePhone), (*this)("Publish", r.Publish);
    (*this)("VisitArea", r.VisitArea), (*this)("MaritalCode", r.MaritalCode), (*this)("Note", r.Note);
    (*this)("WhoVisits", r.WhoVisits), (*this)("Status", r.Status);
    return out;
  }
  std::string Of(const MemberRecord& r) {
    (*this)("MailNumber", r.MailNumber), (*this)("MemberSeq", r.MemberSeq);
    (*this)("MemberStatus", r.MemberStatus), (*this)("LastName", r.LastName);
    (*this)("FirstName", r.FirstName), (*this)("MiddleName", r.MiddleName), (*this)("Title", r.Title);
    (*this)("Relationship", r.Relationship), (*this)("Sex", r.Sex), (*this)("WorkPhone", r.WorkPhone);
    (*this)("Adult", r.Adult), (*this)("Occupation", r.Occupation), (*this)("EmployedAt", r.EmployedAt);
    (*this)("SpecialNeeds1", r.SpecialNeeds1), (*this)("SpecialNeeds2", r.SpecialNeeds2);
    (*this)("SpecialNeeds3", r.SpecialNeeds3), (*this)("SpecialNeeds4", r.SpecialNeeds4);
    (*this)("SpecialNeeds5", r.SpecialNeeds5), (*this)("BirthDate", r.BirthDate);
    (*this)("MarriedDate", r.MarriedDate), (*this)("MemberSince", r.MemberSince);
    (*this)("ConfirmedDate", r.ConfirmedDate), (*this)("BaptizedDate", r.BaptizedDate);
    (*this)("DeathDate", r.DeathDate), (*this)("BurialDate", r.BurialDate);
    (*this)("ChangeDate", r.ChangeDate), (*this)("EnvelopeNumber", r.EnvelopeNumber);
    (*this)("PersonId", r.PersonId), (*this)("FatherId", r.FatherId), (*this)("MotherId", r.MotherId);
    (*this)("Status", r.Status);
    return out;
  }
  std::string Of(const MemberExtraRecord& r) {
    (*this)("PersonId", r.PersonId), (*this)("ExtraSlot", r.ExtraSlot), (*this)("Text", r.Text);
    (*this)("Status", r.Status);
    return out;
  }
};

template <typename Record>
std::vector<std::string> Described(const std::vector<Stored<Record>>& stored, bool readBack) {
  std::vector<std::string> described;
  for (const auto& s : stored) described.push_back(Fields{readBack, {}}.Of(s.record));
  return described;
}

class TessutilExportTest : public FolderTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(Path("REPORTS"));
    WriteChurch(ExportChurch(), "REPORTS\\");
  }

  // The church written, the Baker slots freed, and the indexes built by a run
  // that only ends.
  void WriteChurch(const ChurchFiles& church, const std::string& reportPath) {
    WriteDatabase(Folder(), church);
    FreeSlot(MailFileName, FamilyRecordLength, 2);
    FreeSlot(MemberFileName, MemberRecordLength, 3);
    FreeSlot(ExtraFileName, ExtraRecordLength, 3);
    std::string settings = SettingsText(3, 5, 12);
    settings.replace(settings.find("seq\r\n"), 5, "seq\r\n" + reportPath);
    WriteRaw("CHIDENT.DAT", settings);
    Run("'0' Enter");
  }

  void FreeSlot(const char* name, int recordLength, int32_t slot) {
    InitEngine();
    RecordFile f;
    OpenFile(f, Path(name), recordLength);
    DeleteRec(f, slot);
    CloseFile(f);
  }

  ProgramRun Run(const std::string& keys, const std::string& folder = "") {
    ProgramRun run = RunProgram(TESSUTIL_PATH, folder.empty() ? Folder() : folder, Keys(keys));
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(DatabaseProblems(folder.empty() ? Folder() : folder), std::vector<std::string>{});
    return run;
  }

  // The files an export writes, or leaves behind while it writes them, by name.
  std::vector<std::string> TextFilesIn(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const auto extension = entry.path().extension();
      if (extension == ".TXT" || extension == ".tmp") found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    return found;
  }
};

TEST_F(TessutilExportTest, WritesTheThreeFilesColumnByColumnSkippingFreeSlots) {
  Run(kExport);
  EXPECT_EQ(ReadRaw("REPORTS/MAIL.TXT"), kMailText);
  EXPECT_EQ(ReadRaw("REPORTS/MEMBERS.TXT"), kMembersText);
  EXPECT_EQ(ReadRaw("REPORTS/MEMBEXT.TXT"), kExtrasText);
  EXPECT_EQ(TextFilesIn(Folder()), std::vector<std::string>{});
  EXPECT_EQ(TextFilesIn(Path("REPORTS")), (std::vector<std::string>{"MAIL.TXT", "MEMBERS.TXT", "MEMBEXT.TXT"}));
}

TEST_F(TessutilExportTest, ASecondRunReplacesTheFilesWithTheSameBytes) {
  Run(kExport);
  std::vector<std::string> first;
  for (const char* name : kTextFiles) first.push_back(ReadRaw(std::string("REPORTS/") + name));
  WriteRaw("REPORTS/MAIL.TXT", std::string(5000, 'x'));
  Run(kExport);
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(ReadRaw(std::string("REPORTS/") + kTextFiles[i]), first[i]) << kTextFiles[i];
}

TEST_F(TessutilExportTest, TessloadReadsTheExportBack) {
  Run(kExport);
  ScratchFolder fresh;
  for (const char* name : kTextFiles)
    std::filesystem::copy_file(Path(std::string("REPORTS/") + name), fresh / name);
  std::filesystem::copy_file(Path("CHIDENT.DAT"), fresh / "CHIDENT.DAT");
  ASSERT_EQ(RunProgram(TESSLOAD_PATH, fresh.path(), "").exitCode, 0);

  const auto families = StoredFamilies(fresh.path());
  const auto members = StoredMembers(fresh.path());
  const auto extras = StoredExtras(fresh.path());
  EXPECT_EQ(Described(families, false), Described(StoredFamilies(Folder()), true));
  EXPECT_EQ(Described(members, false), Described(StoredMembers(Folder()), true));
  EXPECT_EQ(Described(extras, false), Described(StoredExtras(Folder()), true));
  // Renumbered from 1, without the free slots.
  ASSERT_EQ(members.size(), 4u);
  EXPECT_EQ(members.back().slot, 4);

  // The utility opens what tessload made, rebuilding its indexes, and exports the
  // same lines again, but for the extra text's trailing blanks.
  std::filesystem::create_directory(fresh / "REPORTS");
  Run(kExport, fresh.path());
  EXPECT_EQ(ReadFile(fresh / "REPORTS/MAIL.TXT"), kMailText);
  EXPECT_EQ(ReadFile(fresh / "REPORTS/MEMBERS.TXT"), kMembersText);
  std::string extrasText = kExtrasText;
  extrasText.erase(extrasText.find("St. Paul's  ") + 10, 2);
  EXPECT_EQ(ReadFile(fresh / "REPORTS/MEMBEXT.TXT"), extrasText);
}

TEST_F(TessutilExportTest, AValueTooWideForItsColumnsStopsTheExportBeforeAnyFile) {
  struct Case {
    const char* what;
    std::function<void(ChurchFiles&)> change;
    const char* message;
  };
  const Case cases[] = {
      {"member number", [](ChurchFiles& c) { c.members[1].MemberSeq = 104; },
       "MEMBERS.TBF record 2: MemberSeq 104 does not fit the export"},
      {"three-digit year", [](ChurchFiles& c) { c.members[4].BaptizedDate = 1980305; },
       "MEMBERS.TBF record 5: BaptizedDate year 198 does not fit the export"},
      {"extra slot", [](ChurchFiles& c) { c.extras[3].ExtraSlot = 100; },
       "MEMBEXT.TBF record 4: ExtraSlot 100 does not fit the export"},
      {"family file first",
       [](ChurchFiles& c) {
         c.members[0].MemberSeq = -10;
         c.families[2].DateRegistered = 100000101;
       },
       "MAIL.TBF record 3: DateRegistered year 10000 does not fit the export"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChurchFiles church = ExportChurch();
    c.change(church);
    for (const char* index : {"MAILNAM.IDX", "MEMBIDX.IDX", "MEMBX.IDX"})
      std::filesystem::remove(Path(index));
    WriteChurch(church, "REPORTS\\");
    WriteRaw("REPORTS/MAIL.TXT", "an earlier export\r\n");

    // The input ends while the box waits for the space bar.
    const ProgramRun shown = Run("'4' Enter");
    EXPECT_NE(shown.output.find(c.message), std::string::npos) << shown.output;
    Run("'4' Enter Space '0' Enter");
    EXPECT_EQ(TextFilesIn(Path("REPORTS")), std::vector<std::string>{"MAIL.TXT"});
    EXPECT_EQ(ReadRaw("REPORTS/MAIL.TXT"), "an earlier export\r\n");
  }
}

TEST_F(TessutilExportTest, AMissingReportFolderEndsTheRunWithAClearMessage) {
  std::filesystem::remove_all(Path("REPORTS"));
  const ProgramRun run = Run(kExport);
  EXPECT_NE(run.output.find("Cannot write REPORTS/MAIL.TXT:"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\u2551Converting the mail database. "), std::string::npos);
  EXPECT_EQ(TextFilesIn(Folder()), std::vector<std::string>{});
}

}  // namespace
