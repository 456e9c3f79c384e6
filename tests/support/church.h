// Small fixture churches for whole-program tests: records made in a line, the
// three data files written through the engine, and a settings file; and what a
// test reads back: live records, index keys, and the checks of a folder's files.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/integrity.h"
#include "common/records.h"

namespace testing_support {

FamilyRecord MakeFamily(int16_t mailNumber, std::string_view lastName, std::string_view firstName);
MemberRecord MakeMember(int16_t mailNumber, int16_t memberSeq, int16_t personId,
                        std::string_view lastName, std::string_view firstName);
MemberExtraRecord MakeExtra(int16_t personId, int16_t extraSlot, std::string_view text);

struct ChurchFiles {
  std::vector<FamilyRecord> families;
  std::vector<MemberRecord> members;
  std::vector<MemberExtraRecord> extras;
};

// Three families (two of one name part: Anderson Robert, mail 1, and Anderson
// Roberta, mail 3; Baker Ellen, mail 2), five members (persons 1 to 5: Robert H M
// and Ruth W F in family 1, Ellen in 2, Roberta and Tim in 3, Tim with MemberSeq 3)
// and four extra lines (persons 1, 1, 3, 5).
ChurchFiles SmallChurch();

// MAIL.TBF, MEMBERS.TBF and MEMBEXT.TBF in `folder`, records in order from slot 1;
// no index files.
void WriteDatabase(const std::string& folder, const ChurchFiles& church);

// The lines of a settings file (CR LF ends), counters as given, DatabasePath and
// ReportPath empty.
std::string SettingsText(int lastMail, int lastPerson, int lastEnvelope,
                         std::string_view databasePath = "");

// The live records of a data file with their slots, read through the engine.
template <typename Record>
struct Stored {
  int32_t slot;
  Record record;
};
std::vector<Stored<FamilyRecord>> StoredFamilies(const std::string& folder);
std::vector<Stored<MemberRecord>> StoredMembers(const std::string& folder);
std::vector<Stored<MemberExtraRecord>> StoredExtras(const std::string& folder);

// What the integrity walk of each file (common/integrity.h) finds wrong with the
// main database's six files, and with the history files and ENVNUMB.IDX where
// they are; empty when nothing. A missing file is passed over; one that the engine
// could not even open (too short for its header, made with another record length)
// or that cannot be read is a problem.
std::vector<std::string> DatabaseProblems(const std::string& folder);

// The keys of an index file in order, read through the engine.
std::vector<std::string> IndexKeys(const std::string& path, int keyLength, bool duplicates);
// The same with the data reference each key carries.
std::vector<std::pair<std::string, int32_t>> IndexKeysWithSlots(const std::string& path,
                                                                int keyLength, bool duplicates);

// Whether each index and its data file agree, for the three main pairs and the two
// history pairs (integrity::CompareIndexWithData): one line per disagreement,
// naming the index, the key and the slot; empty when they agree. A record left out
// of an index without duplicates because another record of the same key is in it
// is told in a line of its own that names neither slot, so that the lines of two
// folders that hold the same records compare equal; a missing index beside a data
// file that holds records is told too.
std::vector<std::string> IndexDataMismatches(const std::string& folder);

// The live records of a data file by slot, as raw bytes read past the engine, so
// that a damaged file is read as far as it goes; none when the file is missing.
std::map<int32_t, std::string> LiveSlots(const std::string& path, int recordLength);

}  // namespace testing_support
