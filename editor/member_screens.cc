// Screens 2 and 3 of the editor: a member of the working family with its 28-field
// form, and its fourteen extra lines. Besides the plain fields the member form
// hands out envelope numbers, derives the relationship, the member's number within
// the family and the parents' numbers, and lets a missing person number be typed.
#include <algorithm>
#include <string>
#include <string_view>

#include "common/records.h"
#include "common/settings.h"
#include "console/editors.h"
#include "console/kit.h"
#include "editor/screens_internal.h"
#include "editor/working_family.h"
#include "platform/screen.h"

namespace {

constexpr int kMemberFieldCount = 28;
constexpr int kEnvelopeField = 5;
constexpr int kRelationshipField = 12;
constexpr int kPersonNumberField = 26;

constexpr int kExtraWidth = 58;  // the record holds 60; the form lets 58 be typed
constexpr int kExtraColumn = 19;

MemberRecord& Member(int k) { return Work().Members[k].Record; }

// The fields edited by a plain editor, and the relationship, which is shown like
// one; the envelope and person numbers have entries of their own.
void MemberFields(MemberRecord& m, const FieldPass& pass) {
  constexpr bool kCapitals = true;
  pass.Text(1, m.Title, 10, 7, 9);
  pass.Text(2, m.FirstName, 20, 24, 9);
  pass.Text(3, m.LastName, 25, 50, 9);
  pass.Text(4, m.MiddleName, 20, 9, 10);
  pass.Text(6, m.WorkPhone, 20, 15, 11);
  pass.Text(7, m.Occupation, 30, 15, 12);
  pass.Text(8, m.EmployedAt, 30, 15, 13);
  pass.Text(9, m.MemberStatus, 2, 15, 14, kCapitals);
  pass.Text(10, m.Sex, 1, 44, 14, kCapitals);
  pass.Text(11, m.Adult, 1, 14, 15, kCapitals);
  pass.Text(kRelationshipField, m.Relationship, 1, 43, 15, kCapitals);
  m.BirthDate = pass.Date(13, m.BirthDate, 14, 16);
  m.MarriedDate = pass.Date(14, m.MarriedDate, 36, 16);
  m.MemberSince = pass.Date(15, m.MemberSince, 62, 16);
  m.ConfirmedDate = pass.Date(16, m.ConfirmedDate, 14, 17);
  m.BaptizedDate = pass.Date(17, m.BaptizedDate, 36, 17);
  m.DeathDate = pass.Date(18, m.DeathDate, 62, 17);
  m.BurialDate = pass.Date(19, m.BurialDate, 14, 18);
  m.ChangeDate = pass.Date(20, m.ChangeDate, 36, 18);
  pass.Text(21, m.SpecialNeeds1, 2, 18, 19, kCapitals);
  pass.Text(22, m.SpecialNeeds2, 2, 25, 19, kCapitals);
  pass.Text(23, m.SpecialNeeds3, 2, 32, 19, kCapitals);
  pass.Text(24, m.SpecialNeeds4, 2, 39, 19, kCapitals);
  pass.Text(25, m.SpecialNeeds5, 2, 46, 19, kCapitals);
  m.FatherId = pass.Integer(27, m.FatherId, 5, 36, 20);
  m.MotherId = pass.Integer(28, m.MotherId, 5, 61, 20);
}

// A field the form does not stop at; moving up onto it lands on the field below
// again.
void PassOver() { ++Kit().FieldNo; }

// "seq": the user asks for a new number (A), removes it (D or N) or keeps it. The
// proposed answer removes a number only when there is none, so that passing the
// form with Enter never loses one.
void AskForEnvelopeNumber(MemberRecord& m) {
  std::string answer = m.EnvelopeNumber == 0 ? "N" : "";
  EditText(answer, 1, 69, 11);
  switch (answer.empty() ? ' ' : UpperCase(answer)[0]) {
    case 'A': m.EnvelopeNumber = NextEnvelopeNumber(); break;
    case 'D':
    case 'N': m.EnvelopeNumber = 0; break;
    default: break;
  }
  WriteIntAt(m.EnvelopeNumber, 5, 58, 10);
}

void EnvelopeEntry(MemberRecord& m) {
  const ChurchSettings& settings = Settings();
  if (settings.AssignEnvelopes && settings.AssignHow == "man") {
    int16_t number = m.EnvelopeNumber;
    EditInteger(number, 4, 58, 10);
    m.EnvelopeNumber = number;
  } else if (settings.AssignEnvelopes && settings.AssignHow == "seq") {
    AskForEnvelopeNumber(m);
  } else {
    PassOver();
  }
}

std::string ProposedRelationship(const MemberRecord& m) {
  const std::string_view sex = m.Sex.View(), adult = m.Adult.View();
  std::string_view proposal;
  if (m.MemberSeq == 1) proposal = "H";
  if (m.MemberSeq == 2 && sex == "F" && adult == "Y") proposal = "W";
  if (m.MemberSeq > 2 && sex == "F") proposal = "D";
  if (m.MemberSeq > 2 && sex == "M") proposal = "S";
  return std::string(proposal);
}

// A head is number 1 and a wife number 2; anyone else standing on those numbers
// moves above the family's highest, leaving 2 free for a wife.
void Renumber(MemberRecord& m) {
  WorkingFamily& w = Work();
  const std::string_view relationship = m.Relationship.View();
  if (relationship == "H") {
    m.MemberSeq = 1;
  } else if (relationship == "W") {
    m.MemberSeq = 2;
  } else if (m.MemberSeq <= 2) {
    w.HighWater = static_cast<int16_t>(w.HighWater == 1 ? 3 : w.HighWater + 1);
    m.MemberSeq = w.HighWater;
  }
  // The mark stays the highest number in the family, so a new member never
  // receives the number a head or wife just took.
  w.HighWater = std::max(w.HighWater, m.MemberSeq);
}

void RelationshipEntry(MemberRecord& m) {
  const std::string_view relationship = m.Relationship.View();
  if (relationship.empty() || relationship == " ") m.Relationship.Set(ProposedRelationship(m));
  MemberFields(m, FieldPass::Edit(kRelationshipField));
  Renumber(m);
  if (m.MemberSeq > 2) FillMissingParents(m);
}

// A person number once given cannot be changed here; only a missing one is typed.
void PersonNumberEntry(MemberRecord& m) {
  if (m.PersonId != 0) {
    WriteIntAt(m.PersonId, 5, 14, 20);
    PassOver();
    return;
  }
  int16_t number = m.PersonId;
  EditInteger(number, 5, 14, 20);
  m.PersonId = number;
}

void EditMemberField(MemberRecord& m) {
  switch (Kit().FieldNo) {
    case kEnvelopeField: EnvelopeEntry(m); break;
    case kRelationshipField: RelationshipEntry(m); break;
    case kPersonNumberField: PersonNumberEntry(m); break;
    default: MemberFields(m, FieldPass::Edit(Kit().FieldNo)); break;
  }
}

void ShowFamilyPart(const MemberRecord& m, FamilyPart part) {
  WriteIntAt(m.MailNumber, 5, 40, 3);
  WriteIntAt(m.MemberSeq, 2, 60, 3);
  if (part == FamilyPart::LeftOut) return;
  const FamilyRecord& f = Work().Family;
  WriteAt(f.Title.View(), 16, 3);
  WriteAt(f.FirstName.View(), 16, 4);
  WriteAt(f.LastName.View(), 49, 4);
  WriteAt(f.Address.View(), 16, 5);
  WriteAt(f.City.View(), 16, 6);
  WriteAt(f.State.View(), 47, 6);
  WriteAt(f.Zip.View(), 58, 6);
}

// Screen 3's labels by ExtraSlot, and the member's date shown beside some of them.
struct ExtraLabel {
  const char* text;
  PackedDate (*date)(const MemberRecord&);  // null where no date is shown
};
const ExtraLabel kExtraLabels[ExtraSlots + 1] = {
    {"", nullptr},
    {"BORN  :", [](const MemberRecord& m) { return m.BirthDate; }},
    {"FATHER:", nullptr},
    {"MOTHER:", nullptr},
    {"BAPTIZ:", [](const MemberRecord& m) { return m.BaptizedDate; }},
    {"CONFRM:", [](const MemberRecord& m) { return m.ConfirmedDate; }},
    {"MARRED:", [](const MemberRecord& m) { return m.MarriedDate; }},
    {"MARRTO:", nullptr},
    {"RECVD :", nullptr},
    {"XFER  :", [](const MemberRecord& m) { return m.MemberSince; }},
    {"DEATH :", [](const MemberRecord& m) { return m.DeathDate; }},
    {"BURIAL:", [](const MemberRecord& m) { return m.BurialDate; }},
    {"CHILD1:", nullptr},
    {"CHILD2:", nullptr},
    {"CHILD3:", nullptr},
};

int ExtraRow(int slot) { return slot + 4; }

// A stored line that passes through the form is rewritten at the save, edited or
// not; a new line counts only once it holds text.
void MarkExtraLine(const MemberRecord& m, WorkingExtra& e, int slot) {
  if (e.Ref > 0) {
    e.Changed = true;
    return;
  }
  e.Changed = !e.Record.Text.Empty();
  if (!e.Changed) return;
  e.Record.Status = 0;
  e.Record.PersonId = m.PersonId;
  e.Record.ExtraSlot = static_cast<int16_t>(slot);
}

}  // namespace

bool FillMissingParents(MemberRecord& child) {
  const int16_t father = child.FatherId, mother = child.MotherId;
  if (MemberInUse(1)) {
    const MemberRecord& head = Member(1);
    if (head.Relationship.View() == "H") {
      if (head.Sex.View() == "M" && child.FatherId == 0) child.FatherId = head.PersonId;
      if (head.Sex.View() == "F" && child.MotherId == 0) child.MotherId = head.PersonId;
    }
  }
  if (MemberInUse(2)) {
    const MemberRecord& wife = Member(2);
    if (wife.Relationship.View() == "W" && child.MotherId == 0) child.MotherId = wife.PersonId;
  }
  return child.FatherId != father || child.MotherId != mother;
}

void NewMember(int k) {
  WorkingFamily& w = Work();
  MemberRecord& m = Member(k);
  m = MemberRecord{};  // texts empty, dates and numbers 0
  m.Status = 0;
  m.MailNumber = w.Family.MailNumber;
  w.HighWater = static_cast<int16_t>(w.HighWater + 1);
  m.MemberSeq = w.HighWater;
  m.MemberStatus.Set("AM");
  m.LastName.Set(w.Family.LastName.View());
  m.Relationship.Set(m.MemberSeq == 1 ? "H" : m.MemberSeq == 2 ? "W" : "");
  m.WorkPhone.Set(w.Family.HomePhone.View());
  m.PersonId = NextPersonNumber();
  w.Members[k].Changed = true;
  w.MemberCount = static_cast<int16_t>(k);
}

void DrawMemberLabels(FamilyPart part) {
  platform::ClearWindow();
  if (part == FamilyPart::Shown) {
    WritePlainAt("      Scr 2.0             MEMBER (PERSONS) DATA           1 of 2", 1, 1);
    WritePlainAt("        Title :               Mail_no :         Person No :", 1, 3);
    WritePlainAt("   First Name :                      Last Name :", 1, 4);
    WritePlainAt("      Address :", 1, 5);
    WritePlainAt("         City :                        State :      Zip :", 1, 6);
    WriteAt("-------------------- ^^ FAMILY ^^ -------------------", 10, 7);
  }
  WritePlainAt("Title:           First:                     Last:", 1, 9);
  WritePlainAt("Middle :                                    Envelope No.:", 1, 10);
  WritePlainAt("  Work Phone :                         (A)dd, (D)el, (N)one Env. # :", 1, 11);
  WritePlainAt("  Occupation :", 1, 12);
  WritePlainAt(" Employed At :", 1, 13);
  WritePlainAt(" Mem. Status :          Male/Female (M/F) :", 1, 14);
  WritePlainAt("Adult (Y/N) :        Family relationship :    (H)ead, (W)ife.", 1, 15);
  WritePlainAt("Birthdate   :            Married  :            Member Since :", 1, 16);
  WritePlainAt("Confirmed   :            Baptized :            Death        :", 1, 17);
  WritePlainAt("Burial      :            Change   :", 1, 18);
  WritePlainAt("Special Needs 1 :    2 :    3 :    4 :    5 :", 1, 19);
  WritePlainAt("Person ID # :         Father ID # :            Mother ID # :", 1, 20);
}

void ShowMemberFields(int k, FamilyPart part) {
  if (!MemberInUse(k)) return;
  MemberRecord& m = Member(k);
  KitState& kit = Kit();
  ShowFamilyPart(m, part);
  kit.ReverseFields = true;
  MemberFields(m, FieldPass::Show());
  // The envelope number stands out as a field only where envelopes are given.
  kit.ReverseFields = Settings().AssignEnvelopes;
  WriteIntAt(m.EnvelopeNumber, 5, 57, 10);
  kit.ReverseFields = false;
  WriteIntAt(m.PersonId, 5, 14, 20);
}

void EditMemberFields(int k) {
  MemberRecord& m = Member(k);
  RunForm(kMemberFieldCount, [&m] { EditMemberField(m); });
  // However the form was left, even with Esc, the member is written back.
  Work().Members[k].Changed = true;
  StepScreen();
}

void DrawExtraLabels(int k) {
  const MemberRecord& m = Member(k);
  platform::ClearWindow();
  WritePlainAt("Scr 3.0             MEMBER (PERSONS) EXTRA DATA           2 of 2", 1, 1);
  WriteAt("DATA for :", 10, 3);
  WritePlainAt(m.FirstName.Str() + " " + m.LastName.Str(), 20, 3);
  for (int slot = 1; slot <= ExtraSlots; ++slot) {
    const ExtraLabel& label = kExtraLabels[slot];
    WritePlainAt(label.text, 1, ExtraRow(slot));
    if (label.date != nullptr) WriteDateAt(label.date(m), 8, ExtraRow(slot));
  }
}

void ShowExtraLines(int k) {
  Kit().ReverseFields = true;
  for (int slot = 1; slot <= ExtraSlots; ++slot) {
    const WorkingExtra& e = Work().Members[k].Extras[slot];
    if (e.Ref > 0 || e.Changed) WriteAt(e.Record.Text.View(), kExtraColumn, ExtraRow(slot));
  }
  Kit().ReverseFields = false;
}

void EditExtraLines(int k) {
  WorkingMember& member = Work().Members[k];
  RunForm(ExtraSlots, [&member] {
    const int slot = Kit().FieldNo;
    WorkingExtra& e = member.Extras[slot];
    std::string text = e.Record.Text.Str();
    EditText(text, kExtraWidth, kExtraColumn, ExtraRow(slot));
    e.Record.Text.Set(text);
    MarkExtraLine(member.Record, e, slot);
  });
  StepScreen();
}
