// Menu choice 1: moving one member to another family (or to a new number in its
// own). The person number stays, so the member's extra lines follow it untouched.
#include <algorithm>

#include "common/database.h"
#include "console/editors.h"
#include "console/kit.h"
#include "editor/working_family.h"
#include "utility/utility.h"

namespace {

// The number typed in the 2-column field at column 60 of row 20, after `prompt`.
int16_t AskNumber(std::string_view prompt) {
  WriteAt(prompt, 10, 20);
  int16_t n = 0;
  EditInteger(n, 2, 60, 20);
  return n;
}

// One more than the highest member number of the loaded family, at least 2.
int16_t NextMemberSeq(const WorkingFamily& w) {
  int16_t highest = 1;
  for (int k = 1; k <= w.MemberCount; ++k)
    highest = std::max(highest, w.Members[k].Record.MemberSeq);
  return static_cast<int16_t>(highest + 1);
}

void MoveChosenMember() {
  FindFamily();
  WorkingFamily& w = Work();
  const int16_t chosen = AskNumber("Which family member do you wish to move (0=exit) :");
  if (chosen < 2 || chosen > w.MemberCount + 1 || !w.OutOfStep.empty()) return;
  const WorkingMember moving = w.Members[chosen - 1];

  FindFamily();
  if (AskNumber("An number greater than 0 will add member (0=exit) :") <= 0) return;
  if (w.MemberCount >= MaxMembers || w.PartlyLoaded) {
    ErrorMessage("That family is full: no member can be added to it");
    return;
  }
  const int k = ++w.MemberCount;
  WorkingMember& moved = w.Members[k];
  moved.Record = moving.Record;
  moved.Record.MailNumber = w.Family.MailNumber;
  moved.Record.MemberSeq = NextMemberSeq(w);
  moved.Key = moving.Key;
  moved.Ref = moving.Ref;
  moved.Changed = true;
  SaveFamily(SaveRules::MembersOnly);
}

}  // namespace

void MoveMember() {
  bool failed = false;
  OpenWindow("MOVE 1 Member Database (N)ext,(P)revious", 1, 1, 80, 24, 7, 0, failed);
  MoveChosenMember();
  CloseWindow();
}
