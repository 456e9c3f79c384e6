// Screen 1 of the editor: the family as one mailing address, its labels, its
// values and the 20-field form, and the values a newly added family starts with.
#include "common/records.h"
#include "common/settings.h"
#include "console/editors.h"
#include "console/kit.h"
#include "editor/screens_internal.h"
#include "editor/working_family.h"
#include "platform/screen.h"

namespace {

// Every field but the mail number, which is shown and never edited.
void FamilyFields(FamilyRecord& f, const FieldPass& pass) {
  // Each call takes the number that the form's FieldNo selects, then the field, its width, column
  // and row, with capitals where kCapitals is given. Columns line up with the labels from
  // DrawFamilyLabels, for example Mailout at 27 on row 3.
  constexpr bool kCapitals = true;
  pass.Text(1, f.Mailout, 1, 27, 3, kCapitals);
  pass.Text(2, f.Category, 2, 43, 3, kCapitals);
  pass.Text(3, f.MaritalCode, 1, 62, 3, kCapitals);
  pass.Text(4, f.Title, 10, 13, 5);
  pass.Text(5, f.FirstName, 20, 13, 6);
  pass.Text(6, f.LastName, 25, 46, 6);
  pass.Text(7, f.Address, 30, 13, 7);
  pass.Text(8, f.City, 20, 13, 8);
  pass.Text(9, f.State, 2, 41, 8, kCapitals);
  pass.Text(10, f.Zip, 10, 50, 8);
  pass.Text(11, f.Special1, 2, 13, 10, kCapitals);
  pass.Text(12, f.Special2, 2, 32, 10, kCapitals);
  pass.Text(13, f.Special3, 2, 50, 10, kCapitals);
  // Date returns the value rather than changing it in place, so it has to be assigned back.
  f.DateRegistered = pass.Date(14, f.DateRegistered, 13, 12);
  pass.Text(15, f.AndFamily, 1, 50, 12, kCapitals);
  pass.Text(16, f.HomePhone, 14, 13, 14);
  pass.Text(17, f.Publish, 1, 50, 14, kCapitals);
  pass.Text(18, f.VisitArea, 4, 13, 16);
  pass.Text(19, f.WhoVisits, 3, 50, 16);
  pass.Text(20, f.Note, 30, 13, 17);
}
// This must match the highest field number above; RunForm is given it as the count.
constexpr int kFamilyFieldCount = 20;

// The mail number is written at column 8, row 3, five wide, beside its label. It is not a form
// field, so it cannot be edited.
void WriteMailNumber() { WriteIntAt(Work().Family.MailNumber, 5, 8, 3); }

}  // namespace

void NewFamily() {
  const ChurchSettings& settings = Settings();
  FamilyRecord& f = Work().Family;
  // The record is cleared first, so any field not set below starts empty or zero.
  f = FamilyRecord{};
  f.Status = 0;
  f.MailNumber = NextMailNumber();
  f.Category.Set("AM");
  f.City.Set(settings.DefaultCity);
  f.State.Set(settings.DefaultState);
  f.Zip.Set(settings.DefaultZip);
  f.DateRegistered = Kit().Today;
  f.AndFamily.Set("N");
  f.Mailout.Set("Y");
  f.HomePhone.Set(settings.DefaultTelephone);
  f.Publish.Set("Y");
  // A new family counts as changed, so it is written even if no field is edited.
  Work().FamilyChanged = true;
}

void DrawFamilyLabels() {
  platform::ClearWindow();
  WritePlainAt("             Scr 1.0             FAMILY (MAIL) DATA", 1, 1);
  WritePlainAt("Mail #:          Mailout :      Category :       Marital Cd :", 1, 3);
  WritePlainAt("     Title :", 1, 5);
  WritePlainAt("First Name :                      Last Name :", 1, 6);
  WritePlainAt("   Address :", 1, 7);
  WritePlainAt("      City :                     State :    Zip :", 1, 8);
  WritePlainAt("Special 1  :        Special 2 :       Special 3 :", 1, 10);
  WritePlainAt("Date Reg.  :                   And Family (Y/N) :", 1, 12);
  WritePlainAt("Home Ph.   :                      Publish (Y/N) :", 1, 14);
  WritePlainAt("Visit Area :                         Who Visits :", 1, 16);
  WritePlainAt("     Note  :", 1, 17);
}

void ShowFamilyFields() {
  WriteMailNumber();
  // Reverse video is on only while the fields are drawn, so any later writes come out plain.
  Kit().ReverseFields = true;
  FamilyFields(Work().Family, FieldPass::Show());
  Kit().ReverseFields = false;
}

void EditFamilyFields() {
  WriteMailNumber();
  RunForm(kFamilyFieldCount,
          [] { FamilyFields(Work().Family, FieldPass::Edit(Kit().FieldNo)); });
  // However the form was left, even with Esc, the family is written back.
  Work().FamilyChanged = true;
  // StepScreen comes after the family has been marked as changed.
  StepScreen();
}
