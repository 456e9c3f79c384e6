// Crash tests: a session of changes (a few saves in TESSMAIN, TESSUTIL's moves and
// walks, the index rebuild at start, a whole tessload, a tessbackup --restore) is run under strace with
// the process killed at the Nth call of one system call that changes files. Then
// the next start must open the database, every file must pass the engine's
// integrity walk, every index must agree with its data file, the records must be
// exactly those of a moment between two saves (nothing half saved, no save lost),
// and no number stored in a record may be one the counters would hand out again.
// The same holds after a power cut at that call (power_cut.h): the folder as the
// kill left it, but for the folder entries no fsync of their folder had covered,
// and the same with each one of those alone kept (written out of order). A state
// that leaves the same files as the kill, or as another state, is not checked again.
//
// The kill points are sampled (the first and last call and some between) so that
// the test stays quick, but for the replacements of whole files (tessload, the
// restore), which make few calls; TESS_CRASH_SWEEP=all kills at every call of every
// system call instead (scripts/crash-sweep runs that).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "common/records.h"
#include "engine/engine.h"
#include "tests/support/church.h"
#include "tests/support/keys.h"
#include "tests/support/power_cut.h"
#include "tests/support/program.h"
#include "tests/support/strace.h"

namespace {

using namespace testing_support;

// The data files whose live records make up what a database holds.
const std::pair<const char*, int> kDataFiles[] = {{MailFileName, FamilyRecordLength},
                                                  {MemberFileName, MemberRecordLength},
                                                  {ExtraFileName, ExtraRecordLength},
                                                  {HistoryFileName, MemberRecordLength},
                                                  {HistoryExtraFileName, ExtraRecordLength}};

constexpr const char* kEnvelopeIndexName = "ENVNUMB.IDX";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void CopyFolder(const std::string& from, const std::string& to) {
  std::filesystem::copy(from, to, std::filesystem::copy_options::recursive |
                                      std::filesystem::copy_options::overwrite_existing);
}

bool Shows(const ProgramRun& run, const std::string& text) {
  return run.output.find(text) != std::string::npos;
}

// A program's last screen without its empty lines.
std::string Screen(const ProgramRun& run) {
  std::istringstream in(run.output);
  std::string shown;
  for (std::string line; std::getline(in, line);)
    if (line.find_first_not_of(' ') != std::string::npos) shown += "\n    " + line;
  return shown;
}

// ---- What a folder holds ---------------------------------------------------------

// The live records of each data file, sorted: what the database holds, whatever
// slots they lie in. A missing file holds nothing.
using Contents = std::map<std::string, std::vector<std::string>>;

Contents ContentsOf(const std::string& folder) {
  Contents contents;
  for (const auto& [name, length] : kDataFiles) {
    std::vector<std::string>& records = contents[name];
    for (const auto& slot : LiveSlots(folder + "/" + name, length)) records.push_back(slot.second);
    std::sort(records.begin(), records.end());
  }
  return contents;
}

// How `found` differs from `expected`: in a few words file by file, and the
// number of records that differ.
std::string Difference(const Contents& found, const Contents& expected, std::size_t* differing = nullptr) {
  std::string text;
  if (differing) *differing = 0;
  for (const auto& [name, records] : found) {
    const std::vector<std::string>& wanted = expected.at(name);
    std::vector<std::string> extra, missing;
    std::ranges::set_difference(records, wanted, std::back_inserter(extra));
    std::ranges::set_difference(wanted, records, std::back_inserter(missing));
    if (differing) *differing += extra.size() + missing.size();
    if (extra.empty() && missing.empty()) continue;
    text += std::string(text.empty() ? "" : "; ") + name + " holds " + std::to_string(extra.size()) +
            " records more and lacks " + std::to_string(missing.size());
  }
  return text;
}

// The highest mail and person numbers the counters of CHIDENT.DAT have handed out.
struct Counters {
  int lastMail = 0, lastPerson = 0;
};

std::optional<Counters> ReadCounters(const std::string& folder) {
  std::istringstream in(ReadFile(folder + "/CHIDENT.DAT"));
  std::string mail, person;
  if (!std::getline(in, mail) || !std::getline(in, person)) return std::nullopt;
  try {
    return Counters{std::stoi(mail), std::stoi(person)};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

template <typename Record>
Record As(const std::string& bytes) {
  Record r;
  std::memcpy(&r, bytes.data(), sizeof r);
  return r;
}

// Every mail or person number stored in a record that the counters would hand out
// again.
std::vector<std::string> NumbersAboveTheCounters(const std::string& folder) {
  const std::optional<Counters> counters = ReadCounters(folder);
  if (!counters)
    return {"CHIDENT.DAT has no counters: \"" + ReadFile(folder + "/CHIDENT.DAT").substr(0, 40) + "\""};
  std::vector<std::string> problems;
  const auto check = [&](const char* file, const char* what, int number, int counter) {
    if (number > counter)
      problems.push_back(std::string(file) + " holds " + what + " " + std::to_string(number) +
                         ", above the counter's " + std::to_string(counter));
  };
  const Contents contents = ContentsOf(folder);
  for (const std::string& r : contents.at(MailFileName))
    check(MailFileName, "mail number", As<FamilyRecord>(r).MailNumber, counters->lastMail);
  for (const char* file : {MemberFileName, HistoryFileName}) {
    for (const std::string& r : contents.at(file)) {
      const auto m = As<MemberRecord>(r);
      check(file, "mail number", m.MailNumber, counters->lastMail);
      check(file, "person number", m.PersonId, counters->lastPerson);
      check(file, "father's number", m.FatherId, counters->lastPerson);
      check(file, "mother's number", m.MotherId, counters->lastPerson);
    }
  }
  for (const char* file : {ExtraFileName, HistoryExtraFileName})
    for (const std::string& r : contents.at(file))
      check(file, "person number", As<MemberExtraRecord>(r).PersonId, counters->lastPerson);
  return problems;
}

// The names in a folder; a dated folder of copies (BEFORE-RESTORE-YYYYMMDD-HHMMSS,
// BEFORE-LOAD-YYYYMMDD-HHMMSS) by its stem, since each run dates its own.
std::set<std::string> NamesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::string name = entry.path().filename();
    for (const char* stem : {"BEFORE-RESTORE-", "BEFORE-LOAD-"})
      if (name.starts_with(stem)) name = stem;
    names.insert(name);
  }
  return names;
}

// A file a replacement was being written to when the program was killed, or a
// journal cut short by the kill that the next start set aside.
bool IsLeftByAKill(const std::string& name) {
  if (name == SetAsideJournalName) return true;
  for (const char* end : {".tmp", ".TMP", ".NEW", ".new"})
    if (name.size() > std::strlen(end) && name.ends_with(end)) return true;
  return false;
}

// ---- Sessions --------------------------------------------------------------------

struct Session {
  const char* name;
  const char* program;
  // The keys (keys.h words) of each change, each ending with its save; the keys
  // that then end the run.
  std::vector<std::string> steps;
  std::string finish;
  // Makes the folder the session starts in.
  std::function<void(const std::string& folder)> prepare;
  // Whether the history is part of the session: TESSHIST must then open it too.
  bool history = false;
  // What follows the program on its command line.
  std::vector<std::string> arguments = {};
  // Which calls it is killed at.
  Points points = Points::Sampled;

  std::vector<std::string> Command() const {
    std::vector<std::string> command = {program};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
  }

  // The keys of a run of the first `saves` steps.
  std::string Input(std::size_t saves) const {
    std::string words;
    for (std::size_t i = 0; i < saves; ++i) words += steps[i] + " ";
    return Keys(words + finish);
  }
};

// What a folder shows after a run: what the next start finds, and the files.
struct Outcome {
  std::vector<std::string> startProblems;  // the next start did not open the database
  std::vector<std::string> fileProblems;   // integrity walks, numbers above the counters
  Contents contents;
  std::vector<std::string> mismatches;     // of indexes and data files
  std::set<std::string> names;
};

// Starts TESSMAIN (and TESSHIST when the history holds anyone) as the next user
// would, input ending at the menu, then reads the folder.
Outcome StartAndRead(const std::string& folder, bool history) {
  Outcome outcome;
  const auto start = [&](const char* program, const char* banner) {
    const ProgramRun run = RunProgram(program, folder, "");
    const std::string name = std::filesystem::path(program).filename();
    if (run.exitCode != 0)
      outcome.startProblems.push_back(name + " ended with code " + std::to_string(run.exitCode));
    if (!Shows(run, banner) || Shows(run, "Varnix Error"))
      outcome.startProblems.push_back(name + " did not open the database; its last screen:" + Screen(run));
  };
  start(TESSMAIN_PATH, "Records in the Family Database");
  outcome.contents = ContentsOf(folder);
  const bool historyHeld =
      !outcome.contents.at(HistoryFileName).empty() || !outcome.contents.at(HistoryExtraFileName).empty();
  if (history && historyHeld) start(TESSHIST_PATH, "TESSHIST    Church History Management Program");
  outcome.fileProblems = DatabaseProblems(folder);
  for (const std::string& p : NumbersAboveTheCounters(folder)) outcome.fileProblems.push_back(p);
  outcome.mismatches = IndexDataMismatches(folder);
  outcome.names = NamesIn(folder);
  return outcome;
}

// The database after the first i saves of a session, and the calls of the run that
// made it.
struct Reference {
  Outcome outcome;
  CallCounts calls;
};

class CrashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const std::string why = StraceUnusable(); !why.empty()) GTEST_SKIP() << why;
  }

  // Runs the session: its saves one by one without a kill, then killed at every
  // kill point of every system call it makes.
  void RunSession(const Session& session) {
    const ScratchFolder start;
    session.prepare(start.path());

    // References: the starting folder, and the folder after each run of the first
    // i saves; the last of these runs is the whole session, whose calls are counted.
    std::vector<Reference> references;
    for (std::size_t i = 0; i <= session.steps.size(); ++i) {
      SCOPED_TRACE(std::string(session.name) + ", after " + std::to_string(i) + " saves");
      const ScratchFolder folder;
      CopyFolder(start.path(), folder.path());
      Reference reference;
      if (i > 0 || session.steps.empty()) {
        const ProgramRun run = CountedRun(session.Command(), folder.path(), session.Input(i), reference.calls);
        ASSERT_EQ(run.exitCode, 0) << Screen(run) << run.errors;
      }
      reference.outcome = StartAndRead(folder.path(), session.history);
      const Outcome& outcome = reference.outcome;
      EXPECT_EQ(outcome.startProblems, std::vector<std::string>{});
      EXPECT_EQ(outcome.fileProblems, std::vector<std::string>{});
      // A normal run leaves an index short only of records refused as duplicates.
      for (const std::string& m : outcome.mismatches)
        EXPECT_NE(m.find("is left out; the key leads to the first"), std::string::npos) << m;
      for (const std::string& name : outcome.names) knownNames_.insert(name);
      if (i == session.steps.size() && outcome.names.count(kEnvelopeIndexName))
        envelopeIndex_ = ReadFile(folder.path() + "/" + kEnvelopeIndexName);
      references.push_back(std::move(reference));
    }
    const CallCounts& whole = references.back().calls;
    ASSERT_FALSE(whole.empty()) << session.name << ": strace counted no call";

    int points = 0, failed = 0, cuts = 0, cutsFailed = 0;
    for (const auto& [call, count] : whole) {
      for (const int n : KillPoints(count, session.points)) {
        ++points;
        const std::string at = call + " call " + std::to_string(n) + " of " + std::to_string(count);
        const ScratchFolder folder;
        CopyFolder(start.path(), folder.path());
        const PowerCut cut =
            KilledRunWithPowerCut(session.Command(), folder.path(), session.Input(session.steps.size()), call, n);
        std::vector<std::string> problems = RunProblems(cut.run, n, count);
        for (std::string& p : FolderProblems(session, folder.path(), call, n, references)) problems.push_back(p);
        if (!cut.problem.empty()) problems.push_back("the power cut cannot be worked out: " + cut.problem);
        failed += Told(session.name + std::string(": killed at ") + at, problems);
        if (!cut.problem.empty()) continue;
        for (const PowerCutState& state : cut.states) {
          ++cuts;
          const ScratchFolder afterCut;
          WriteImage(state.image, afterCut.path());
          cutsFailed += Told(session.name + std::string(": power cut at ") + at + ", " + state.what,
                             FolderProblems(session, afterCut.path(), call, n, references));
        }
      }
    }
    std::string calls;
    for (const auto& [call, count] : whole) calls += " " + call + " " + std::to_string(count);
    std::cout << session.name << ": calls made:" << calls << "; " << points << " kill points, " << failed
              << " failed; " << cuts << " power cuts that leave other files than the kill, " << cutsFailed
              << " failed\n";
  }

 private:
  static constexpr std::size_t kProblemsShown = 6;

  // Adds a failure that shows the first problems, if any; 1 when it did.
  static int Told(const std::string& what, const std::vector<std::string>& problems) {
    if (problems.empty()) return 0;
    std::string shown;
    for (std::size_t i = 0; i < std::min<std::size_t>(problems.size(), kProblemsShown); ++i)
      shown += "\n  " + problems[i];
    if (problems.size() > kProblemsShown)
      shown += "\n  (" + std::to_string(problems.size() - kProblemsShown) + " more)";
    ADD_FAILURE() << what << ":" << shown;
    return 1;
  }

  // The kill must come exactly where the counting run saw the nth call.
  static std::vector<std::string> RunProblems(const ProgramRun& run, int n, int count) {
    std::vector<std::string> problems;
    if (n <= count && run.exitCode != -1)
      problems.push_back("the program was not killed (exit code " + std::to_string(run.exitCode) +
                         "): its calls differ from the counting run's");
    if (n > count && run.exitCode != 0)
      problems.push_back("the run without a kill ended with code " + std::to_string(run.exitCode) + ":" +
                         Screen(run) + "\n" + run.errors);
    return problems;
  }

  // What is wrong with the folder a run stopped at the nth call left, as the next start finds it.
  std::vector<std::string> FolderProblems(const Session& session, const std::string& folder,
                                          const std::string& call, int n,
                                          const std::vector<Reference>& references) const {
    std::vector<std::string> problems;
    const Outcome outcome = StartAndRead(folder, session.history);

    // The records must be those after some number of saves, at least as many as
    // had ended before the kill: a run of those saves alone made fewer calls.
    std::size_t ended = 0;
    for (std::size_t i = 1; i < references.size(); ++i)
      if (references[i].calls.count(call) && references[i].calls.at(call) < n) ended = i;
    std::optional<std::size_t> match;
    for (std::size_t i = references.size(); i-- > 0 && !match;)
      if (references[i].outcome.contents == outcome.contents) match = i;
    if (!match) {
      std::size_t nearest = 0, fewest = SIZE_MAX;
      for (std::size_t i = 0; i < references.size(); ++i) {
        std::size_t differing = 0;
        Difference(outcome.contents, references[i].outcome.contents, &differing);
        if (differing < fewest) nearest = i, fewest = differing;
      }
      problems.push_back("the records are those of no moment between two saves; against the nearest, after " +
                         std::to_string(nearest) + " saves, " +
                         Difference(outcome.contents, references[nearest].outcome.contents));
    } else if (*match < ended) {
      problems.push_back("a save was lost: the records are those after " + std::to_string(*match) +
                         " saves, but " + std::to_string(ended) + " had ended");
    }

    for (const auto* list : {&outcome.startProblems, &outcome.fileProblems})
      problems.insert(problems.end(), list->begin(), list->end());
    const std::vector<std::string> expected =
        match ? references[*match].outcome.mismatches : std::vector<std::string>{};
    for (const std::string& m : outcome.mismatches)
      if (std::find(expected.begin(), expected.end(), m) == expected.end()) problems.push_back(m);

    const std::string envelopePath = folder + "/" + kEnvelopeIndexName;
    if (outcome.names.count(kEnvelopeIndexName) &&
        (!envelopeIndex_ || ReadFile(envelopePath) != *envelopeIndex_))
      problems.push_back(std::string(kEnvelopeIndexName) + " is not the one a whole run makes");
    for (const std::string& name : outcome.names)
      if (!knownNames_.count(name) && !IsLeftByAKill(name)) problems.push_back("a file " + name + " is left");
    return problems;
  }

  // The names of the files a normal run of any number of saves leaves, and the
  // envelope index a whole run makes (if it makes one).
  std::set<std::string> knownNames_;
  std::optional<std::string> envelopeIndex_;
};

// ---- The churches ------------------------------------------------------------------

// 32 families of two (a man at the head, his wife, one envelope), one extra line
// each, so that the indexes are trees of several pages and a new family splits a
// page; the Ellis family also has a son without his parents' numbers and a
// daughter without a person number of her own. Counters: mail 32, person 65,
// envelope 132.
ChurchFiles ParishChurch() {
  const char* const lastNames[] = {
      "Abbott", "Adler",  "Baker",  "Bishop", "Carter", "Conway", "Dalton", "Dixon",
      "Ellis",  "Emery",  "Foster", "Fuller", "Garcia", "Grant",  "Harris", "Ingram",
      "Jensen", "Keller", "Lawson", "Morgan", "Nolan",  "Owens",  "Parker", "Quinn",
      "Reyes",  "Sutton", "Turner", "Upton",  "Vaughn", "Walker", "Young",  "Zimmer"};
  ChurchFiles church;
  int16_t mail = 0;
  for (const char* lastName : lastNames) {
    ++mail;
    const auto head = static_cast<int16_t>(2 * mail - 1), wife = static_cast<int16_t>(2 * mail);
    church.families.push_back(MakeFamily(mail, lastName, "Paul"));
    church.members.push_back(MakeMember(mail, 1, head, lastName, "Paul"));
    church.members.back().Relationship.Set("H");
    church.members.back().Sex.Set("M");
    church.members.back().EnvelopeNumber = static_cast<int16_t>(100 + mail);
    church.members.push_back(MakeMember(mail, 2, wife, lastName, "Mary"));
    church.members.back().Relationship.Set("W");
    church.members.back().Sex.Set("F");
    church.members.back().EnvelopeNumber = static_cast<int16_t>(100 + mail);
    church.extras.push_back(MakeExtra(head, 1, std::string("Born in ") + lastName + "ville"));
    church.extras.push_back(MakeExtra(wife, 4, "Grace Chapel"));
  }
  MemberRecord son = MakeMember(9, 3, 65, "Ellis", "Sam");
  son.Relationship.Set("S");
  son.Sex.Set("M");
  MemberRecord daughter = MakeMember(9, 4, 0, "Ellis", "Dora");
  daughter.Relationship.Set("D");
  daughter.Sex.Set("F");
  church.members.push_back(son);
  church.members.push_back(daughter);
  return church;
}

void WriteParish(const std::string& folder) {
  WriteDatabase(folder, ParishChurch());
  std::ofstream(folder + "/CHIDENT.DAT", std::ios::binary) << SettingsText(32, 65, 132);
}

// The parish with its indexes, built by a first start.
void WriteParishWithIndexes(const std::string& folder) {
  WriteParish(folder);
  ASSERT_EQ(RunProgram(TESSMAIN_PATH, folder, Keys("'0' Enter")).exitCode, 0);
}

TEST_F(CrashTest, SavesInTheMembershipEditor) {
  RunSession({"TESSMAIN's saves",
              TESSMAIN_PATH,
              {
                  // A family with two members and extra lines for both.
                  "'1' Enter Enter Enter Enter 'Mr.' Enter 'Victor' Enter 'Nguyen' Enter '8 Birch Way' PgDn "
                  "Enter 'Victor' PgDn 'Hanoi' Down Down Down 'St. Mark''s' PgDn "
                  "'9' Enter Enter 'Linh' Enter Enter Enter Enter Enter Enter Enter Enter 'f' Enter 'y' PgDn "
                  "'Hue' PgDn '0' Enter",
                  // The first family's address.
                  "'2' Enter '1' Enter Enter Enter Enter Enter Enter Enter Ctrl-Y '7 Oak Lane' PgDn "
                  "'0' Enter 'END' Enter",
                  // Mary Harris, her last name emptied, with her line.
                  "'2' Enter '0' Enter 'harris' Enter '3' Enter Enter Enter Ctrl-Y PgDn PgDn "
                  "'0' Enter 'y' 'END' Enter",
                  // The Morgan family, both members and their lines.
                  "'2' Enter '0' Enter 'morgan' Enter '1' Enter Enter Enter Enter Enter Enter "
                  "Ctrl-Y '*DELETE*' PgDn '0' Enter 'y' 'END' Enter",
                  // A family of one.
                  "'1' Enter Enter Enter Enter Enter 'Ann' Enter 'Zeller' Enter '3 Mill Rd' PgDn "
                  "Enter 'Ann' PgDn PgDn '0' Enter",
              },
              "'0' Enter",
              WriteParishWithIndexes});
}

TEST_F(CrashTest, TheUtilitysMovesAndWalks) {
  RunSession({"TESSUTIL's changes",
              TESSUTIL_PATH,
              {
                  // Mary Abbott (card 3 of the first family) into the Baker family.
                  "'1' Enter 'END' Enter '3' Enter 'baker' Enter 'END' Enter '1' Enter",
                  // Paul Carter and his line into the history.
                  "'2' Enter 'carter' Enter 'END' Enter '2' Enter",
                  // The Carter family: Paul again, whose line is then refused once.
                  "'3' Enter 'carter' Enter 'END' Enter 'y' Space",
                  // The Ellis children's parents' numbers, and Dora's person number.
                  "'5' Enter",
                  // ENVNUMB.IDX.
                  "'7' Enter",
              },
              "'0' Enter",
              WriteParishWithIndexes,
              /*history=*/true});
}

TEST_F(CrashTest, TheIndexRebuildAtStart) {
  RunSession({"the index rebuild", TESSMAIN_PATH, {}, "'0' Enter", WriteParish});
}

// The small church, without indexes, in a scratch folder of its own.
void WithSmallChurch(const std::function<void(const ScratchFolder& other)>& use) {
  const ScratchFolder other;
  WriteDatabase(other.path(), SmallChurch());
  std::ofstream(other.path() + "/CHIDENT.DAT", std::ios::binary) << SettingsText(3, 5, 0);
  use(other);
}

// A working database (the parish) and the exchange files of another one (the
// small church, exported by TESSUTIL): tessload replaces the one by the other.
TEST_F(CrashTest, TheTextImport) {
  const auto prepare = [](const std::string& folder) {
    WriteParishWithIndexes(folder);
    WithSmallChurch([&](const ScratchFolder& other) {
      ASSERT_EQ(RunProgram(TESSUTIL_PATH, other.path(), Keys("'4' Enter '0' Enter")).exitCode, 0);
      for (const char* name : {"MAIL.TXT", "MEMBERS.TXT", "MEMBEXT.TXT"})
        std::filesystem::copy_file(other / name, folder + "/" + name);
    });
  };
  RunSession({"tessload", TESSLOAD_PATH, {""}, "", prepare, false, {}, Points::Every});
}

// The parish replaced by the small church from an archive of it that holds no
// index (so that the parish's indexes are deleted with the renames): a kill
// anywhere leaves the parish or the small church whole, once the next start has
// finished what the journal holds.
TEST_F(CrashTest, TheRestoreOfABackup) {
  const auto prepare = [](const std::string& folder) {
    WriteParishWithIndexes(folder);
    WithSmallChurch([&](const ScratchFolder& other) {
      const ProgramRun backup = RunCommand({TESSBACKUP_PATH, folder + "/SMALL.tar.gz"}, other.path(), "");
      ASSERT_EQ(backup.exitCode, 0) << backup.output;
    });
  };
  RunSession({"tessbackup --restore", TESSBACKUP_PATH, {""}, "", prepare, false, {"--restore", "SMALL.tar.gz"},
              Points::Every});
}

// ---- The index check itself ------------------------------------------------------------

// Each way an index and its data file can disagree, made on the small church with
// its indexes, is named by IndexDataMismatches.
TEST(IndexDataMismatchesTest, NamesEachDisagreement) {
  const std::string andersonRob = ShowKey(FamilyKey(MakeFamily(1, "Anderson", "Robert")));
  struct Case {
    const char* what;
    std::function<void(const std::string& folder)> change;
    std::vector<std::string> expected;
  };
  const auto withFile = [](const std::string& path, int length, const std::function<void(RecordFile&)>& use) {
    InitEngine();
    RecordFile f;
    OpenFile(f, path, length);
    use(f);
    CloseFile(f);
  };
  const auto withIndex = [](const std::string& path, int keyLength,
                            const std::function<void(KeyIndex&)>& use) {
    InitEngine();
    KeyIndex idx;
    OpenIndex(idx, path, keyLength, false);
    use(idx);
    CloseIndex(idx);
  };
  const Case cases[] = {
      {"nothing changed", [](const std::string&) {}, {}},
      {"a record deleted behind its index",
       [&](const std::string& folder) {
         withFile(folder + "/MEMBEXT.TBF", ExtraRecordLength, [](RecordFile& f) { DeleteRec(f, 3); });
       },
       {"MEMBX.IDX: key " + ShowKey(ExtraKey(3, 1)) + " leads to slot 3, which is free"}},
      {"a key past the end",
       [&](const std::string& folder) {
         withIndex(folder + "/MEMBIDX.IDX", MemberKeyLength, [](KeyIndex& idx) {
           std::string key = MemberKey(9, 1);
           AddKey(idx, 40, key);
         });
       },
       {"MEMBIDX.IDX: key " + ShowKey(MemberKey(9, 1)) + " leads to slot 40, which MEMBERS.TBF does not have"}},
      {"a record changed in place",
       [&](const std::string& folder) {
         withFile(folder + "/MAIL.TBF", FamilyRecordLength, [](RecordFile& f) {
           FamilyRecord family = MakeFamily(1, "Zorn", "Robert");
           PutRec(f, 1, &family);
         });
       },
       {"MAILNAM.IDX: key " + andersonRob + " leads to slot 1, a record of key " +
            ShowKey(FamilyKey(MakeFamily(1, "Zorn", "Robert"))),
        "MAILNAM.IDX: slot 1 (key " + ShowKey(FamilyKey(MakeFamily(1, "Zorn", "Robert"))) +
            ") of MAIL.TBF is not reached through it"}},
      {"a key lost",
       [&](const std::string& folder) {
         withIndex(folder + "/MAILNAM.IDX", NameKeyLength, [&](KeyIndex& idx) {
           std::string key = FamilyKey(MakeFamily(1, "Anderson", "Robert"));
           DataRef ref = 1;
           DeleteKey(idx, ref, key);
         });
       },
       {"MAILNAM.IDX: slot 1 (key " + andersonRob + ") of MAIL.TBF is not reached through it"}},
      {"a second record of one key",
       [&](const std::string& folder) {
         withFile(folder + "/MAIL.TBF", FamilyRecordLength, [](RecordFile& f) {
           FamilyRecord family = MakeFamily(1, "Anderson", "Robert");
           family.Note.Set("again");
           DataRef slot = 0;
           AddRec(f, slot, &family);
         });
       },
       {"MAILNAM.IDX: a second record of key " + andersonRob + " is left out; the key leads to the first"}},
      {"an index missing",
       [](const std::string& folder) { std::filesystem::remove(folder + "/MEMBX.IDX"); },
       {"MEMBX.IDX: missing, while MEMBEXT.TBF holds 4 records"}},
      {"an index cut short",
       [](const std::string& folder) { std::filesystem::resize_file(folder + "/MEMBX.IDX", 100); },
       {"MEMBX.IDX: not compared, damaged: too short for its header (100 bytes)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ScratchFolder folder;
    WriteDatabase(folder.path(), SmallChurch());
    std::ofstream(folder / "CHIDENT.DAT", std::ios::binary) << SettingsText(3, 5, 0);
    ASSERT_EQ(RunProgram(TESSMAIN_PATH, folder.path(), Keys("'0' Enter")).exitCode, 0);
    c.change(folder.path());
    EXPECT_EQ(IndexDataMismatches(folder.path()), c.expected);
  }
}

}  // namespace
