// Fixture churches written through the engine itself, and the checks of the files
// a run leaves: the engine's integrity walks, and indexes against their data files.
#include "tests/support/church.h"

#include <cstring>
#include <filesystem>

#include "common/database.h"
#include "common/integrity.h"
#include "engine/engine.h"

namespace testing_support {
namespace {

// Records go in one AddRec call each, in vector order, so a record's place in the vector decides
// its slot; slot is set to 0 before each call and not read back.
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
  // When the open leaves the engine not OK, an empty list comes back, so a file that cannot be
  // opened reads the same as one with no live records.
  if (!EngineOk()) return live;
  // Slot 0 is never read: the walk runs from slot 1 up to SlotCount(f) - 1.
  for (int32_t slot = 1; slot < SlotCount(f); ++slot) {
    Record r;
    GetRec(f, slot, &r);
    // Only a record whose Status is 0 counts as live, and each one kept carries the slot it was
    // read from.
    if (r.Status == 0) live.push_back({slot, r});
  }
  CloseFile(f);
  return live;
}

}  // namespace

// The three readers differ only in the record type, which sets the record length given to
// OpenFile, and in the file name joined to the folder.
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
  // Every problem line starts with the file's name; a file whose Unreadable part is not empty adds
  // one more line holding its Counts, so it shows up even when Problems is empty.
  const auto note = [&](const char* file, const integrity::FileCheck& check) {
    for (const std::string& p : check.Problems) problems.push_back(std::string(file) + ": " + p);
    if (!check.Unreadable.empty()) problems.push_back(std::string(file) + ": " + check.Counts);
  };
  // Lines come in a fixed order: data files, then the index of each indexed pair, then the
  // envelope index, which is not one of those pairs.
  for (const integrity::DataFileKind& kind : integrity::DataFiles())
    note(kind.Name, integrity::CheckDataFileAt(folder + "/" + kind.Name, kind));
  for (const integrity::IndexedFile& pair : integrity::IndexedFiles())
    note(pair.Index.Name, integrity::CheckIndexAt(folder + "/" + pair.Index.Name, pair.Index));
  const integrity::IndexKind& envelope = integrity::EnvelopeIndex();
  note(envelope.Name, integrity::CheckIndexAt(folder + "/" + envelope.Name, envelope));
  return problems;
}

std::map<int32_t, std::string> LiveSlots(const std::string& path, int recordLength) {
  return integrity::ScanSlots(path, recordLength).Live;
}

std::vector<std::string> IndexDataMismatches(const std::string& folder) {
  InitEngine();
  std::vector<std::string> lines;
  // The folder goes in with a trailing slash, and findings keep the order of IndexedFiles, each
  // turned into one line by integrity::Line.
  for (const integrity::IndexedFile& pair : integrity::IndexedFiles())
    for (const integrity::Finding& finding : integrity::CompareIndexWithData(folder + "/", pair))
      lines.push_back(integrity::Line(finding));
  return lines;
}

FamilyRecord MakeFamily(int16_t mailNumber, std::string_view lastName, std::string_view firstName) {
  // Value-initialised first, so every field not set below is zero; only the mail number and the
  // two names differ between families.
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
  // Paired with members by index, so this array must keep as many entries as there are members, in
  // the same order; the fifth pair, S M, is Tim's, and index 4 below is the only member marked not
  // adult.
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
  // InitEngine runs before any file is made, and each file is written with the record type of its
  // vector.
  InitEngine();
  WriteDataFile(folder + "/" + MailFileName, church.families);
  WriteDataFile(folder + "/" + MemberFileName, church.members);
  WriteDataFile(folder + "/" + ExtraFileName, church.extras);
}

std::string SettingsText(int lastMail, int lastPerson, int lastEnvelope, std::string_view databasePath) {
  // Fourteen values are given and the other ten lines are empty strings, so the text always has 24
  // lines; SettingsText(3, 5, 0) starts "3\r\n5\r\n0\r\ntrue\r\n".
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
  std::vector<std::string> keys;
  for (const auto& entry : IndexKeysWithSlots(path, keyLength, duplicates)) keys.push_back(entry.first);
  return keys;
}

std::vector<std::pair<std::string, int32_t>> IndexKeysWithSlots(const std::string& path,
                                                                int keyLength, bool duplicates) {
  InitEngine();
  KeyIndex idx;
  OpenIndex(idx, path, keyLength, duplicates);
  // An index the engine cannot open yields no entries; ReleaseIndex runs only after the entries
  // are copied out.
  if (!EngineOk()) return {};
  std::vector<std::pair<std::string, int32_t>> entries = integrity::IndexEntries(idx);
  ReleaseIndex(idx);
  return entries;
}

}  // namespace testing_support
