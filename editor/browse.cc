// The family browser: finding a family by the start of its name, stepping to the
// next or previous one, loading it with its members and their extra lines, and
// (in edit mode) saving it when the user leaves it.
#include "common/database.h"
#include "console/editors.h"
#include "console/kit.h"
#include "editor/working_family.h"
#include "platform/screen.h"

namespace {

// Sets how many characters of the search entry at column 50 on row 21 can be typed.
constexpr int kSearchWidth = 13;

// Loads the extra lines of member k; lines whose slot lies outside 1..14 stay in
// the database. False when one was left there.
bool LoadExtraLines(WorkingMember& member) {
  // take runs once per stored line. A bad slot only marks the member as partly loaded and the read
  // goes on, but a failed read sets OutOfStep, which makes LoadFamily stop at this member.
  Database& db = Db();
  bool allLoaded = true;
  const auto take = [&](const MemberExtraRecord& record, DataRef ref, const std::string& key) {
    const int16_t slot = record.ExtraSlot;
    if (slot < 1 || slot > ExtraSlots) {
      allLoaded = false;
      return;
    }
    WorkingExtra& extra = member.Extras[slot];
    extra.Record = record;
    extra.Key = key;
    extra.Ref = ref;
    // Lines just loaded start out unchanged.
    extra.Changed = false;
  };
  if (!ReadExtraLines(db.ExtraIndex, db.ExtraFile, member.Record.PersonId, take))
    Work().OutOfStep = ExtraIndexName;
  return allLoaded;
}

}  // namespace

// The read starts where SearchKey puts the bare person key and stops once the engine fails or a
// key no longer starts with that person. It returns false at the first record that cannot be read
// or whose own fields do not rebuild the key it was found under. Lines taken before that point
// stay taken.
bool ReadExtraLines(KeyIndex& index, RecordFile& file, int16_t personId, const TakeLine& take) {
  const std::string person = IntToKey(personId);
  std::string key = person;
  DataRef ref = 0;
  MemberExtraRecord record;
  for (SearchKey(index, ref, key); EngineOk() && key.starts_with(person); NextKey(index, ref, key)) {
    if (!ReadThroughIndex(file, ref, &record) ||
        !RecordAgrees(record.Status, ExtraKey(record.PersonId, record.ExtraSlot), key))
      return false;
    take(record, ref, key);
  }
  return true;
}

// An index that is out of step outranks a partial load, so only one message is shown.
void TellIfNotLoadedWhole() {
  const WorkingFamily& w = Work();
  if (!w.OutOfStep.empty()) {
    ErrorMessage(w.OutOfStep + " is out of step; nothing is saved. Run tesscheck --repair");
  } else if (w.PartlyLoaded) {
    ErrorMessage("Not all of this family could be loaded; the rest is kept as it is");
  }
}

// With an empty foundKey the family is read straight from R and is not checked. With a key, a
// record that does not match it sets OutOfStep, and no members are loaded.
void LoadFamily(DataRef R, LoadFrom from, std::string_view foundKey, ExtraLines lines) {
  WorkingFamily& w = Work();
  Database& db = Db();
  ClearFamily();
  w.FamilyRef = R;
  w.FamilyChanged = false;
  w.MemberCount = 0;
  w.HighWater = 0;
  if (foundKey.empty()) {
    GetRec(db.MailFile, R, &w.Family);
  } else {
    w.FamilyKey = std::string(foundKey);
    if (!ReadThroughIndex(db.MailFile, R, &w.Family) ||
        !RecordAgrees(w.Family.Status, FamilyKey(w.Family), w.FamilyKey)) {
      w.OutOfStep = NameIndexName;
      return;
    }
  }

  const std::string family = IntToKey(w.Family.MailNumber);
  std::string key = family;
  // With MemberSeqOne the search starts at member number 1 instead of the bare family key. Either
  // way the loop ends at the first key outside the family.
  if (from == LoadFrom::MemberSeqOne) key += IntToKey(1);
  DataRef ref = 0;
  MemberRecord record;
  for (SearchKey(db.MemberIndex, ref, key); EngineOk() && key.starts_with(family);
       NextKey(db.MemberIndex, ref, key)) {
    if (!ReadThroughIndex(db.MemberFile, ref, &record) ||
        !RecordAgrees(record.Status, MemberKey(record.MailNumber, record.MemberSeq), key)) {
      w.OutOfStep = MemberIndexName;
      return;
    }
    // The limit is checked only after the record is verified, so k runs from 1 to MaxMembers.
    // Members beyond that stay in the database and the family is marked as partly loaded.
    if (w.MemberCount == MaxMembers) {
      w.PartlyLoaded = true;
      break;
    }
    const int k = ++w.MemberCount;
    // HighWater ends as the highest member number found, and new members are numbered above it.
    if (record.MemberSeq > w.HighWater) w.HighWater = record.MemberSeq;
    WorkingMember& member = w.Members[k];
    member.Record = record;
    member.Key = key;
    member.Changed = false;
    member.Ref = ref;
    if (lines == ExtraLines::Load && !LoadExtraLines(member)) w.PartlyLoaded = true;
    // An index that went out of step while extra lines were read ends the load.
    if (!w.OutOfStep.empty()) return;
  }
}

void BrowseIndex(KeyIndex& index, std::string_view prompt, ShowFound show) {
  // The first pass searches for "A" and shows the first entry from there. Typing END, in any case,
  // ends the loop.
  for (std::string search = "A"; search != "END";) {
    DataRef ref = 0;
    // A lone N or P steps through the index instead of searching, so those single letters can
    // never be searched for.
    if (search == "N") {
      NextKey(index, ref, search);
    } else if (search == "P") {
      PrevKey(index, ref, search);
    } else {
      SearchKey(index, ref, search);
    }
    // When nothing is found, the screen is left as it was and the prompt comes back.
    if (EngineOk()) show(ref, search);
    WriteAt(prompt, 1, 21);
    search.clear();
    // The entry starts empty because search was just cleared.
    EditText(search, kSearchWidth, 50, 21);
    search = UpperCase(search);
  }
}

namespace {

// The family found, loaded whole under the key it was found by.
void LoadFamilyFound(DataRef ref, const std::string& key) {
  // Passing the found key makes LoadFamily check the family record against it.
  LoadFamily(ref, LoadFrom::AnyMemberSeq, key);
  TellIfNotLoadedWhole();
}

// Opened through its cards and saved when left.
void EditFamilyFound(DataRef ref, const std::string& key) {
  LoadFamilyFound(ref, key);
  CardLoop(CardMode::Edit);
  // The family is saved however the cards were left.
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
  // The mode picks what happens to each family found: it is edited and saved, or only displayed.
  BrowseIndex(Db().NameIndex, FamilyPrompt, edit ? EditFamilyFound : DisplayFamilyFound);
  CloseWindow();
}
