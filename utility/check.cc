// Choices 5, 6 and 7: the walks over every family of the database that fill in
// parents' and persons' numbers, compare the highest numbers in use with the
// settings' counters, and build the envelope number index ENVNUMB.IDX for use
// outside the suite.
#include <algorithm>
#include <functional>
#include <string>

#include "common/database.h"
#include "common/settings.h"
#include "console/kit.h"
#include "editor/working_family.h"
#include "platform/screen.h"
#include "utility/utility.h"

namespace {

constexpr const char* kEnvelopeIndexName = "ENVNUMB.IDX";
constexpr int kEnvelopeKeyLength = 6;
// The walk that fills in numbers commits its changes this many families at a
// time: a kill loses at most that much of the walk, and the memory a change holds
// stays small on the largest database.
constexpr int kFamiliesPerChange = 500;

// Each choice works in a window of its own that shows the walk's progress.
void OpenWalkWindow(std::string_view title, int bottomRow) {
  bool failed = false;
  OpenWindow(title, 10, 10, 60, bottomRow, 7, 0, failed);
  WriteAt("Processing Mail record number :", 2, 2);
}

// Every live family in record-number order (not name order), loaded from
// MemberSeq 1 into the working family before `work` sees its record number.
void WalkFamilies(const std::function<void(DataRef)>& work) {
  Database& db = Db();
  for (DataRef n = 1; n < SlotCount(db.MailFile); ++n) {
    FamilyRecord family;
    GetRec(db.MailFile, n, &family);
    if (family.Status != 0) continue;
    // A record number can pass what a 16-bit number holds; the field is the same.
    WriteLongAt(n, 5, 32, 2);
    ClearFamily();
    LoadFamily(n, LoadFrom::MemberSeqOne);
    TellIfNotLoadedWhole();
    work(n);
  }
}

bool Is(const PText<1>& letter, std::string_view expected) { return letter.View() == expected; }

// Children (S or D from position 2 on) take their missing parents' numbers. Runs
// before new person numbers are handed out, so a head without one gives 0.
void FillParentIds(WorkingFamily& w) {
  if (w.MemberCount < 2) return;
  for (int k = 2; k <= w.MemberCount; ++k) {
    WorkingMember& child = w.Members[k];
    if (!Is(child.Record.Relationship, "S") && !Is(child.Record.Relationship, "D")) continue;
    if (FillMissingParents(child.Record)) child.Changed = true;
  }
}

// Only 0 means "no number"; other values, -1 included, are left alone.
void GivePersonNumbers(WorkingFamily& w) {
  for (int k = 1; k <= w.MemberCount; ++k) {
    WorkingMember& member = w.Members[k];
    if (member.Record.PersonId != 0) continue;
    member.Record.PersonId = NextPersonNumber();
    member.Changed = true;
  }
}

std::string Verdict(int16_t found, int16_t counter) {
  return found == counter ? " Matches OK" : " Number Error!";
}

}  // namespace

void CheckParentIds() {
  OpenWalkWindow("Finding Parent/Children ID numbers", 18);
  int families = 0;
  BeginChange();
  WalkFamilies([&](DataRef) {
    WorkingFamily& w = Work();
    FillParentIds(w);
    GivePersonNumbers(w);
    SaveFamily(SaveRules::MembersOnly);
    if (++families % kFamiliesPerChange == 0) {
      CommitChange();
      BeginChange();
    }
  });
  CommitChange();
  CloseWindow();
}

void CheckHighestNumbers() {
  OpenWalkWindow("Finding Highest numbers used", 20);
  int16_t mail = 0, person = 0, envelope = 0;
  WalkFamilies([&](DataRef) {
    const WorkingFamily& w = Work();
    mail = std::max(mail, w.Family.MailNumber);
    for (int k = 1; k <= w.MemberCount; ++k) {
      person = std::max(person, w.Members[k].Record.PersonId);
      envelope = std::max(envelope, w.Members[k].Record.EnvelopeNumber);
    }
  });
  const ChurchSettings& s = Settings();
  platform::NewLine();
  platform::PutLine("Maximum Mail Number found = " + NumberText(mail, 5) +
                    Verdict(mail, s.LastMailNumber));
  platform::PutLine("Maximum Person ID found   = " + NumberText(person, 5) +
                    Verdict(person, s.LastPersonNumber));
  platform::PutLine("Maximum Envelope Number   = " + NumberText(envelope, 5) +
                    Verdict(envelope, s.LastEnvelopeNumber));
  PressSpaceBar();
  CloseWindow();
}

// Keyed by envelope number, then position in the family; the data reference is the
// family's record number. A key already present (the same envelope number at the
// same position in an earlier family) is skipped.
void CreateEnvelopeIndex() {
  OpenWalkWindow("Creating Envelope number index", 20);
  KeyIndex index;
  const std::string name = DatabaseFile(kEnvelopeIndexName);
  MakeIndex(index, name + ".NEW", kEnvelopeKeyLength, false);
  BuildInMemory(index.File);
  WalkFamilies([&](DataRef n) {
    const WorkingFamily& w = Work();
    for (int16_t k = 1; k <= w.MemberCount; ++k) {
      const int16_t envelope = w.Members[k].Record.EnvelopeNumber;
      if (envelope <= 0) continue;
      std::string key = IntToKey(envelope) + IntToKey(k);
      AddKey(index, n, key);
    }
  });
  CloseIndexAs(index, name);
  CloseWindow();
}
