// Index keys built from record fields.
#include "common/records.h"

namespace {

std::string NamePart(std::string_view lastName, std::string_view firstName) {
  // The last name is padded with spaces to 10 and the first name to 3 by PadTo, then uppercased.
  return UpperCase(PadTo(lastName, ' ', 10) + PadTo(firstName, ' ', 3));
}

}  // namespace

std::string FamilyNameKey(const FamilyRecord& family) {
  return NamePart(family.LastName.View(), family.FirstName.View());
}

std::string FamilyKey(const FamilyRecord& family) {
  // The mail number follows the name, so two families of one name get different keys unless they
  // share a mail number.
  return FamilyNameKey(family) + IntToKey(family.MailNumber);
}

std::string MemberKey(int16_t mailNumber, int16_t memberSeq) {
  return IntToKey(mailNumber) + IntToKey(memberSeq);
}

std::string ExtraKey(int16_t personId, int16_t extraSlot) {
  return IntToKey(personId) + IntToKey(extraSlot);
}

std::string HistoryKey(const MemberRecord& member) {
  // The history key is the name alone, so two persons of one name share a key.
  return NamePart(member.LastName.View(), member.FirstName.View());
}

bool IsDeletionMark(std::string_view nameOrText) {
  // A text shorter than 8 characters is compared whole, so it can only match when it is empty.
  return nameOrText.empty() || nameOrText.substr(0, 8) == "*DELETE*";
}

void AppendAddressee(std::string& out, const FamilyRecord& f) {
  // Fields are joined by single spaces, kept even when a field is empty.
  out += f.Title.View();
  out += ' ';
  out += f.FirstName.View();
  out += ' ';
  out += f.LastName.View();
}
