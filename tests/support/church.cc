// Fixture churches written through the engine itself, and the checks of the files
// a run leaves: the engine's integrity walks, and indexes against their data files.
#include "tests/support/church.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include "common/database.h"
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

struct DataFileKind {
  const char* name;
  int recordLength;
};
struct IndexKind {
  const char* name;
  int keyLength;
  bool duplicates;
};

const DataFileKind kMail{MailFileName, FamilyRecordLength}, kMembers{MemberFileName, MemberRecordLength},
    kExtras{ExtraFileName, ExtraRecordLength}, kHistory{HistoryFileName, MemberRecordLength},
    kHistoryExtras{HistoryExtraFileName, ExtraRecordLength};
const DataFileKind kDataFiles[] = {kMail, kMembers, kExtras, kHistory, kHistoryExtras};

const IndexKind kNameIndex{NameIndexName, NameKeyLength, false},
    kMemberIndex{MemberIndexName, MemberKeyLength, false}, kExtraIndex{ExtraIndexName, ExtraKeyLength, false},
    kHistoryIndex{HistoryIndexName, HistoryKeyLength, true},
    kHistoryExtraIndex{HistoryExtraIndexName, ExtraKeyLength, false};
// ENVNUMB.IDX is made by TESSUTIL for use outside the suite: envelope and position
// over MAIL.TBF's slots.
const IndexKind kIndexes[] = {kNameIndex,    kMemberIndex,       kExtraIndex,
                              kHistoryIndex, kHistoryExtraIndex, {"ENVNUMB.IDX", 6, false}};

template <typename Record>
Record As(const std::string& bytes) {
  Record r;
  std::memcpy(&r, bytes.data(), sizeof r);
  return r;
}

// An index with its data file and the key each record is stored under.
struct IndexedFile {
  IndexKind index;
  DataFileKind data;
  std::function<std::string(const std::string& record)> key;
};
const IndexedFile kIndexedFiles[] = {
    {kNameIndex, kMail, [](const std::string& r) { return FamilyKey(As<FamilyRecord>(r)); }},
    {kMemberIndex, kMembers,
     [](const std::string& r) {
       const auto m = As<MemberRecord>(r);
       return MemberKey(m.MailNumber, m.MemberSeq);
     }},
    {kExtraIndex, kExtras, [](const std::string& r) { return ExtraRecordKey(r.data()); }},
    {kHistoryIndex, kHistory, [](const std::string& r) { return HistoryKey(As<MemberRecord>(r)); }},
    {kHistoryExtraIndex, kHistoryExtras, [](const std::string& r) { return ExtraRecordKey(r.data()); }},
};

int PageSize(int keyLength) { return 5 + PageItems * (keyLength + 9); }

// Why the engine could not open the file as slots of `length` bytes, or nothing
// when it can: a file too short for its first slot, or made with another length,
// stops the engine with a fatal error, which would end the test itself.
std::string CannotOpen(const std::string& path, int length) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size < static_cast<std::uintmax_t>(length))
    return "too short for its header (" + std::to_string(error ? 0 : size) + " bytes)";
  std::ifstream in(path, std::ios::binary);
  char header[FileHeaderSize];
  in.read(header, sizeof header);
  uint16_t stored = 0;
  std::memcpy(&stored, header + 12, sizeof stored);
  if (!in || stored != length)
    return "made with slots of " + std::to_string(stored) + " bytes, not " + std::to_string(length);
  return "";
}

// What the engine's checks find wrong with a file that is there.
std::vector<std::string> DataFileProblems(const std::string& path, const DataFileKind& kind) {
  if (const std::string why = CannotOpen(path, kind.recordLength); !why.empty()) return {why};
  RecordFile f;
  OpenFile(f, path, kind.recordLength);
  if (!EngineOk()) return {"cannot be opened"};
  std::vector<std::string> problems = CheckDataFile(f);
  CloseFile(f);
  return problems;
}
std::vector<std::string> IndexProblems(const std::string& path, const IndexKind& kind) {
  if (const std::string why = CannotOpen(path, PageSize(kind.keyLength)); !why.empty()) return {why};
  KeyIndex idx;
  OpenIndex(idx, path, kind.keyLength, kind.duplicates);
  if (!EngineOk()) return {"cannot be opened"};
  std::vector<std::string> problems = CheckIndex(idx);
  CloseIndex(idx);
  return problems;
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
  for (const DataFileKind& kind : kDataFiles) {
    const std::string path = folder + "/" + kind.name;
    if (std::filesystem::exists(path)) note(kind.name, DataFileProblems(path, kind));
  }
  for (const IndexKind& kind : kIndexes) {
    const std::string path = folder + "/" + kind.name;
    if (std::filesystem::exists(path)) note(kind.name, IndexProblems(path, kind));
  }
  return problems;
}

std::map<int32_t, std::string> LiveSlots(const std::string& path, int recordLength) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  std::map<int32_t, std::string> live;
  const auto length = static_cast<std::size_t>(recordLength);
  for (std::size_t slot = 1; (slot + 1) * length <= bytes.size(); ++slot) {
    std::string record = bytes.substr(slot * length, length);
    if (record.compare(0, 4, std::string(4, '\0')) == 0) live.emplace(static_cast<int32_t>(slot), record);
  }
  return live;
}

std::string ShowKey(std::string_view key) {
  std::string shown = "\"";
  for (const char c : key) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '\\' && c != '"') {
      shown += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", byte);
      shown += hex;
    }
  }
  return shown + "\"";
}

std::vector<std::string> IndexDataMismatches(const std::string& folder) {
  InitEngine();
  std::vector<std::string> problems;
  for (const IndexedFile& pair : kIndexedFiles) {
    const std::string dataPath = folder + "/" + pair.data.name;
    const std::string indexPath = folder + "/" + pair.index.name;
    const bool dataThere = std::filesystem::exists(dataPath);
    const bool indexThere = std::filesystem::exists(indexPath);
    if (!dataThere && !indexThere) continue;
    const std::string name = pair.index.name;
    const std::map<int32_t, std::string> live =
        dataThere ? LiveSlots(dataPath, pair.data.recordLength) : std::map<int32_t, std::string>{};
    const auto keyOf = [&](const std::string& record) {
      return pair.key(record).substr(0, pair.index.keyLength);
    };
    if (!indexThere) {
      if (!live.empty())
        problems.push_back(name + ": missing, while " + pair.data.name + " holds " +
                           std::to_string(live.size()) + " records");
      continue;
    }
    if (const std::vector<std::string> damage = IndexProblems(indexPath, pair.index); !damage.empty()) {
      problems.push_back(name + ": not compared, damaged: " + damage.front());
      continue;
    }
    const auto entries = IndexKeysWithSlots(indexPath, pair.index.keyLength, pair.index.duplicates);
    const auto recordLength = static_cast<std::uintmax_t>(pair.data.recordLength);
    const auto slots = static_cast<int32_t>(dataThere ? std::filesystem::file_size(dataPath) / recordLength : 0);
    std::set<std::pair<std::string, int32_t>> reached;
    std::map<std::string, int32_t> firstRefOfKey;
    for (const auto& [key, ref] : entries) {
      reached.emplace(key, ref);
      firstRefOfKey.emplace(key, ref);
      const std::string at = name + ": key " + ShowKey(key) + " leads to slot " + std::to_string(ref);
      if (ref < 1 || ref >= slots) {
        problems.push_back(at + ", which " + pair.data.name + " does not have");
      } else if (!live.count(ref)) {
        problems.push_back(at + ", which is free");
      } else if (const std::string held = keyOf(live.at(ref)); held != key) {
        problems.push_back(at + ", a record of key " + ShowKey(held));
      }
    }
    for (const auto& [slot, record] : live) {
      const std::string key = keyOf(record);
      if (reached.count({key, slot})) continue;
      const auto holder = firstRefOfKey.find(key);
      if (!pair.index.duplicates && holder != firstRefOfKey.end() && live.count(holder->second) &&
          keyOf(live.at(holder->second)) == key) {
        problems.push_back(name + ": a second record of key " + ShowKey(key) +
                           " is left out; the key leads to the first");
      } else {
        problems.push_back(name + ": slot " + std::to_string(slot) + " (key " + ShowKey(key) +
                           ") of " + pair.data.name + " is not reached through it");
      }
    }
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
  std::vector<std::string> keys;
  for (const auto& entry : IndexKeysWithSlots(path, keyLength, duplicates)) keys.push_back(entry.first);
  return keys;
}

std::vector<std::pair<std::string, int32_t>> IndexKeysWithSlots(const std::string& path,
                                                                int keyLength, bool duplicates) {
  InitEngine();
  KeyIndex idx;
  OpenIndex(idx, path, keyLength, duplicates);
  std::vector<std::pair<std::string, int32_t>> entries;
  if (!EngineOk()) return entries;
  DataRef ref = 0;
  std::string key;
  for (NextKey(idx, ref, key); EngineOk(); NextKey(idx, ref, key)) entries.emplace_back(key, ref);
  CloseIndex(idx);
  return entries;
}

}  // namespace testing_support
