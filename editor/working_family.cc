// The working family: emptying it, its cards, the card loop, adding a family, and
// writing it back. Saving rewrites every changed element whole (old key and record
// out, record and key under its current fields in), and leaves out an element whose
// name or text is empty or begins with *DELETE*: that is how things are deleted.
#include "editor/working_family.h"

#include "common/database.h"
#include "console/editors.h"
#include "console/kit.h"
#include "platform/keyboard.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"

namespace {

constexpr int kCardWidth = 40;
constexpr uint8_t kTopLeft = 201, kTopRight = 187, kBottomLeft = 200, kBottomRight = 188;
constexpr uint8_t kHorizontal = 205, kVertical = 186;

// The keep tests: the editor's (not empty, not *DELETE*) and the utility's (not
// *DELETE*; an empty name is stored like any other).
using Keep = bool (*)(std::string_view);
bool Kept(std::string_view nameOrText) { return !IsDeletionMark(nameOrText); }
bool NotMarkedDeleted(std::string_view nameOrText) { return nameOrText.substr(0, 8) != "*DELETE*"; }

// Whether the index holds exactly this key.
bool IndexHolds(KeyIndex& index, const std::string& key) {
  std::string found = key;
  DataRef ref = 0;
  SearchKey(index, ref, found);
  return EngineOk() && found == key;
}

// Removes the stored element: its key, then, only if the key was there, its record.
void RemoveStored(RecordFile& file, KeyIndex& index, std::string key, DataRef ref) {
  DeleteKey(index, ref, key);
  if (EngineOk()) DeleteRec(file, ref);
}

DataRef AddStored(RecordFile& file, KeyIndex& index, const void* record, std::string key) {
  DataRef ref = 0;
  AddRec(file, ref, record);
  AddKey(index, ref, key);
  return ref;
}

void StoreFamily(WorkingFamily& w) {
  Database& db = Db();
  if (w.FamilyRef > 0) RemoveStored(db.MailFile, db.NameIndex, w.FamilyKey, w.FamilyRef);
  if (Kept(w.Family.LastName.View())) {
    w.FamilyKey = FamilyKey(w.Family);
    w.FamilyRef = AddStored(db.MailFile, db.NameIndex, &w.Family, w.FamilyKey);
  }
  w.FamilyChanged = false;
}

// A member whose number is already taken in its family (a second head, say) would
// be stored where no index reaches it; it takes the lowest free number above the
// family's highest instead, and the user is told.
void GiveFreeNumberIfTaken(WorkingFamily& w, MemberRecord& m) {
  if (!IndexHolds(Db().MemberIndex, MemberKey(m.MailNumber, m.MemberSeq))) return;
  const int16_t taken = m.MemberSeq;
  int16_t seq = w.HighWater;
  do {
    ++seq;
  } while (IndexHolds(Db().MemberIndex, MemberKey(m.MailNumber, seq)));
  m.MemberSeq = seq;
  w.HighWater = seq;
  ErrorMessage(TrimToWidth(m.FirstName.Str() + " " + m.LastName.Str(), 30) + ": Person No " +
               std::to_string(taken) + " was taken; saved as " + std::to_string(seq));
}

void StoreMember(WorkingFamily& w, int k, Keep keep) {
  Database& db = Db();
  WorkingMember& member = w.Members[k];
  if (member.Ref > 0) RemoveStored(db.MemberFile, db.MemberIndex, member.Key, member.Ref);
  if (keep(member.Record.LastName.View())) {
    GiveFreeNumberIfTaken(w, member.Record);
    member.Key = MemberKey(member.Record.MailNumber, member.Record.MemberSeq);
    member.Ref = AddStored(db.MemberFile, db.MemberIndex, &member.Record, member.Key);
  }
  member.Changed = false;
}

void StoreExtra(WorkingExtra& extra, Keep keep) {
  Database& db = Db();
  if (extra.Ref > 0) RemoveStored(db.ExtraFile, db.ExtraIndex, extra.Key, extra.Ref);
  if (keep(extra.Record.Text.View())) {
    const std::string key = ExtraKey(extra.Record.PersonId, extra.Record.ExtraSlot);
    if (IndexHolds(db.ExtraIndex, key)) {
      // Two persons share a person number: the line cannot be stored where it is found.
      platform::MarkRunFailed();
      ErrorMessage("Line " + std::to_string(extra.Record.ExtraSlot) + " of person " +
                   std::to_string(extra.Record.PersonId) +
                   " is stored for another person already; not saved");
      extra.Ref = -1;
    } else {
      extra.Key = key;
      extra.Ref = AddStored(db.ExtraFile, db.ExtraIndex, &extra.Record, extra.Key);
    }
  }
  extra.Changed = false;
}

// A family that could not be loaded whole keeps its record: deleting it would leave
// its other members behind without a family.
bool RefuseDeletingPartOfAFamily(WorkingFamily& w) {
  if (!w.PartlyLoaded || Kept(w.Family.LastName.View())) return false;
  platform::MarkRunFailed();
  ErrorMessage("This family has more members than shown; it cannot be deleted");
  w.FamilyChanged = false;
  return true;
}

// Whether anything was typed into the family that a save would write.
bool AnythingChanged(const WorkingFamily& w) {
  if (w.FamilyChanged) return true;
  for (int k = 1; k <= w.MemberCount; ++k) {
    const WorkingMember& member = w.Members[k];
    if (member.Changed) return true;
    for (int j = 1; j <= ExtraSlots; ++j)
      if (member.Extras[j].Changed) return true;
  }
  return false;
}

// ---- Asking before a deletion ------------------------------------------------------

// What a save would take out of the database: the family with its stored members,
// or stored members of a family that stays.
struct Deletions {
  bool family = false;
  int members = 0;
  DataRef memberRef = 0;  // the member's slot when there is one
};

Deletions DeletionsOfSave(const WorkingFamily& w, bool familyTakesMembers) {
  Deletions d;
  d.family = w.FamilyRef > 0 && w.FamilyChanged && familyTakesMembers && !Kept(w.Family.LastName.View());
  for (int k = 1; k <= w.MemberCount; ++k) {
    const WorkingMember& m = w.Members[k];
    if (m.Ref <= 0 || !(d.family || (m.Changed && !Kept(m.Record.LastName.View())))) continue;
    ++d.members;
    d.memberRef = m.Ref;
  }
  return d;
}

// "SMITH John" as stored: the working copy's name may be the emptied one.
std::string StoredFamilyName(const WorkingFamily& w) {
  FamilyRecord stored;
  GetRec(Db().MailFile, w.FamilyRef, &stored);
  return UpperCase(stored.LastName.View()) + " " + stored.FirstName.Str();
}

std::string StoredMemberName(DataRef ref) {
  MemberRecord stored;
  GetRec(Db().MemberFile, ref, &stored);
  return stored.FirstName.Str() + " " + UpperCase(stored.LastName.View());
}

// "Delete family SMITH John, 4 members and their history lines?": the name in the
// middle is what gets cut when the question is too long for its line.
struct Question {
  std::string before, name, after;
};

Question DeletionQuestion(const WorkingFamily& w, const Deletions& d) {
  const std::string members = d.members == 1 ? "1 member and the" : std::to_string(d.members) + " members and their";
  if (d.family)
    return {"Delete family ", StoredFamilyName(w), d.members == 0 ? "?" : ", " + members + " history lines?"};
  if (d.members == 1) return {"Delete member ", StoredMemberName(d.memberRef), " and the history lines?"};
  return {"Delete " + std::to_string(d.members) + " members of ", StoredFamilyName(w), " and their history lines?"};
}

// Asks before a save deletes anything stored; false when the user says no.
bool ConfirmDeletions(const WorkingFamily& w, bool familyTakesMembers) {
  const Deletions d = DeletionsOfSave(w, familyTakesMembers);
  if (!d.family && d.members == 0) return true;
  constexpr std::size_t kInsideWidth = 76;
  constexpr std::string_view kAnswer = " (Y/N) ";
  const Question q = DeletionQuestion(w, d);
  const std::size_t room = kInsideWidth - kAnswer.size() - 3 - q.before.size() - q.after.size();
  const std::string question = q.before + q.name.substr(0, room) + q.after + std::string(kAnswer);
  const int16_t remembered = Kit().FieldNo;
  Beep();
  bool failed = false;
  OpenWindow("DELETE", 2, 21, 79, 23, 7, 0, failed);
  bool sure = false;
  if (!failed) {
    const int x = static_cast<int>(kInsideWidth - question.size() - 3) / 2;
    WriteAt(question, x, 1);
    AskYesNo(sure, x + static_cast<int>(question.size()), 1);
    CloseWindow();
  }
  Kit().FieldNo = remembered;
  return sure;
}

std::string CardTitle(int k, CardTitles titles) {
  const MemberRecord& m = Work().Members[k].Record;
  std::string title = NumberText(k + 1, 2) + " " + m.FirstName.Str();
  if (titles == CardTitles::FirstNames) return title;
  title.append(" ").append(m.LastName.View());
  if (m.EnvelopeNumber > 0) title.append("<").append(std::to_string(m.EnvelopeNumber)).append(">");
  return title;
}

// The number typed at "Number to display (0=Exit) :".
int16_t AskNumberToDisplay() {
  ShowFamily();
  WriteAt("Number to display (0=Exit) :", 10, 21);
  int16_t n = 0;
  EditInteger(n, 2, 38, 21);
  return n;
}

void OpenMemberScreens(int k) {
  ShowMemberFields(k);
  EditMemberFields(k);
  DrawExtraLabels(k);
  ShowExtraLines(k);
  EditExtraLines(k);
}

void EditCard(int n) {
  WorkingFamily& w = Work();
  if (n == 1) {
    DrawFamilyLabels();
    ShowFamilyFields();
    EditFamilyFields();
  } else if (n >= 2 && n <= OpenableMembers + 1) {
    int k = n - 1;
    DrawMemberLabels();
    if (k > w.MemberCount) {
      k = w.MemberCount + 1;
      NewMember(k);
    }
    OpenMemberScreens(k);
  }
}

void DisplayCard(int n) {
  const WorkingFamily& w = Work();
  if (n == 1) {
    DrawFamilyLabels();
    ShowFamilyFields();
    ReturnToContinue();
  } else if (n >= 2 && n <= OpenableMembers + 1 && n <= w.MemberCount + 1) {
    const int k = n - 1;
    DrawMemberLabels();
    ShowMemberFields(k);
    ReturnToContinue();
    DrawExtraLabels(k);
    ShowExtraLines(k);
    ReturnToContinue();
  }
}

}  // namespace

WorkingFamily& Work() {
  static WorkingFamily family;
  return family;
}

bool MemberInUse(int k) {
  const WorkingMember& m = Work().Members[k];
  return m.Ref > 0 || m.Changed;
}

void ReturnToContinue() {
  WriteAt("Return to continue :", 20, 21);
  platform::ReadWholeKey();
}

void WritePlainAt(std::string_view text, int X, int Y) {
  platform::GotoXY(X, Y);
  platform::PutText(text);
}

void ClearFamily() {
  WorkingFamily& w = Work();
  w.FamilyRef = -1;
  w.FamilyChanged = false;
  for (int k = 1; k <= MaxMembers; ++k) {
    WorkingMember& m = w.Members[k];
    m.Record.MemberSeq = 0;
    m.Ref = -1;
    m.Changed = false;
    for (int j = 1; j <= ExtraSlots; ++j) {
      m.Extras[j].Ref = -1;
      m.Extras[j].Record.Text.Set("");
      m.Extras[j].Changed = false;
    }
  }
  w.HighWater = 0;
  w.PartlyLoaded = false;
  w.OutOfStep.clear();
}

void DrawCard(int X, int Y, int Width, std::string_view Title) {
  Title = Title.substr(0, static_cast<std::size_t>(Width - 4));
  std::string top(1, static_cast<char>(kTopLeft));
  top.append(" ").append(Title).append(" ");
  top += std::string(static_cast<std::size_t>(Width - 1) - top.size(), static_cast<char>(kHorizontal));
  top += static_cast<char>(kTopRight);
  WritePlainAt(top, X, Y);
  const std::string side = static_cast<char>(kVertical) + std::string(Width - 2, ' ') + static_cast<char>(kVertical);
  WritePlainAt(side, X, Y + 1);
  WritePlainAt(side, X, Y + 2);
  WritePlainAt(static_cast<char>(kBottomLeft) + std::string(Width - 2, static_cast<char>(kHorizontal)) +
                   static_cast<char>(kBottomRight),
               X, Y + 3);
}

void ShowFamily(CardTitles titles) {
  const WorkingFamily& w = Work();
  platform::ClearWindow();
  DrawCard(1, 1, kCardWidth, "1 FAMILY-> " + w.Family.FirstName.Str() + " " + w.Family.LastName.Str());
  for (int k = 1; k <= w.MemberCount; ++k)
    if (MemberInUse(k)) DrawCard(k + 3, k + 3, kCardWidth, CardTitle(k, titles));
}

void CardLoop(CardMode mode) {
  for (int16_t n = 0;;) {
    if (mode == CardMode::Edit) {
      EditCard(n);
    } else {
      DisplayCard(n);
    }
    n = AskNumberToDisplay();
    if (n == 0) return;
  }
}

void AddFamily() {
  bool failed = false;
  OpenWindow("ADD FAMILY to Database", 1, 1, 80, 24, 7, 0, failed);
  ClearFamily();
  NewFamily();
  DrawFamilyLabels();
  ShowFamilyFields();
  EditFamilyFields();
  Work().MemberCount = 0;
  NewMember(1);
  DrawMemberLabels();
  OpenMemberScreens(1);
  CloseWindow();
  OpenWindow("EDIT Database (N)ext,(P)revious", 1, 1, 80, 24, 7, 0, failed);
  CardLoop(CardMode::Edit);
  SaveFamily();
  CloseWindow();
}

void SaveFamily(SaveRules rules) {
  WorkingFamily& w = Work();
  if (!w.OutOfStep.empty()) {
    // Its stored keys and slots cannot be trusted: what was typed is lost.
    if (AnythingChanged(w)) platform::MarkRunFailed();
    return;
  }
  const bool editor = rules == SaveRules::Editor;
  const Keep keep = editor ? Kept : NotMarkedDeleted;
  const bool keepMembers = !editor || RefuseDeletingPartOfAFamily(w);
  // Said no: the stored family stays exactly as it was.
  if (editor && !ConfirmDeletions(w, !keepMembers)) return;
  BeginChange();
  if (editor && w.FamilyChanged) StoreFamily(w);
  for (int k = 1; k <= w.MemberCount; ++k) {
    WorkingMember& member = w.Members[k];
    if (!keepMembers && !Kept(w.Family.LastName.View())) {
      member.Record.LastName.Set("");  // a deleted family takes all its members along
      member.Changed = true;
    }
    if (member.Changed && member.Ref != 0) StoreMember(w, k, keep);
    const bool memberKept = !editor || Kept(member.Record.LastName.View());
    for (int j = 1; j <= ExtraSlots; ++j) {
      WorkingExtra& extra = member.Extras[j];
      if (!memberKept) {
        extra.Record.Text.Set("");  // a member left out takes every line along, stored or new
        extra.Changed = true;
      }
      if (extra.Changed && extra.Ref != 0) StoreExtra(extra, keep);
    }
  }
  CommitChange();
}
