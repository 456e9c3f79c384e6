// Fixture churches written through the engine itself.
#include "tests/support/church.h"

#include "engine/engine.h"

namespace testing_support {
namespace {

template <typename Record>
void WriteDataFile(const std::string& path, const std::vector<Record>& records) {
  RecordFile f;
  MakeFile(f, path, sizeof(Record));
  for (const Record& r : records) {
    int32_t slot = 0;
    AddRec(f, slot, &r);
  }
  CloseFile(f);
}

}  // namespace

FamilyRecord MakeFamily(int16_t mailNumber, std::string_view lastName, std::string_view firstName) {
  FamilyRecord f{};
  f.MailNumber = mailNumber;
  f.Category.Set("AM");
  f.LastName.Set(lastName);
  f.FirstName.Set(firstName);
  f.City.Set("Millbrook");
  f.State.Set("OH");
  f.Zip.Set("45123");
  f.Mailout.Set("Y");
  f.Publish.Set("Y");
  return f;
}

MemberRecord MakeMember(int16_t mailNumber, int16_t memberSeq, int16_t personId,
                        std::string_view lastName, std::string_view firstName) {
  MemberRecord m{};
  m.MailNumber = mailNumber;
  m.MemberSeq = memberSeq;
  m.PersonId = personId;
  m.MemberStatus.Set("AM");
  m.LastName.Set(lastName);
  m.FirstName.Set(firstName);
  return m;
}

MemberExtraRecord MakeExtra(int16_t personId, int16_t extraSlot, std::string_view text) {
  MemberExtraRecord x{};
  x.PersonId = personId;
  x.ExtraSlot = extraSlot;
  x.Text.Set(text);
  return x;
}

void WriteDatabase(const std::string& folder, const ChurchFiles& church) {
  InitEngine();
  WriteDataFile(folder + "/" + MailFileName, church.families);
  WriteDataFile(folder + "/" + MemberFileName, church.members);
  WriteDataFile(folder + "/" + ExtraFileName, church.extras);
}

std::string SettingsText(int lastMail, int lastPerson, int lastEnvelope, std::string_view databasePath) {
  const std::string lines[24] = {
      std::to_string(lastMail), std::to_string(lastPerson), std::to_string(lastEnvelope),
      "true", "seq", "", std::string(databasePath), "Grace Fellowship Church",
      "412 Orchard Street", "Millbrook, OH 45123", "Millbrook", "OH", "45123",
      "(555) 214-0000"};
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::vector<std::string> IndexKeys(const std::string& path, int keyLength, bool duplicates) {
  InitEngine();
  KeyIndex idx;
  OpenIndex(idx, path, keyLength, duplicates);
  std::vector<std::string> keys;
  if (!EngineOk()) return keys;
  DataRef ref = 0;
  std::string key;
  for (NextKey(idx, ref, key); EngineOk(); NextKey(idx, ref, key)) keys.push_back(key);
  CloseIndex(idx);
  return keys;
}

}  // namespace testing_support
