// The family browser: finding a family by the start of its name, stepping to the
// next or previous one, loading it with its members and their extra lines, and
// (in edit mode) saving it when the user leaves it.
#include "common/database.h"
#include "console/editors.h"
#include "console/kit.h"
#include "editor/working_family.h"
#include "platform/screen.h"

namespace {

constexpr int kSearchWidth = 13;

// Loads the extra lines of member k; lines whose slot lies outside 1..14 stay in
// the database. False when one was left there.
bool LoadExtraLines(WorkingMember& member) {
  Database& db = Db();
  const int16_t personId = member.Record.PersonId;
  std::string key = IntToKey(personId);
  DataRef ref = 0;
  SearchKey(db.ExtraIndex, ref, key);
  if (!EngineOk() || KeyToInt(std::string_view(key).substr(0, 2)) != personId) return true;
  bool allLoaded = true;
  MemberExtraRecord record;
  GetRec(db.ExtraFile, ref, &record);
  while (EngineOk() && record.PersonId == personId) {
    const int16_t slot = record.ExtraSlot;
    if (slot >= 1 && slot <= ExtraSlots) {
      WorkingExtra& extra = member.Extras[slot];
      extra.Record = record;
      extra.Key = key;
      extra.Ref = ref;
      extra.Changed = false;
    } else {
      allLoaded = false;
    }
    NextKey(db.ExtraIndex, ref, key);
    if (EngineOk()) GetRec(db.ExtraFile, ref, &record);
  }
  return allLoaded;
}

}  // namespace

void TellIfPartlyLoaded() {
  if (Work().PartlyLoaded) ErrorMessage("Not all of this family could be loaded; the rest is kept as it is");
}

void LoadFamily(DataRef R, LoadFrom from) {
  WorkingFamily& w = Work();
  Database& db = Db();
  ClearFamily();
  GetRec(db.MailFile, R, &w.Family);
  w.FamilyRef = R;
  w.FamilyChanged = false;
  w.MemberCount = 0;
  w.HighWater = 0;

  std::string key = IntToKey(w.Family.MailNumber);
  if (from == LoadFrom::MemberSeqOne) key += IntToKey(1);
  DataRef ref = 0;
  SearchKey(db.MemberIndex, ref, key);
  MemberRecord record;
  if (EngineOk()) GetRec(db.MemberFile, ref, &record);
  while (EngineOk() && record.MailNumber == w.Family.MailNumber) {
    if (w.MemberCount == MaxMembers) {
      w.PartlyLoaded = true;
      break;
    }
    const int k = ++w.MemberCount;
    if (record.MemberSeq > w.HighWater) w.HighWater = record.MemberSeq;
    WorkingMember& member = w.Members[k];
    member.Record = record;
    member.Key = key;
    member.Changed = false;
    member.Ref = ref;
    if (!LoadExtraLines(member)) w.PartlyLoaded = true;
    NextKey(db.MemberIndex, ref, key);
    if (EngineOk()) GetRec(db.MemberFile, ref, &record);
  }
}

void BrowseIndex(KeyIndex& index, std::string_view prompt, ShowFound show) {
  for (std::string search = "A"; search != "END";) {
    DataRef ref = 0;
    if (search == "N") {
      NextKey(index, ref, search);
    } else if (search == "P") {
      PrevKey(index, ref, search);
    } else {
      SearchKey(index, ref, search);
    }
    if (EngineOk()) show(ref, search);
    WriteAt(prompt, 1, 21);
    search.clear();
    EditText(search, kSearchWidth, 50, 21);
    search = UpperCase(search);
  }
}

namespace {

// The family found, loaded whole under the key it was found by.
void LoadFamilyFound(DataRef ref, const std::string& key) {
  LoadFamily(ref);
  Work().FamilyKey = key;
  TellIfPartlyLoaded();
}

// Opened through its cards and saved when left.
void EditFamilyFound(DataRef ref, const std::string& key) {
  LoadFamilyFound(ref, key);
  CardLoop(CardMode::Edit);
  SaveFamily();
}

void DisplayFamilyFound(DataRef ref, const std::string& key) {
  LoadFamilyFound(ref, key);
  CardLoop(CardMode::Display);
}

}  // namespace

void BrowseFamilies(BrowseMode mode) {
  bool failed = false;
  const bool edit = mode == BrowseMode::Edit;
  OpenWindow(edit ? "EDIT Database (N)ext,(P)revious" : "SEARCH Database (N)ext,(P)revious",
             1, 1, 80, 24, 7, 0, failed);
  BrowseIndex(Db().NameIndex, FamilyPrompt, edit ? EditFamilyFound : DisplayFamilyFound);
  CloseWindow();
}
