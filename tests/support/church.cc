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

template <typename Record>
std::vector<Stored<Record>> ReadLive(const std::string& path) {
  InitEngine();
  RecordFile f;
  OpenFile(f, path, sizeof(Record));
  std::vector<Stored<Record>> live;
  if (!EngineOk()) return live;
  for (int32_t slot = 1; slot < SlotCount(f); ++slot) {
    Record r;
    GetRec(f, slot, &r);
    if (r.Status == 0) live.push_back({slot, r});
  }
  CloseFile(f);
  return live;
}

}  // namespace

std::vector<Stored<FamilyRecord>> StoredFamilies(const std::string& folder) {
  return ReadLive<FamilyRecord>(folder + "/" + MailFileName);
}
std::vector<Stored<MemberRecord>> StoredMembers(const std::string& folder) {
  return ReadLive<MemberRecord>(folder + "/" + MemberFileName);
}
std::vector<Stored<MemberExtraRecord>> StoredExtras(const std::string& folder) {
  return ReadLive<MemberExtraRecord>(folder + "/" + ExtraFileName);
}

std::vector<std::string> DatabaseProblems(const std::string& folder) {
  InitEngine();
  std::vector<std::string> problems;
  const auto note = [&](const std::string& file, const std::vector<std::string>& found) {
    for (const std::string& p : found) problems.push_back(file + ": " + p);
  };
  const std::pair<const char*, int> dataFiles[] = {
      {MailFileName, FamilyRecordLength}, {MemberFileName, MemberRecordLength}, {ExtraFileName, ExtraRecordLength}};
  for (auto [name, length] : dataFiles) {
    RecordFile f;
    OpenFile(f, folder + "/" + name, length);
    if (!EngineOk()) continue;
    note(name, CheckDataFile(f));
    CloseFile(f);
  }
  const std::pair<const char*, int> indexes[] = {
      {NameIndexName, NameKeyLength}, {MemberIndexName, MemberKeyLength}, {ExtraIndexName, ExtraKeyLength}};
  for (auto [name, keyLength] : indexes) {
    KeyIndex idx;
    OpenIndex(idx, folder + "/" + name, keyLength, false);
    if (!EngineOk()) continue;
    note(name, CheckIndex(idx));
    CloseIndex(idx);
  }
  return problems;
}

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

ChurchFiles SmallChurch() {
  ChurchFiles church;
  church.families = {MakeFamily(1, "Anderson", "Robert"), MakeFamily(2, "Baker", "Ellen"),
                     MakeFamily(3, "Anderson", "Roberta")};
  church.members = {MakeMember(1, 1, 1, "Anderson", "Robert"), MakeMember(1, 2, 2, "Anderson", "Ruth"),
                    MakeMember(2, 1, 3, "Baker", "Ellen"), MakeMember(3, 1, 4, "Anderson", "Roberta"),
                    MakeMember(3, 3, 5, "Anderson", "Tim")};
  const std::pair<const char*, const char*> relationshipAndSex[] = {
      {"H", "M"}, {"W", "F"}, {"H", "F"}, {"H", "F"}, {"S", "M"}};
  for (std::size_t i = 0; i < church.members.size(); ++i) {
    church.members[i].Relationship.Set(relationshipAndSex[i].first);
    church.members[i].Sex.Set(relationshipAndSex[i].second);
    church.members[i].Adult.Set(i == 4 ? "N" : "Y");
  }
  church.extras = {MakeExtra(1, 1, "Dayton, Ohio"), MakeExtra(1, 4, "St. Paul's"),
                   MakeExtra(3, 1, "Toledo"), MakeExtra(5, 12, "none")};
  return church;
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
