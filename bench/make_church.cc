// Makes a church of a given size for the benchmarks of whole programs: the three
// data files and CHIDENT.DAT in a folder, no index files (the first program that
// starts builds them). Every family has a head, a wife and a child whose parents'
// numbers are not filled in, so that TESSUTIL's number walk changes every family,
// and the head has ten extra lines.
//
//   make_church FOLDER FAMILIES
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/records.h"
#include "common/settings.h"
#include "engine/engine.h"
#include "platform/textfile.h"

namespace {

constexpr int kLinesPerFamily = 10;

std::string Name(int n) {
  static const char* const kNames[] = {"Anderson", "Baker", "Carlson", "Dahl", "Eriksen", "Fisher",
                                       "Gustafson", "Hanson", "Iverson", "Johnson", "Knutson", "Larson"};
  return std::string(kNames[n % 12]) + std::to_string(n / 12);
}

template <typename Record>
void Add(RecordFile& file, const Record& record) {
  DataRef slot = 0;
  AddRec(file, slot, &record);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_church FOLDER FAMILIES\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  const int families = std::atoi(argv[2]);
  InitEngine();
  RecordFile mail, members, extras;
  MakeFile(mail, folder + MailFileName, FamilyRecordLength);
  MakeFile(members, folder + MemberFileName, MemberRecordLength);
  MakeFile(extras, folder + ExtraFileName, ExtraRecordLength);
  if (!EngineOk()) {
    std::fprintf(stderr, "make_church: cannot make the data files in %s\n", argv[1]);
    return 1;
  }
  int person = 0;
  for (int f = 1; f <= families; ++f) {
    FamilyRecord family{};
    family.MailNumber = static_cast<int16_t>(f);
    family.LastName.Set(Name(f));
    family.FirstName.Set("Carl");
    family.Address.Set(std::to_string(f) + " Main Street");
    family.City.Set("Millbrook");
    family.Zip.Set(std::to_string(45000 + f % 1000));
    Add(mail, family);
    const char* const kPeople[][3] = {{"Carl", "H", "M"}, {"Anna", "W", "F"}, {"Nils", "S", "M"}};
    for (int k = 0; k < 3; ++k) {
      MemberRecord m{};
      m.MailNumber = static_cast<int16_t>(f);
      m.MemberSeq = static_cast<int16_t>(k + 1);
      m.PersonId = static_cast<int16_t>(++person);
      m.LastName.Set(Name(f));
      m.FirstName.Set(kPeople[k][0]);
      m.Relationship.Set(kPeople[k][1]);
      m.Sex.Set(kPeople[k][2]);
      Add(members, m);
    }
    for (int x = 1; x <= kLinesPerFamily; ++x) {
      MemberExtraRecord line{};
      line.PersonId = static_cast<int16_t>(person - 2);
      line.ExtraSlot = static_cast<int16_t>(x);
      line.Text.Set("Line " + std::to_string(x) + " of family " + std::to_string(f));
      Add(extras, line);
    }
  }
  CloseFile(mail);
  CloseFile(members);
  CloseFile(extras);
  platform::TextWriter settings;
  settings.Create(folder + SettingsFileName);
  const std::string lines[24] = {std::to_string(families), std::to_string(person), "0", "true", "seq", "", "",
                                 "Largest Church", "1 Main Street", "Millbrook, OH 45123", "Millbrook", "OH",
                                 "45123", "(555) 214-0000"};
  for (const std::string& line : lines) settings.WriteLine(line);
  return settings.Close() == 0 ? 0 : 1;
}
