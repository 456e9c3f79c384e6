// tesscheck run as a script runs it, on the small church with its indexes and a
// history: a healthy database passes and is left alone; each kind of damage is
// named on its own lines with exit code 1 and nothing changed; --repair copies the
// files it changes aside, keeps every readable record, and leaves a database that
// passes (but for what no repair can mend) and that TESSMAIN opens.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/support/power_cut.h"
#include "tests/support/program_test.h"
#include "tests/support/strace.h"

namespace {

using namespace testing_support;
using Lines = std::vector<std::string>;

// The four bytes of `value` as they lie in memory on this machine, for writing a header count, a
// link or a date field straight into a file.
std::string Int32(int32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); }

// Each data file with the length of its slots, the history files sharing the member and extra
// lengths; Records walks this list, so a data file left out of it would escape the check that a
// repair keeps every readable record.
const std::pair<const char*, int> kDataFiles[] = {{MailFileName, FamilyRecordLength},
                                                  {MemberFileName, MemberRecordLength},
                                                  {ExtraFileName, ExtraRecordLength},
                                                  {HistoryFileName, MemberRecordLength},
                                                  {HistoryExtraFileName, ExtraRecordLength}};

class TesscheckTest : public ProgramTest {
 protected:
  // The small church with its three indexes, and the Anderson Robert family (persons
  // 1 and 2, two extra lines of person 1) copied to the history.
  void SetUp() override { MakeChurch(); }

  // Every name in the folder is removed first, including a DAMAGED- folder left by an earlier
  // repair, so that each case of a loop starts from the same bytes; TESSMAIN, ended at once with
  // '0' Enter, leaves the indexes, and TESSUTIL's keys then copy the first family to the history.
  void MakeChurch() {
    for (const std::string& name : FolderNames()) std::filesystem::remove_all(Path(name));
    WriteChurch(SmallChurch());
    Run(TESSMAIN_PATH, "'0' Enter");
    Run(TESSUTIL_PATH, "'3' Enter 'END' Enter 'y' '0' Enter");
  }

  // Runs tesscheck in the test folder with no keyboard input; standard error is expected to stay
  // empty, so every report and refusal is read from the output alone.
  ProgramRun Check(const std::vector<std::string>& arguments = {}) {
    std::vector<std::string> command = {TESSCHECK_PATH};
    command.insert(command.end(), arguments.begin(), arguments.end());
    ProgramRun run = RunCommand(command, Folder(), "");
    EXPECT_EQ(run.errors, "");
    return run;
  }

  // The problem lines of a report: indented, and not a note.
  static Lines Problems(const ProgramRun& run) {
    // A line counts as a problem only when it begins with two spaces and does not end in "(no
    // damage)"; the indent is cut, so "  MAIL.TBF: missing; ..." compares as "MAIL.TBF: missing;
    // ...".
    Lines problems;
    std::istringstream in(run.output);
    for (std::string line; std::getline(in, line);)
      if (line.starts_with("  ") && !line.ends_with("(no damage)")) problems.push_back(line.substr(2));
    return problems;
  }

  // Overwrites bytes.size() bytes at `offset`, keeping the file's length when they fit inside it,
  // so the damage is made without any program of the database knowing.
  void Put(const std::string& name, std::size_t offset, const std::string& bytes) {
    std::string contents = ReadRaw(name);
    contents.replace(offset, bytes.size(), bytes);
    WriteRaw(name, contents);
  }

  // Frees a slot as DeleteRec would, behind the indexes' back: its link -1, the
  // header's chain starting at it.
  void FreeSlot(const std::string& name, int length, int32_t slot) {
    // Slot n begins at n * length because the header fills slot 0: for MAIL.TBF slot 2, the link
    // -1 goes to byte 418 and the header's first eight bytes become the chain head 2 and the free
    // count 1.
    Put(name, static_cast<std::size_t>(slot * length), Int32(-1));
    Put(name, 0, Int32(slot) + Int32(1));
  }

  // Cuts the last `bytesLess` bytes: 10 off MEMBEXT.TBF's five 69-byte slots (345 bytes) leaves
  // 335, the figure the cut-short case expects.
  void Truncate(const std::string& name, std::size_t bytesLess) {
    const std::string contents = ReadRaw(name);
    WriteRaw(name, contents.substr(0, contents.size() - bytesLess));
  }

  template <typename Record>
  void Append(const std::string& name, const Record& record) {
    // The record's raw bytes become a new last slot; the header and the index are left as they
    // were, so the record is live but reached through no key.
    WriteRaw(name, ReadRaw(name) + std::string(reinterpret_cast<const char*>(&record), sizeof record));
  }

  // The live records of every data file by slot.
  std::map<std::string, std::map<int32_t, std::string>> Records() {
    std::map<std::string, std::map<int32_t, std::string>> records;
    // LiveSlots reads each file with its slot length; a repair must leave this map unchanged, slot
    // for slot, except where a field is mended.
    for (const auto& [name, length] : kDataFiles) records[name] = LiveSlots(Path(name), length);
    return records;
  }

  // The folder made to hold exactly `contents` (as FolderContents gives them, no subfolders).
  void Restore(const std::map<std::string, std::string>& contents) {
    // Only flat files are written back, which is all FolderContents gives, so a DAMAGED- folder
    // made by a repair is gone after this.
    for (const std::string& name : FolderNames()) std::filesystem::remove_all(Path(name));
    for (const auto& [name, bytes] : contents) WriteRaw(name, bytes);
  }

  // The folder a repair copies the changed files into, or "" when it made none; the first such
  // name found is taken.
  std::string CopyFolder() {
    for (const std::string& name : FolderNames())
      if (name.starts_with("DAMAGED-")) return name;
    return "";
  }
};

TEST_F(TesscheckTest, AHealthyDatabasePassesAndIsLeftAsItWas) {
  // Neither a check nor a repair may change a byte of a healthy database.
  const auto before = FolderContents();
  for (const Lines& arguments : {Lines{}, Lines{"--repair"}}) {
    const ProgramRun run = Check(arguments);
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(run.output.starts_with("Checking the database in ")) << run.output;
    // The small church has 3 families, 5 persons and 4 extra lines, and the history holds persons
    // 1 and 2 and 2 extra lines, hence these counts; every index fits in one page.
    const std::string files =
        "MAIL.TBF      3 slots: 3 records, 0 free\n"
        "MEMBERS.TBF   5 slots: 5 records, 0 free\n"
        "MEMBEXT.TBF   4 slots: 4 records, 0 free\n"
        "MEMBHIST.TBF  2 slots: 2 records, 0 free\n"
        "MEMXHIST.TBF  2 slots: 2 records, 0 free\n"
        "MAILNAM.IDX   3 keys in 1 page\n"
        "MEMBIDX.IDX   5 keys in 1 page\n"
        "MEMBX.IDX     4 keys in 1 page\n"
        "MEMBHIST.IDX  2 keys in 1 page\n"
        "MEMXHIST.IDX  2 keys in 1 page\n"
        "All is well.\n";
    EXPECT_TRUE(run.output.ends_with(files)) << run.output;
    EXPECT_TRUE(FolderContents() == before);
  }
}

TEST_F(TesscheckTest, MissingFilesAreToldAndOnlyAMissingDataFileIsAProblem) {
  // A missing index is only a report (the next program builds it) and so is a missing history, so
  // the exit code stays 0.
  std::filesystem::remove(Path(MemberIndexName));
  for (const char* name : {HistoryFileName, HistoryExtraFileName, HistoryIndexName, HistoryExtraIndexName})
    std::filesystem::remove(Path(name));
  ProgramRun run = Check();
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Shows(run, "MEMBIDX.IDX   absent: built from MEMBERS.TBF when next opened\n")) << run.output;
  EXPECT_TRUE(Shows(run, "MEMBHIST.IDX  absent: no history was made\n")) << run.output;

  // A missing data file is the one absence that is a problem; the repair says it cannot make one
  // and leaves the folder exactly as it was.
  std::filesystem::remove(Path(MailFileName));
  run = Check();
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(Problems(run), Lines{"MAIL.TBF: missing; the database files are made by tessload"});
  const auto before = FolderContents();
  run = Check({"--repair"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(Shows(run, "Nothing here is for a repair to mend.\nMAIL.TBF: missing; not mended: a repair makes no "
                         "data file (tessload makes the files from exchange files, tessbackup --restore brings them "
                         "back from a backup)\n"))
      << run.output;
  EXPECT_TRUE(FolderContents() == before);
}

// A run that cannot check says why and ends with code 1, having changed nothing.
TEST_F(TesscheckTest, ARunThatCannotCheckEndsWithCode1) {
  platform::FolderLock lock;
  ASSERT_EQ(platform::LockFolder(Folder(), lock), 0);
  const auto before = FolderContents();
  ProgramRun run = Check({"--repair"});
  // The lock is released straight after the run, before any expectation, so the later runs in this
  // test find the folder free.
  platform::UnlockFolder(lock);
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_EQ(run.output, "The database folder is in use by another program; nothing was changed.\n" +
                            std::filesystem::canonical(Folder()).string() + "\n");
  EXPECT_TRUE(FolderContents() == before);

  std::filesystem::remove(Path("CHIDENT.DAT"));
  run = Check();
  EXPECT_EQ(run.exitCode, 1);
  // With no settings file the check cannot even find the database; error 2 is the file-not-found
  // code the message names.
  EXPECT_EQ(run.output, "Cannot read CHIDENT.DAT: File not found (error 2).\n");

  run = Check({"--mend"});
  // An unknown argument gives the usage line and exit code 2, apart from the 1 of a failed check.
  EXPECT_EQ(run.exitCode, 2);
  EXPECT_EQ(run.output, "Usage: tesscheck [--repair]\n");
}

// The database in the folder DatabasePath names: checked and repaired there, the
// copies beside its files.
TEST_F(TesscheckTest, TheDatabaseIsWhereTheSettingsSay) {
  std::filesystem::create_directory(Path("CHURCH"));
  // Everything but the settings moves into CHURCH, which the settings written next name as the
  // database folder.
  for (const std::string& name : FolderNames())
    if (name != "CHURCH" && name != "CHIDENT.DAT") std::filesystem::rename(Path(name), Path("CHURCH/" + name));
  WriteRaw("CHIDENT.DAT", SettingsText(3, 5, 0, "CHURCH\\"));
  EXPECT_EQ(Check().exitCode, 0);
  // A free count of 1 with no free chain, damage a repair mends, to show where the copies go.
  Put("CHURCH/MAIL.TBF", 4, Int32(1));
  const ProgramRun run = Check({"--repair"});
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_TRUE(Shows(run, "Checking the database in " + std::filesystem::canonical(Path("CHURCH")).string() + "\n"));
  EXPECT_TRUE(Shows(run, "  MAIL.TBF: no free chain but a free count of 1\n")) << run.output;
  EXPECT_TRUE(Shows(run, "Copied MAIL.TBF to DAMAGED-")) << run.output;
  // The DAMAGED- copy lies beside the files inside CHURCH, so the top folder still holds only
  // these two names.
  EXPECT_EQ(FolderNames(), (Lines{"CHIDENT.DAT", "CHURCH"}));
}

// Counters below the numbers in use are the normal state of a church that types
// envelope numbers by hand, and of one just loaded: notes, which leave the exit
// code 0. A repair raises the counters and does nothing else: no copies.
TEST_F(TesscheckTest, CountersBelowTheNumbersInUseAreNotes) {
  const std::string passOver = " number in use; the programs pass over numbers in use when they hand one out";
  const struct {
    const char* what;
    std::string settings;
    Lines notes;
    Lines raised;
  } cases[] = {
      {"envelope numbers typed by hand",
       [] {
         std::string text = SettingsText(3, 5, 0);
         // The seven bytes "\r\nseq\r\n" become "\r\nman\r\n", the setting for envelope numbers
         // typed by hand.
         return text.replace(text.find("\r\nseq\r\n"), 7, "\r\nman\r\n");
       }(),
       {"CHIDENT.DAT: the envelope counter 0 is below 105, the highest envelope" + passOver},
       {"CHIDENT.DAT: the envelope counter raised from 0 to 105 (a note mended)"}},
      {"counters not set after a load",
       SettingsText(0, 0, 0),
       {"CHIDENT.DAT: the mail counter 0 is below 3, the highest mail" + passOver,
        "CHIDENT.DAT: the person counter 0 is below 5, the highest person" + passOver,
        "CHIDENT.DAT: the envelope counter 0 is below 105, the highest envelope" + passOver},
       {"CHIDENT.DAT: the mail counter raised from 0 to 3 (a note mended)",
        "CHIDENT.DAT: the person counter raised from 0 to 5 (a note mended)",
        "CHIDENT.DAT: the envelope counter raised from 0 to 105 (a note mended)"}},
  };
  ChurchFiles church = SmallChurch();
  // The five persons get envelope numbers 101 to 105, so 105 is the highest envelope number in use
  // that both cases name.
  for (std::size_t k = 0; k < church.members.size(); ++k) church.members[k].EnvelopeNumber = static_cast<int16_t>(101 + k);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : FolderNames()) std::filesystem::remove_all(Path(name));
    WriteChurch(church, c.settings);
    Run(TESSMAIN_PATH, "'0' Enter");
    const auto before = FolderContents();
    const ProgramRun check = Check();
    EXPECT_EQ(check.exitCode, 0) << check.output;
    Lines notes;
    for (const std::string& note : c.notes) notes.push_back("  " + note + " (no damage)");
    std::string expected;
    for (const std::string& note : notes) expected += note + "\n";
    // Notes alone leave the exit code 0 and end with "No damage;" and their count, "note" for one
    // and "notes" otherwise.
    EXPECT_TRUE(check.output.ends_with(expected + "No damage; " + std::to_string(notes.size()) +
                                       (notes.size() == 1 ? " note.\n" : " notes.\n")))
        << check.output;
    EXPECT_TRUE(FolderContents() == before);

    const ProgramRun repair = Check({"--repair"});
    EXPECT_EQ(repair.exitCode, 0) << repair.output;
    std::string raised = "Repairing.\n";
    for (const std::string& line : c.raised) raised += line + "\n";
    EXPECT_TRUE(Shows(repair, raised + "Checking again.\n")) << repair.output;
    EXPECT_TRUE(repair.output.ends_with("All is well.\n")) << repair.output;
    auto after = FolderContents();
    // The settings must change (the counters raised), and once their old bytes are put back every
    // other file must be equal, with no copy folder made.
    EXPECT_NE(after["CHIDENT.DAT"], before.at("CHIDENT.DAT"));
    after["CHIDENT.DAT"] = before.at("CHIDENT.DAT");
    EXPECT_TRUE(after == before) << "only CHIDENT.DAT changes, and nothing is copied aside";
  }
}

TEST_F(TesscheckTest, EachKindOfDamageIsToldAndRepaired) {
  // Keys shown as the reports show them, for the two families whose index entries the cases
  // damage.
  const std::string robert = ShowKey(FamilyKey(MakeFamily(1, "Anderson", "Robert")));
  const std::string ellen = ShowKey(FamilyKey(MakeFamily(2, "Baker", "Ellen")));
  struct Case {
    const char* what;
    std::function<void()> damage;
    Lines problems;
    Lines unmendable = {};  // what a repair leaves
    std::string repairSays = "";
  };
  const Case cases[] = {
      {"a byte flipped in a header's record length",
       [&] { Put(MailFileName, 12, "\xD0"); },
       {"MAIL.TBF: made with slots of 208 bytes, not 209"}},
      {"a free count beyond the slots",
       [&] { Put(ExtraFileName, 0, Int32(2) + Int32(99)); },
       {"MEMBEXT.TBF: a free count of 99 for the slots 1..4"}},
      {"a free chain into a live record",
       [&] { Put(MailFileName, 0, Int32(2) + Int32(1)); },
       {"MAIL.TBF: free chain links to 0, outside 1..3"}},
      {"the last slot cut short",
       [&] { Truncate(ExtraFileName, 10); },
       {"MEMBEXT.TBF: the last slot is cut short: 335 bytes are no whole number of 69-byte slots",
        "MEMBX.IDX: key " + ShowKey(ExtraKey(5, 12)) + " leads to slot 4, which MEMBEXT.TBF does not have"},
       {},
       "MEMBEXT.TBF: a record cut short at the end (59 of 69 bytes) was left out; its bytes are in the copy"},
      {"a record's first bytes damaged",
       [&] { Put(MailFileName, 2 * 209 + 1, "\x40"); },
       {"MAIL.TBF: 1 slot is neither a record nor in the free chain",
        "MAILNAM.IDX: key " + ellen + " leads to slot 2, which is free",
        "MEMBERS.TBF: slot 3, person 3 (Ellen Baker): no family has mail number 2"},
       {"MEMBERS.TBF: slot 3, person 3 (Ellen Baker): no family has mail number 2"},
       "MAIL.TBF: slot 2 was neither a record nor in the free chain; now free, its bytes are in the copy"},
      {"index items out of order",
       [&] {
         // One 837-byte page of the name index, the one starting at byte 837, page 1; page 0 holds
         // the index header.
         const std::string page = ReadRaw(NameIndexName).substr(837, 837);
         // The first two 26-byte items after the page's first 5 bytes change places, so Robert's
         // key comes after Ellen's.
         Put(NameIndexName, 837 + 5, page.substr(5 + 26, 26) + page.substr(5, 26));
       },
       {"MAILNAM.IDX: page 1: item 2, key " + robert + " (1), is out of order"}},
      {"a key length beyond K",
       [&] { Put(ExtraIndexName, 485 + 5 + 8, "\x07"); },
       {"MEMBX.IDX: root page 1, item 1: a key of 7 characters where 6 is the most"}},
      {"a root outside the pages",
       [&] { Put(MemberIndexName, 8, Int32(9)); },
       {"MEMBIDX.IDX: root page 9 outside the pages 1..1"}},
      {"an index entry leading to a free slot",
       [&] { FreeSlot(ExtraFileName, ExtraRecordLength, 3); },
       {"MEMBX.IDX: key " + ShowKey(ExtraKey(3, 1)) + " leads to slot 3, which is free"}},
      {"index entries leading to other records",
       [&] {
         const std::string mail = ReadRaw(MailFileName);
         // Slots 1 and 2 of MAIL.TBF (209 bytes each) swap records, so each index key leads to the
         // other family and neither record is reached through its own key.
         Put(MailFileName, 209, mail.substr(2 * 209, 209) + mail.substr(209, 209));
       },
       {"MAILNAM.IDX: key " + robert + " leads to slot 1, a record of key " + ellen,
        "MAILNAM.IDX: key " + ellen + " leads to slot 2, a record of key " + robert,
        "MAILNAM.IDX: slot 1 (key " + ellen + ") of MAIL.TBF is not reached through it",
        "MAILNAM.IDX: slot 2 (key " + robert + ") of MAIL.TBF is not reached through it"}},
      {"a live record missing from its index",
       [&] {
         // Person 2 of family 2 added as slot 6 behind the index's back, so the record is sound
         // but reached through no key.
         Append(MemberFileName, MakeMember(2, 2, 3, "Baker", "Tom"));
       },
       {"MEMBIDX.IDX: slot 6 (key " + ShowKey(MemberKey(2, 2)) + ") of MEMBERS.TBF is not reached through it"}},
      {"a member whose family is gone",
       [&] { FreeSlot(MailFileName, FamilyRecordLength, 2); },
       {"MAILNAM.IDX: key " + ellen + " leads to slot 2, which is free",
        "MEMBERS.TBF: slot 3, person 3 (Ellen Baker): no family has mail number 2"},
       {"MEMBERS.TBF: slot 3, person 3 (Ellen Baker): no family has mail number 2"},
       "MEMBERS.TBF: slot 3, person 3 (Ellen Baker): no family has mail number 2; not mended: a repair neither "
       "makes up a family nor drops a person; the family may be in a backup"},
      {"an extra line whose person is gone",
       [&] {
         // An extra line for person 8, whom no member has, appended with no index entry either.
         Append(ExtraFileName, MakeExtra(8, 1, "Nobody's"));
       },
       {"MEMBX.IDX: slot 5 (key " + ShowKey(ExtraKey(8, 1)) + ") of MEMBEXT.TBF is not reached through it",
        "MEMBEXT.TBF: slot 5, line 1 (\"Nobody's\"): no one in MEMBERS.TBF has person number 8"},
       {"MEMBEXT.TBF: slot 5, line 1 (\"Nobody's\"): no one in MEMBERS.TBF has person number 8"},
       "MEMBEXT.TBF: slot 5, line 1 (\"Nobody's\"): no one in MEMBERS.TBF has person number 8; not mended: a "
       "repair neither makes up a person nor drops a line; the person may be in a backup"},
      {"the history's data file damaged",
       [&] { Put(HistoryFileName, 4, Int32(1)); },
       {"MEMBHIST.TBF: no free chain but a free count of 1"}},
      {"the history's index damaged",
       [&] { Put(HistoryExtraIndexName, 0, Int32(1) + Int32(1)); },
       {"MEMXHIST.IDX: free slot 1 is also a page of the tree", "MEMXHIST.IDX: free chain links to 2, outside 1..1",
        "MEMXHIST.IDX: 1 tree pages and 1 free pages do not fill 2 slots"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case is made on a fresh church, since the previous case's repair changed the files.
    MakeChurch();
    c.damage();
    const auto damaged = FolderContents();
    const auto records = Records();

    const ProgramRun check = Check();
    EXPECT_EQ(check.exitCode, 1) << check.output;
    EXPECT_EQ(Problems(check), c.problems) << check.output;
    EXPECT_TRUE(FolderContents() == damaged) << "a check changes nothing";

    const ProgramRun repair = Check({"--repair"});
    // The repair ends with code 1 exactly when something is left that no repair mends, as for the
    // member whose family is gone.
    EXPECT_EQ(repair.exitCode, c.unmendable.empty() ? 0 : 1) << repair.output;
    EXPECT_TRUE(Shows(repair, c.repairSays + "\n")) << repair.output;
    EXPECT_EQ(Records(), records) << "every readable record is kept, in its slot";
    const std::string copies = CopyFolder();
    ASSERT_NE(copies, "") << repair.output;
    // Every file the repair changed must have its damaged bytes in the copy folder; the copy
    // folder itself is new and is passed over.
    for (const auto& [name, bytes] : FolderContents()) {
      if (name == copies || damaged.at(name) == bytes) continue;
      EXPECT_EQ(ReadRaw(copies + "/" + name), damaged.at(name)) << name << " changed without a copy";
    }

    const ProgramRun after = Check();
    // The check after the repair finds only what the case lists as unmendable, and TESSMAIN then
    // opens the database without calling it damaged.
    EXPECT_EQ(Problems(after), c.unmendable) << after.output;
    EXPECT_EQ(after.exitCode, c.unmendable.empty() ? 0 : 1);
    const ProgramRun opened = Run(TESSMAIN_PATH, "'0' Enter");
    EXPECT_FALSE(Shows(opened, "damaged")) << opened.output;
  }
}

// A field that holds what no program writes (a text's length above its capacity,
// a date below 0 or above 99999999) is named by the check with its record; the
// repair cuts the length to the capacity, its characters kept, or makes the date
// no date, says each change, and leaves every other byte of the file, and the
// indexes, as they were. Values at the edge of what a program writes are data.
TEST_F(TesscheckTest, ImpossibleFieldsAreToldAndMended) {
  struct Patch {
    // Offsets are counted from the start of the record, which begins at slot * length within the
    // file.
    std::size_t at;       // within the record
    std::string damaged;  // written there
    std::string mended;   // what the repair leaves there; the same for data
  };
  struct Case {
    const char* what;
    const char* file;
    int length;
    int32_t slot;
    std::string key;
    std::vector<Patch> patches;
    Lines problems;  // each after "FILE: slot N (key K): "
    Lines repairs;
  };
  // Texts at the full capacity of their field, with their padding: the last name's 25 characters
  // and the extra line's 60, so that a mended length keeps every character.
  const std::string twenty(20, 'x'), baker = "Baker" + std::string(20, ' '), toledo = "Toledo" + std::string(54, ' ');
  const Case cases[] = {
      {"a member's title, beside a middle name of its full capacity",
       MemberFileName, MemberRecordLength, 1, ShowKey(MemberKey(1, 1)),
       {{79, "\x24" "Rev. Dr. J", "\x0A" "Rev. Dr. J"}, {58, "\x14" + twenty, "\x14" + twenty}},
       {"Title: a length of 36 where 10 is the most"},
       {"Title from length 36 to length 10 (\"Rev. Dr. J\")"}},
      {"a family's last name, a field of its key",
       MailFileName, FamilyRecordLength, 2, ShowKey(FamilyKey(MakeFamily(2, "Baker", "Ellen"))),
       {{9, "\xFF" + baker, "\x19" + baker}},
       {"LastName: a length of 255 where 25 is the most"},
       {"LastName from length 255 to length 25 (\"" + baker + "\")"}},
      {"a family's date below 0",
       MailFileName, FamilyRecordLength, 1, ShowKey(FamilyKey(MakeFamily(1, "Anderson", "Robert"))),
       {{142, Int32(-19890910), Int32(0)}},
       {"DateRegistered: -19890910 is no date"},
       {"DateRegistered from -19890910 to 0 (no date)"}},
      {"two dates of a member past 9999-99-99, beside a month 13 and 99999999",
       MemberFileName, MemberRecordLength, 3, ShowKey(MemberKey(2, 1)),
       {{194, Int32(100000000), Int32(0)},
        {214, Int32(2147483647), Int32(0)},
        {198, Int32(99999999), Int32(99999999)},
        {202, Int32(19891345), Int32(19891345)}},
       {"BirthDate: 100000000 is no date", "DeathDate: 2147483647 is no date"},
       {"BirthDate from 100000000 to 0 (no date)", "DeathDate from 2147483647 to 0 (no date)"}},
      {"an extra line's text",
       ExtraFileName, ExtraRecordLength, 3, ShowKey(ExtraKey(3, 1)),
       {{8, "\x3D" + toledo, "\x3C" + toledo}},
       {"Text: a length of 61 where 60 is the most"},
       {"Text from length 61 to length 60 (\"" + toledo + "\")"}},
      {"a history person's sex",
       HistoryFileName, MemberRecordLength, 1, ShowKey(HistoryKey(MakeMember(1, 1, 1, "Anderson", "Robert"))),
       {{92, "\x02" "M", "\x01" "M"}},
       {"Sex: a length of 2 where 1 is the most"},
       {"Sex from length 2 to length 1 (\"M\")"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MakeChurch();
    // For example MEMBERS.TBF slot 3 begins at 3 * MemberRecordLength, and each patch offset is
    // added to that.
    const std::size_t record = static_cast<std::size_t>(c.slot * c.length);
    for (const Patch& patch : c.patches) Put(c.file, record + patch.at, patch.damaged);
    const auto damaged = FolderContents();
    std::string mended = damaged.at(c.file);
    // The file as the repair should leave it: the damaged bytes with each patch's mended bytes put
    // back; for a value that is data, such as 99999999 or month 13, these equal the damaged bytes.
    for (const Patch& patch : c.patches) mended.replace(record + patch.at, patch.mended.size(), patch.mended);
    // Every problem and repair line of a field starts with the file, the slot and the record's
    // key.
    const std::string named = std::string(c.file) + ": slot " + std::to_string(c.slot) + " (key " + c.key + "): ";

    const ProgramRun check = Check();
    EXPECT_EQ(check.exitCode, 1) << check.output;
    Lines problems;
    for (const std::string& problem : c.problems) problems.push_back(named + problem);
    EXPECT_EQ(Problems(check), problems) << check.output;
    EXPECT_TRUE(FolderContents() == damaged) << "a check changes nothing";

    const ProgramRun repair = Check({"--repair"});
    EXPECT_EQ(repair.exitCode, 0) << repair.output;
    // The repair first copies the file it changes into the DAMAGED- folder, then names each field
    // it mends, before checking again.
    std::string said = "Copied " + std::string(c.file) + " to " + CopyFolder() + "/" + c.file + "\n";
    for (const std::string& line : c.repairs) said += named + line + "\n";
    EXPECT_TRUE(Shows(repair, said + "Checking again.\n")) << repair.output;
    EXPECT_EQ(ReadRaw(c.file), mended) << "only the mended bytes change";
    EXPECT_EQ(ReadRaw(CopyFolder() + "/" + c.file), damaged.at(c.file));
    // Every other file, indexes included, keeps every byte: a mended field changes no key.
    for (const auto& [name, bytes] : FolderContents()) {
      if (name == c.file || name == CopyFolder()) continue;
      EXPECT_EQ(bytes, damaged.at(name)) << name << " changed";
    }

    const ProgramRun after = Check();
    EXPECT_EQ(after.exitCode, 0) << after.output;
    EXPECT_EQ(Problems(after), Lines{}) << after.output;
  }
}

// A repair killed at any call by which it changes files (a copy, a data file or an
// index made anew, a rename, the settings), or stopped there by a power cut that
// loses the folder entries no fsync of their folder covered, leaves a database that
// the next repair mends, every readable record kept, mended fields aside.
TEST_F(TesscheckTest, ARepairKilledAnywhereIsFinishedByTheNext) {
  // Without strace no run can be killed at a chosen call, so the test is skipped with the reason.
  if (const std::string why = StraceUnusable(); !why.empty()) GTEST_SKIP() << why;
  // Four kinds of damage at once, so the repair changes several files: a member free count without
  // a chain, a history index root outside its pages, counters below the numbers in use, and a
  // family title longer than its field.
  Put(MemberFileName, 4, Int32(1));
  Put(HistoryExtraIndexName, 8, Int32(7));
  WriteRaw("CHIDENT.DAT", SettingsText(2, 5, 0));
  Put(MailFileName, FamilyRecordLength + offsetof(FamilyRecord, Title), "\x30");  // a field to mend in a sound file
  const auto damaged = FolderContents();
  auto records = Records();
  // The readable records a finished repair leaves: all as they were but the family's title length,
  // cut to 10, its capacity.
  records[MailFileName][1][offsetof(FamilyRecord, Title)] = 10;
  const std::vector<std::string> repair = {TESSCHECK_PATH, "--repair"};
  CallCounts calls;
  // One whole repair under strace, counting each file-changing call it makes; it must also
  // succeed, since the kill points come from its counts.
  ASSERT_EQ(CountedRun(repair, Folder(), "", calls).exitCode, 0);
  // Whatever a killed repair left, one more repair must end with code 0, a check find nothing, and
  // the records equal the expected ones.
  const auto mendedByTheNextRepair = [&] {
    const ProgramRun again = Check({"--repair"});
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(Problems(Check()), Lines{});
    EXPECT_EQ(Records(), records);
  };
  for (const auto& [call, count] : calls) {
    // Every call number from 1 to count, then count + 1, at which the repair runs to its end;
    // hence exit code -1 for a kill and 0 past the last call.
    for (const int n : KillPoints(count, Points::Every)) {
      SCOPED_TRACE(call + " call " + std::to_string(n) + " of " + std::to_string(count));
      // Each kill starts from the same damaged folder, not from what the previous kill left.
      Restore(damaged);
      const PowerCut cut = KilledRunWithPowerCut(repair, Folder(), "", call, n);
      EXPECT_EQ(cut.run.exitCode, n <= count ? -1 : 0);
      ASSERT_EQ(cut.problem, "");
      mendedByTheNextRepair();
      // Each state a power cut could leave at that call, a folder image losing entries no fsync of
      // their folder covered, is written in place of the folder and must also be mended by the
      // next repair.
      for (const PowerCutState& state : cut.states) {
        SCOPED_TRACE("after a power cut instead: " + state.what);
        for (const std::string& name : FolderNames()) std::filesystem::remove_all(Path(name));
        WriteImage(state.image, Folder());
        mendedByTheNextRepair();
      }
    }
  }
}

}  // namespace
