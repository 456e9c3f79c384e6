// TESSUTIL's text export (menu choice 4) run as a user runs it: the three text
// files byte for byte, the CSV files beside them as Python's csv module reads
// them, a second run, the way back through tessload, the refusal of a value too
// wide for its columns, and a report folder that does not exist.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "platform/cp437.h"
#include "platform/lifecycle.h"
#include "tests/support/church.h"
#include "tests/support/folder_test.h"
#include "tests/support/keys.h"
#include "tests/support/program.h"

namespace {

using namespace testing_support;

constexpr const char* kExport = "'4' Enter '0' Enter";
constexpr const char* kTextFiles[] = {"MAIL.TXT", "MEMBERS.TXT", "MEMBEXT.TXT"};
constexpr const char* kExportFiles[] = {"MAIL.TXT", "MEMBERS.TXT", "MEMBEXT.TXT", "MAIL.CSV",
                                        "MEMBERS.CSV", "MEMBEXT.CSV", "MAILING.CSV"};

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
// field, in one of three views. kStored gives each as it lies in the record.
// kReadBack gives each text as tessload stores it after the export: a
// one-character field that was empty comes back as one blank, a longer one loses
// its trailing blanks, and the category stands right-aligned. kCsv gives what a
// CSV reader should find in the record's row: every field a text, each code page
// 437 byte in UTF-8, dates as YYYY-MM-DD or empty, and no Status.
enum class View { kStored, kReadBack, kCsv };

std::string Utf8(std::string_view cp437) {
  std::string text;
  for (char c : cp437) text += platform::Cp437ToUtf8(static_cast<uint8_t>(c));
  return text;
}

struct Fields {
  View view = View::kStored;
  std::string out;

  void Field(const char* name, const std::string& value) { out += std::string(name) + "=[" + value + "]\n"; }
  void operator()(const char* name, long value) {
    if (view == View::kCsv)
      Field(name, std::to_string(value));
    else
      out += std::string(name) + "=" + std::to_string(value) + "\n";
  }
  void Date(const char* name, PackedDate date) {
    if (view != View::kCsv) return (*this)(name, date);
    char text[16] = "";
    if (date != 0) std::snprintf(text, sizeof text, "%04d-%02d-%02d", date / 10000, date / 100 % 100, date % 100);
    Field(name, text);
  }
  void Status(int32_t status) {
    if (view != View::kCsv) (*this)("Status", status);
  }
  template <int N>
  void operator()(const char* name, const PText<N>& text) {
    std::string value = text.Str();
    if (view == View::kReadBack) {
      if (std::string(name) == "Category") value = Blanks(N - static_cast<int>(value.size())) + value;
      if (N == 1 && value.empty()) value = " ";
      if (N > 1) value.erase(value.find_last_not_of(' ') + 1);
    } else if (view == View::kCsv) {
      value = Utf8(text.View());
    }
    Field(name, value);
  }

  std::string Of(const FamilyRecord& r) {
    (*this)("MailNumber", r.MailNumber), (*this)("Category", r.Category), (*this)("LastName", r.LastName);
    (*this)("FirstName", r.FirstName), (*this)("Title", r.Title), (*this)("Address", r.Address);
    (*this)("City", r.City), (*this)("State", r.State), (*this)("Zip", r.Zip);
    (*this)("Special1", r.Special1), (*this)("Special2", r.Special2), (*this)("Special3", r.Special3);
    Date("DateRegistered", r.DateRegistered), (*this)("AndFamily", r.AndFamily);
    (*this)("Mailout", r.Mailout), (*this)("HomePhone", r.HomePhone), (*this)("Publish", r.Publish);
    (*this)("VisitArea", r.VisitArea), (*this)("MaritalCode", r.MaritalCode), (*this)("Note", r.Note);
    (*this)("WhoVisits", r.WhoVisits), Status(r.Status);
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
    (*this)("SpecialNeeds5", r.SpecialNeeds5), Date("BirthDate", r.BirthDate);
    Date("MarriedDate", r.MarriedDate), Date("MemberSince", r.MemberSince);
    Date("ConfirmedDate", r.ConfirmedDate), Date("BaptizedDate", r.BaptizedDate);
    Date("DeathDate", r.DeathDate), Date("BurialDate", r.BurialDate);
    Date("ChangeDate", r.ChangeDate), (*this)("EnvelopeNumber", r.EnvelopeNumber);
    (*this)("PersonId", r.PersonId), (*this)("FatherId", r.FatherId), (*this)("MotherId", r.MotherId);
    Status(r.Status);
    return out;
  }
  // A row of MAILING.CSV, with the rules written out again here: families with
  // Mailout "Y", "Title FirstName LastName", a telephone number where Publish is "Y".
  std::string MailingRowOf(const FamilyRecord& r) {
    Field("Addressee", Utf8(r.Title.Str() + " " + r.FirstName.Str() + " " + r.LastName.Str()));
    (*this)("Address", r.Address), (*this)("City", r.City), (*this)("State", r.State), (*this)("Zip", r.Zip);
    Field("HomePhone", r.Publish.Str() == "Y" ? Utf8(r.HomePhone.View()) : "");
    return out;
  }
  std::string Of(const MemberExtraRecord& r) {
    (*this)("PersonId", r.PersonId), (*this)("ExtraSlot", r.ExtraSlot), (*this)("Text", r.Text);
    Status(r.Status);
    return out;
  }
};

template <typename Record>
std::vector<std::string> Described(const std::vector<Stored<Record>>& stored, View view) {
  std::vector<std::string> described;
  for (const auto& s : stored) described.push_back(Fields{view, {}}.Of(s.record));
  return described;
}

// The rows of a CSV file as Python's csv module reads them (RFC 4180, strict,
// strict UTF-8), each as "Name=[value]" lines under the header row's names, after
// checks of the bytes themselves: CR LF after every row and nowhere else, and no
// other control character.
std::vector<std::string> RowsReadByPython(const std::string& path) {
  static const char* const kReader = R"(
import csv, re, sys
data = open(sys.argv[1], 'rb').read()
if not data.endswith(b'\r\n') or data.count(b'\n') != data.count(b'\r\n') or data.count(b'\r') != data.count(b'\n'):
    sys.exit('rows must end in CR LF, and only rows')
if re.search(rb'[\x00-\x09\x0b\x0c\x0e-\x1f\x7f]', data):
    sys.exit('a control character')
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    rows = list(csv.reader(f, strict=True))
for row in rows[1:]:
    if len(row) != len(rows[0]):
        sys.exit('%d fields under a header of %d: %r' % (len(row), len(rows[0]), row))
    sys.stdout.write(''.join('%s=[%s]\n' % field for field in zip(rows[0], row)) + '\x1e')
)";
  const ProgramRun run = RunCommand({"python3", "-c", kReader, path}, ".", "");
  EXPECT_EQ(run.exitCode, 0) << path << ": " << run.errors;
  std::vector<std::string> rows;
  for (std::size_t start = 0, end; (end = run.output.find('\x1e', start)) != std::string::npos; start = end + 1)
    rows.push_back(run.output.substr(start, end - start));
  return rows;
}

// Every field of every live record of the folder's database, in file order, is
// what Python reads from the CSV files in `reports`, and so is every family that
// gets mail from MAILING.CSV.
void ExpectCsvFilesHoldEveryField(const std::string& folder, const std::string& reports) {
  const auto families = StoredFamilies(folder);
  EXPECT_EQ(RowsReadByPython(reports + "/MAIL.CSV"), Described(families, View::kCsv));
  EXPECT_EQ(RowsReadByPython(reports + "/MEMBERS.CSV"), Described(StoredMembers(folder), View::kCsv));
  EXPECT_EQ(RowsReadByPython(reports + "/MEMBEXT.CSV"), Described(StoredExtras(folder), View::kCsv));
  std::vector<std::string> mailing;
  for (const auto& f : families)
    if (f.record.Mailout.Str() == "Y") mailing.push_back(Fields{View::kCsv, {}}.MailingRowOf(f.record));
  EXPECT_EQ(RowsReadByPython(reports + "/MAILING.CSV"), mailing);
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

  ProgramRun Run(const std::string& keys, const std::string& folder = "", int exitStatus = platform::kExitDone) {
    ProgramRun run = RunProgram(TESSUTIL_PATH, folder.empty() ? Folder() : folder, Keys(keys));
    EXPECT_EQ(run.exitCode, exitStatus);
    EXPECT_EQ(DatabaseProblems(folder.empty() ? Folder() : folder), std::vector<std::string>{});
    return run;
  }

  // The files an export writes, or leaves behind while it writes them, by name.
  std::vector<std::string> ExportFilesIn(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      const auto extension = entry.path().extension();
      if (extension == ".TXT" || extension == ".CSV" || extension == ".tmp")
        found.push_back(entry.path().filename().string());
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
  EXPECT_EQ(ExportFilesIn(Folder()), std::vector<std::string>{});
  EXPECT_EQ(ExportFilesIn(Path("REPORTS")), (std::vector<std::string>{"MAIL.CSV", "MAIL.TXT", "MAILING.CSV", "MEMBERS.CSV",
                                                                     "MEMBERS.TXT", "MEMBEXT.CSV", "MEMBEXT.TXT"}));
}

TEST_F(TessutilExportTest, ASecondRunReplacesTheFilesWithTheSameBytes) {
  Run(kExport);
  std::vector<std::string> first;
  for (const char* name : kExportFiles) first.push_back(ReadRaw(std::string("REPORTS/") + name));
  WriteRaw("REPORTS/MAIL.TXT", std::string(5000, 'x'));
  WriteRaw("REPORTS/MEMBERS.CSV", std::string(5000, 'x'));
  Run(kExport);
  for (std::size_t i = 0; i < std::size(kExportFiles); ++i)
    EXPECT_EQ(ReadRaw(std::string("REPORTS/") + kExportFiles[i]), first[i]) << kExportFiles[i];
}

// The texts hold what a CSV file must quote or convert: commas, double quotes,
// CR and LF bytes, blanks at either end, accented letters of code page 437.
TEST_F(TessutilExportTest, PythonReadsEveryFieldOfTheCsvFilesAsStored) {
  ChurchFiles church = ExportChurch();
  church.families[0].Address.Set("12 Elm St, Apt 3");
  church.families[0].Note.Set("the \"Rev.\" Smith");
  church.families[2].FirstName.Set("Ren\x82""e");
  church.families[2].City.Set("  M\x81nster  ");
  church.families[2].Publish.Set("N");
  church.members[0].Occupation.Set("\"Teacher, retired\"");
  church.members[1].EmployedAt.Set("line\r\nbreak");
  church.extras[0].Text.Set("Dayton,\nOhio \x9B");
  church.extras[1].Text.Set(std::string("tab\there\0", 9));
  WriteChurch(church, "REPORTS\\");
  Run(kExport);
  ExpectCsvFilesHoldEveryField(Folder(), Path("REPORTS"));
  EXPECT_NE(ReadRaw("REPORTS/MAIL.CSV").find(",\"12 Elm St, Apt 3\",Millbrook,"), std::string::npos);
  EXPECT_NE(ReadRaw("REPORTS/MEMBEXT.CSV").find("1,1,\"Dayton,\u25D9Ohio \u00A2\"\r\n"), std::string::npos);
}

// The sample church loaded from data/ and exported; the loaded text files are
// kept apart to compare.
class SampleChurchExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"CHIDENT.DAT", "MAIL.TXT", "MEMBERS.TXT", "MEMBEXT.TXT"})
      std::filesystem::copy_file(std::string(SAMPLE_DIR) + "/" + name, church_ / name);
    ASSERT_EQ(RunProgram(TESSLOAD_PATH, church_.path(), "").exitCode, 0);
    for (const char* name : kTextFiles) std::filesystem::rename(church_ / name, loaded_ / name);
    ASSERT_EQ(RunProgram(TESSUTIL_PATH, church_.path(), Keys(kExport)).exitCode, 0);
  }

  const ScratchFolder church_, loaded_;
};

TEST_F(SampleChurchExportTest, PythonReadsEveryFieldOfEveryRecordAndTheTextFilesComeBackAsLoaded) {
  for (const char* name : kTextFiles) EXPECT_EQ(ReadFile(church_ / name), ReadFile(loaded_ / name)) << name;
  ExpectCsvFilesHoldEveryField(church_.path(), church_.path());
  EXPECT_EQ(RowsReadByPython(church_ / "MAIL.CSV").size(), 40u);
  EXPECT_EQ(RowsReadByPython(church_ / "MEMBERS.CSV").size(), 104u);
  EXPECT_EQ(RowsReadByPython(church_ / "MEMBEXT.CSV").size(), 381u);
}

// The sample's Greer, Eberhardt and Ingram want no mail; Quillen, Villanueva,
// Eberhardt, Zimmerle and Tillotson publish no number. MAILING.CSV addresses the
// same families as the mailing labels, by the same first line.
TEST_F(SampleChurchExportTest, MailingListHasTheLabelledFamiliesWithPhonesOnlyWherePublished) {
  const std::vector<std::string> rows = RowsReadByPython(church_ / "MAILING.CSV");
  ASSERT_EQ(rows.size(), 37u);
  std::vector<std::string> addressees, unpublished;
  for (const std::string& row : rows) {
    for (const char* absent : {"Greer", "Eberhardt", "Ingram"}) EXPECT_EQ(row.find(absent), std::string::npos) << row;
    const std::size_t start = row.find('[') + 1;
    addressees.push_back(row.substr(start, row.find("]\n") - start));
    if (row.find("HomePhone=[]") != std::string::npos) unpublished.push_back(addressees.back());
  }
  EXPECT_EQ(unpublished, (std::vector<std::string>{"Ms. Jessica Quillen", "Mr. & Mrs. Ricardo Villanueva",
                                                   "Mrs. Katherine Zimmerle", "Mr. & Mrs. Ray Tillotson"}));

  ASSERT_EQ(RunProgram(TESSREP_PATH, church_.path(), Keys("'1' Enter '0' Enter")).exitCode, 0);
  const std::string labels = ReadFile(church_ / "MLABELS.REP");
  std::vector<std::string> labelled;
  for (std::size_t start = 0; labelled.size() < rows.size(); start = labels.find("\r\n\r\n\r\n\r\n", start) + 8) {
    const std::size_t end = labels.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    labelled.push_back(Utf8(std::string_view(labels).substr(start, end - start)));
  }
  EXPECT_NE(labels.find("   37 Labels printed."), std::string::npos);
  std::sort(addressees.begin(), addressees.end());
  std::sort(labelled.begin(), labelled.end());
  EXPECT_EQ(addressees, labelled);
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
  EXPECT_EQ(Described(families, View::kStored), Described(StoredFamilies(Folder()), View::kReadBack));
  EXPECT_EQ(Described(members, View::kStored), Described(StoredMembers(Folder()), View::kReadBack));
  EXPECT_EQ(Described(extras, View::kStored), Described(StoredExtras(Folder()), View::kReadBack));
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
    WriteRaw("REPORTS/MAIL.CSV", "an earlier export\r\n");

    // The input ends while the box waits for the space bar.
    const ProgramRun shown = Run("'4' Enter", "", platform::kExitFailed);
    EXPECT_NE(shown.output.find(c.message), std::string::npos) << shown.output;
    Run("'4' Enter Space '0' Enter", "", platform::kExitFailed);
    EXPECT_EQ(ExportFilesIn(Path("REPORTS")), (std::vector<std::string>{"MAIL.CSV", "MAIL.TXT"}));
    EXPECT_EQ(ReadRaw("REPORTS/MAIL.TXT"), "an earlier export\r\n");
    EXPECT_EQ(ReadRaw("REPORTS/MAIL.CSV"), "an earlier export\r\n");
  }
}

TEST_F(TessutilExportTest, AMissingReportFolderEndsTheRunWithAClearMessage) {
  std::filesystem::remove_all(Path("REPORTS"));
  const ProgramRun run = Run(kExport, "", platform::kExitFailed);
  EXPECT_NE(run.output.find("Cannot write REPORTS/MAIL.TXT:"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("\u2551Converting the mail database. "), std::string::npos);
  EXPECT_NE(run.output.find("\u2551  MAIL.TXT, MAIL.CSV, MAILING.CSV "), std::string::npos);
  EXPECT_EQ(ExportFilesIn(Folder()), std::vector<std::string>{});
}

}  // namespace
