// TESSHIST, the history browser: the persons copied out of the main database by
// TESSUTIL, found by name or stepped through in name order and shown on the member
// screens, read only. It never writes a record and never writes the settings.
#include "common/about.h"
#include "common/banner.h"
#include "common/database.h"
#include "common/frame.h"
#include "common/settings.h"
#include "console/kit.h"
#include "editor/working_family.h"
#include "platform/backend.h"
#include "platform/screen.h"

namespace {

const ProgramAbout kAbout = {
    "TESSHIST", "Usage: TESSHIST",
    "The history browser: the persons TESSUTIL copied into the history database,\n"
    "found by name or stepped through in name order, read only.\n",
    "", kFolderOfSettings};

struct HistoryFlags {
  bool DataFilesOpen = false;
  bool IndexFilesOpen = false;
  bool NoHistoryYet = false;  // a church's normal state until TESSUTIL makes one
};

HistoryFlags g_history;

void RebuildHistoryIndexes() {
  Database& db = Db();
  g_history.IndexFilesOpen = true;
  platform::PutLine("Creating New Main index files.");
  platform::PutLine("");
  platform::PutLine("Creating Member history alpha index.");
  if (!RebuildIndex(db.HistoryIndex, DatabaseFile(HistoryIndexName), HistoryKeyLength, true,
                    db.HistoryFile, g_history.DataFilesOpen, HistoryRecordKey))
    g_history.IndexFilesOpen = false;
  platform::PutLine("Creating Member link to extra records index.");
  if (!RebuildIndex(db.HistoryExtraIndex, DatabaseFile(HistoryExtraIndexName), ExtraKeyLength, false,
                    db.HistoryExtraFile, g_history.DataFilesOpen, ExtraRecordKey))
    g_history.IndexFilesOpen = false;
}

// The four history files. Without the data files there is no history yet, and
// no index is made: the run ends after the flags line.
void OpenHistoryDatabase() {
  Database& db = Db();
  LockDatabase();
  std::string unopened = DatabaseFile(HistoryFileName);
  OpenFile(db.HistoryFile, unopened, MemberRecordLength);
  if (EngineOk()) {
    unopened = DatabaseFile(HistoryExtraFileName);
    OpenFile(db.HistoryExtraFile, unopened, ExtraRecordLength);
  }
  g_history.DataFilesOpen = EngineOk();
  const int code = EngineError();
  g_history.IndexFilesOpen =
      OpenIndexOrTell(db.HistoryIndex, DatabaseFile(HistoryIndexName), HistoryKeyLength, true) &&
      OpenIndexOrTell(db.HistoryExtraIndex, DatabaseFile(HistoryExtraIndexName), ExtraKeyLength, false);
  WriteFlagsLine(g_history.DataFilesOpen, g_history.IndexFilesOpen);
  if (!g_history.DataFilesOpen) {
    CloseHistoryFiles();
    g_history.IndexFilesOpen = false;
    g_history.NoHistoryYet = code == platform::ioerr::kFileNotFound;
    platform::PutLine(g_history.NoHistoryYet
                          ? "There is no history yet: TESSUTIL makes it when it moves persons there."
                          : CannotOpenMessage(unopened, code, ""));
    return;
  }
  if (!g_history.IndexFilesOpen) {
    for (KeyIndex* index : {&db.HistoryIndex, &db.HistoryExtraIndex})
      if (index->File.Handle.IsOpen()) CloseIndex(*index);
    RebuildHistoryIndexes();
  }
}

// The person at slot R of MEMBHIST.TBF, found under `foundKey`, as member 1, with
// the extra lines stored for its person number; a line whose slot lies outside
// 1..14 has no place and is left out. A record that does not give back the key
// that led to it leaves the index named in OutOfStep.
void LoadHistoryPerson(DataRef R, const std::string& foundKey) {
  Database& db = Db();
  WorkingFamily& w = Work();
  ClearFamily();
  WorkingMember& person = w.Members[1];
  person.Ref = R;
  w.MemberCount = 1;
  if (!ReadThroughIndex(db.HistoryFile, R, &person.Record) ||
      !RecordAgrees(person.Record.Status, HistoryKey(person.Record), foundKey)) {
    w.OutOfStep = HistoryIndexName;
    return;
  }
  const auto take = [&](const MemberExtraRecord& extra, DataRef ref, const std::string& key) {
    if (extra.ExtraSlot < 1 || extra.ExtraSlot > ExtraSlots) return;
    platform::PutLine("Loaded member extra record " + std::to_string(extra.ExtraSlot));
    WorkingExtra& line = person.Extras[extra.ExtraSlot];
    line.Record = extra;
    line.Ref = ref;
    line.Key = key;
  };
  if (!ReadExtraLines(db.HistoryExtraIndex, db.HistoryExtraFile, person.Record.PersonId, take))
    w.OutOfStep = HistoryExtraIndexName;
}

void ShowHistoryPerson() {
  DrawMemberLabels(FamilyPart::LeftOut);
  ShowMemberFields(1, FamilyPart::LeftOut);
  ReturnToContinue();
  DrawExtraLabels(1);
  ShowExtraLines(1);
  ReturnToContinue();
}

void BrowseHistory() {
  bool failed = false;
  OpenWindow("SEARCH Database (N)ext,(P)revious", 1, 1, 80, 24, 7, 0, failed);
  platform::ClearWindow();
  BrowseIndex(Db().HistoryIndex, "Member last name(10) + first name(3) (END=Quit)->",
              [](DataRef ref, const std::string& key) {
                LoadHistoryPerson(ref, key);
                if (Work().OutOfStep.empty()) {
                  ShowHistoryPerson();
                } else {
                  TellIfNotLoadedWhole();
                }
              });
  CloseWindow();
}

void RunMenu() {
  ShowBanner("TESSHIST    Church History Management Program      Ver. 1.10");
  WriteAt("Records in the Member Database :", 11, 8);
  WriteAt("Records in the Extra Database  :", 11, 9);
  WriteLongAt(UsedRecCount(Db().HistoryFile), 6, 44, 8);
  WriteLongAt(UsedRecCount(Db().HistoryExtraFile), 6, 44, 9);
  bool failed = false;
  OpenWindow("Main Menu", 22, 14, 60, 21, 7, 0, failed);
  while (AskMenuChoice({"0 Exit program.", "1 Search/Display database."}, 3, 4) == '1') BrowseHistory();
}

}  // namespace

int main(int argc, char** argv) {
  if (AnswerAbout(argc, argv, kAbout)) return 0;
  platform::StartConsole();
  StartProgram(SettingsWriteBack::Never);
  ReadSettings();
  OpenHistoryDatabase();
  if (g_history.NoHistoryYet) ShutDown();  // nothing to show is no failure
  RunMenuIfOpen(g_history.DataFilesOpen && g_history.IndexFilesOpen, RunMenu);
}
