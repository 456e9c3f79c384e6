// Menu choices 2 and 3: copying a member, or every member of a family, into the
// history database. The four history files are made on the first copy; the main
// database keeps the persons.
#include "common/database.h"
#include "console/editors.h"
#include "console/kit.h"
#include "editor/working_family.h"
#include "platform/screen.h"
#include "utility/utility.h"

namespace {

// Opens a history data file, or makes it empty when it cannot be opened (made
// whole under a temporary name, so that a kill never leaves a file without its
// header).
void OpenOrMakeData(RecordFile& file, const char* name, int length) {
  OpenFile(file, DatabaseFile(name), length);
  if (EngineOk()) return;
  MakeFile(file, DatabaseFile(name) + ".NEW", length);
  CloseFileAs(file, DatabaseFile(name));
  OpenFile(file, DatabaseFile(name), length);
}

// An index that cannot be opened is rebuilt from its data file, so the persons in
// it stay reachable (a data file just made gives an empty index).
void OpenOrRebuildIndex(KeyIndex& index, const char* name, int keyLength, bool duplicates,
                        RecordFile& data, const RecordKey& key) {
  if (!OpenIndexOrTell(index, DatabaseFile(name), keyLength, duplicates))
    RebuildIndex(index, DatabaseFile(name), keyLength, duplicates, data, true, key);
}

void OpenHistory() {
  Database& h = Db();
  OpenOrMakeData(h.HistoryFile, HistoryFileName, MemberRecordLength);
  OpenOrMakeData(h.HistoryExtraFile, HistoryExtraFileName, ExtraRecordLength);
  OpenOrRebuildIndex(h.HistoryIndex, HistoryIndexName, HistoryKeyLength, true, h.HistoryFile,
                     HistoryRecordKey);
  OpenOrRebuildIndex(h.HistoryExtraIndex, HistoryExtraIndexName, ExtraKeyLength, false,
                     h.HistoryExtraFile, ExtraRecordKey);
}

// A key refused is told at the cursor and waited on; the record stays without it.
void TellKeyRefused(std::string_view key, std::string_view why) {
  platform::PutLine("Error adding key " + std::string(key) + std::string(why));
  PressSpaceBar();
}

// Copies one person, with the extra lines stored for it, into the history.
void AddPerson(const WorkingMember& member) {
  Database& h = Db();
  std::string key = HistoryKey(member.Record);
  DataRef ref = 0;
  AddRec(h.HistoryFile, ref, &member.Record);
  AddKey(h.HistoryIndex, ref, key);
  if (!EngineOk()) TellKeyRefused(key, "");
  for (int j = 1; j <= ExtraSlots; ++j) {
    const WorkingExtra& extra = member.Extras[j];
    if (extra.Ref <= 0) continue;
    std::string extraKey = ExtraKey(extra.Record.PersonId, extra.Record.ExtraSlot);
    AddRec(h.HistoryExtraFile, ref, &extra.Record);
    AddKey(h.HistoryExtraIndex, ref, extraKey);
    if (!EngineOk()) TellKeyRefused(extraKey, " May be a duplicate");
  }
}

void OpenFullWindow(std::string_view title) {
  bool failed = false;
  OpenWindow(title, 1, 1, 80, 24, 7, 0, failed);
}

}  // namespace

void MoveMemberToHistory() {
  OpenFullWindow("MOVE 1 Member to History Database (N)ext,(P)revious");
  FindFamily();
  const WorkingFamily& w = Work();
  WriteAt("Which family member do you wish to move (0=exit) :", 10, 20);
  int16_t chosen = 0;
  EditInteger(chosen, 2, 60, 20);
  if (chosen >= 2 && chosen <= w.MemberCount + 1 && w.OutOfStep.empty()) {
    const WorkingMember copy = w.Members[chosen - 1];
    OpenHistory();
    BeginChange();
    AddPerson(copy);
    CommitChange();
    CloseHistoryFiles();
  }
  CloseWindow();
}

void MoveFamilyToHistory() {
  OpenFullWindow("MOVE 1 Family to History Database (N)ext,(P)revious");
  FindFamily();
  WriteAt("Are you sure you wish to move displayed family (Y/N) :", 10, 20);
  bool sure = false;
  AskYesNo(sure, 64, 20);
  if (sure && Work().OutOfStep.empty()) {
    OpenHistory();
    BeginChange();
    for (int k = 1; k <= Work().MemberCount; ++k) AddPerson(Work().Members[k]);
    CommitChange();
    CloseHistoryFiles();
  }
  CloseWindow();
}
