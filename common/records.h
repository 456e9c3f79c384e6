// The three record layouts, byte for byte as they lie in the data files, and the
// keys of the main and history indexes built from them. Every record begins with
// a 4-byte Status that is 0 in a live record; texts are length-prefixed with a
// fixed capacity; numbers are little-endian.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

#include "console/kit.h"

#pragma pack(push, 1)

// A text of capacity N: one length byte, then N character bytes of which only
// the first `Len` mean anything.
template <int N>
struct PText {
  uint8_t Len;
  char Chars[N];

  static constexpr int Capacity = N;
  std::string_view View() const { return std::string_view(Chars, std::min<int>(Len, N)); }
  std::string Str() const { return std::string(View()); }
  // Stores the text cut to the capacity; the bytes after it are left as they are.
  void Set(std::string_view text) {
    const std::size_t length = std::min<std::size_t>(text.size(), N);
    std::memcpy(Chars, text.data(), length);
    Len = static_cast<uint8_t>(length);
  }
  bool Empty() const { return Len == 0; }
};

struct FamilyRecord {
  int32_t Status;
  int16_t MailNumber;
  PText<2> Category;
  PText<25> LastName;
  PText<20> FirstName;
  PText<10> Title;
  PText<30> Address;
  PText<20> City;
  PText<2> State;
  PText<10> Zip;
  PText<2> Special1;
  PText<2> Special2;
  PText<2> Special3;
  PackedDate DateRegistered;
  PText<1> AndFamily;
  PText<1> Mailout;
  PText<14> HomePhone;
  PText<1> Publish;
  PText<4> VisitArea;
  PText<1> MaritalCode;
  PText<30> Note;
  PText<3> WhoVisits;
};

struct MemberRecord {
  int32_t Status;
  int16_t MailNumber;
  int16_t MemberSeq;
  PText<2> MemberStatus;
  PText<25> LastName;
  PText<20> FirstName;
  PText<20> MiddleName;
  PText<10> Title;
  PText<1> Relationship;
  PText<1> Sex;
  PText<20> WorkPhone;
  PText<1> Adult;
  PText<30> Occupation;
  PText<30> EmployedAt;
  PText<2> SpecialNeeds1;
  PText<2> SpecialNeeds2;
  PText<2> SpecialNeeds3;
  PText<2> SpecialNeeds4;
  PText<2> SpecialNeeds5;
  PackedDate BirthDate;
  PackedDate MarriedDate;
  PackedDate MemberSince;
  PackedDate ConfirmedDate;
  PackedDate BaptizedDate;
  PackedDate DeathDate;
  PackedDate BurialDate;
  PackedDate ChangeDate;
  int16_t EnvelopeNumber;
  int16_t PersonId;
  int16_t FatherId;
  int16_t MotherId;
};

struct MemberExtraRecord {
  int32_t Status;
  int16_t PersonId;
  int16_t ExtraSlot;
  PText<60> Text;
};

#pragma pack(pop)

static_assert(sizeof(FamilyRecord) == 209);
static_assert(offsetof(FamilyRecord, MailNumber) == 4);
static_assert(offsetof(FamilyRecord, Category) == 6);
static_assert(offsetof(FamilyRecord, LastName) == 9);
static_assert(offsetof(FamilyRecord, FirstName) == 35);
static_assert(offsetof(FamilyRecord, Title) == 56);
static_assert(offsetof(FamilyRecord, Address) == 67);
static_assert(offsetof(FamilyRecord, City) == 98);
static_assert(offsetof(FamilyRecord, State) == 119);
static_assert(offsetof(FamilyRecord, Zip) == 122);
static_assert(offsetof(FamilyRecord, Special1) == 133);
static_assert(offsetof(FamilyRecord, Special2) == 136);
static_assert(offsetof(FamilyRecord, Special3) == 139);
static_assert(offsetof(FamilyRecord, DateRegistered) == 142);
static_assert(offsetof(FamilyRecord, AndFamily) == 146);
static_assert(offsetof(FamilyRecord, Mailout) == 148);
static_assert(offsetof(FamilyRecord, HomePhone) == 150);
static_assert(offsetof(FamilyRecord, Publish) == 165);
static_assert(offsetof(FamilyRecord, VisitArea) == 167);
static_assert(offsetof(FamilyRecord, MaritalCode) == 172);
static_assert(offsetof(FamilyRecord, Note) == 174);
static_assert(offsetof(FamilyRecord, WhoVisits) == 205);

static_assert(sizeof(MemberRecord) == 234);
static_assert(offsetof(MemberRecord, MailNumber) == 4);
static_assert(offsetof(MemberRecord, MemberSeq) == 6);
static_assert(offsetof(MemberRecord, MemberStatus) == 8);
static_assert(offsetof(MemberRecord, LastName) == 11);
static_assert(offsetof(MemberRecord, FirstName) == 37);
static_assert(offsetof(MemberRecord, MiddleName) == 58);
static_assert(offsetof(MemberRecord, Title) == 79);
static_assert(offsetof(MemberRecord, Relationship) == 90);
static_assert(offsetof(MemberRecord, Sex) == 92);
static_assert(offsetof(MemberRecord, WorkPhone) == 94);
static_assert(offsetof(MemberRecord, Adult) == 115);
static_assert(offsetof(MemberRecord, Occupation) == 117);
static_assert(offsetof(MemberRecord, EmployedAt) == 148);
static_assert(offsetof(MemberRecord, SpecialNeeds1) == 179);
static_assert(offsetof(MemberRecord, SpecialNeeds5) == 191);
static_assert(offsetof(MemberRecord, BirthDate) == 194);
static_assert(offsetof(MemberRecord, MarriedDate) == 198);
static_assert(offsetof(MemberRecord, MemberSince) == 202);
static_assert(offsetof(MemberRecord, ConfirmedDate) == 206);
static_assert(offsetof(MemberRecord, BaptizedDate) == 210);
static_assert(offsetof(MemberRecord, DeathDate) == 214);
static_assert(offsetof(MemberRecord, BurialDate) == 218);
static_assert(offsetof(MemberRecord, ChangeDate) == 222);
static_assert(offsetof(MemberRecord, EnvelopeNumber) == 226);
static_assert(offsetof(MemberRecord, PersonId) == 228);
static_assert(offsetof(MemberRecord, FatherId) == 230);
static_assert(offsetof(MemberRecord, MotherId) == 232);

static_assert(sizeof(MemberExtraRecord) == 69);
static_assert(offsetof(MemberExtraRecord, PersonId) == 4);
static_assert(offsetof(MemberExtraRecord, ExtraSlot) == 6);
static_assert(offsetof(MemberExtraRecord, Text) == 8);

// ---- Fields --------------------------------------------------------------------

// Every field of a record in the order it lies, with its name (the text exchange
// files' columns, the export and the integrity walk's check of each field all
// walk these). A number comes with its width in the text files, a text is set
// right there (the family's category) or written without the blanks after it (an
// extra line); a text or a date reached through a record that is not const can be
// changed, a date through its offset in the record, since a packed field cannot
// be bound to a reference.
template <typename Record, typename Visitor>
  requires std::same_as<std::remove_cvref_t<Record>, FamilyRecord>
void VisitFields(Record&& r, Visitor& v) {
  v.Number("MailNumber", r.MailNumber, 5);
  v.RightAligned("Category", r.Category);
  v.Text("LastName", r.LastName);
  v.Text("FirstName", r.FirstName);
  v.Text("Title", r.Title);
  v.Text("Address", r.Address);
  v.Text("City", r.City);
  v.Text("State", r.State);
  v.Text("Zip", r.Zip);
  v.Text("Special1", r.Special1);
  v.Text("Special2", r.Special2);
  v.Text("Special3", r.Special3);
  v.Date("DateRegistered", r.DateRegistered, offsetof(FamilyRecord, DateRegistered));
  v.Text("AndFamily", r.AndFamily);
  v.Text("Mailout", r.Mailout);
  v.Text("HomePhone", r.HomePhone);
  v.Text("Publish", r.Publish);
  v.Text("VisitArea", r.VisitArea);
  v.Text("MaritalCode", r.MaritalCode);
  v.Text("Note", r.Note);
  v.Text("WhoVisits", r.WhoVisits);
}

template <typename Record, typename Visitor>
  requires std::same_as<std::remove_cvref_t<Record>, MemberRecord>
void VisitFields(Record&& r, Visitor& v) {
  v.Number("MailNumber", r.MailNumber, 5);
  v.Number("MemberSeq", r.MemberSeq, 2);
  v.Text("MemberStatus", r.MemberStatus);
  v.Text("LastName", r.LastName);
  v.Text("FirstName", r.FirstName);
  v.Text("MiddleName", r.MiddleName);
  v.Text("Title", r.Title);
  v.Text("Relationship", r.Relationship);
  v.Text("Sex", r.Sex);
  v.Text("WorkPhone", r.WorkPhone);
  v.Text("Adult", r.Adult);
  v.Text("Occupation", r.Occupation);
  v.Text("EmployedAt", r.EmployedAt);
  v.Text("SpecialNeeds1", r.SpecialNeeds1);
  v.Text("SpecialNeeds2", r.SpecialNeeds2);
  v.Text("SpecialNeeds3", r.SpecialNeeds3);
  v.Text("SpecialNeeds4", r.SpecialNeeds4);
  v.Text("SpecialNeeds5", r.SpecialNeeds5);
  v.Date("BirthDate", r.BirthDate, offsetof(MemberRecord, BirthDate));
  v.Date("MarriedDate", r.MarriedDate, offsetof(MemberRecord, MarriedDate));
  v.Date("MemberSince", r.MemberSince, offsetof(MemberRecord, MemberSince));
  v.Date("ConfirmedDate", r.ConfirmedDate, offsetof(MemberRecord, ConfirmedDate));
  v.Date("BaptizedDate", r.BaptizedDate, offsetof(MemberRecord, BaptizedDate));
  v.Date("DeathDate", r.DeathDate, offsetof(MemberRecord, DeathDate));
  v.Date("BurialDate", r.BurialDate, offsetof(MemberRecord, BurialDate));
  v.Date("ChangeDate", r.ChangeDate, offsetof(MemberRecord, ChangeDate));
  v.Number("EnvelopeNumber", r.EnvelopeNumber, 5);
  v.Number("PersonId", r.PersonId, 5);
  v.Number("FatherId", r.FatherId, 5);
  v.Number("MotherId", r.MotherId, 5);
}

template <typename Record, typename Visitor>
  requires std::same_as<std::remove_cvref_t<Record>, MemberExtraRecord>
void VisitFields(Record&& r, Visitor& v) {
  v.Number("PersonId", r.PersonId, 5);
  v.Number("ExtraSlot", r.ExtraSlot, 2);
  v.Unpadded("Text", r.Text);
}

// Whether a stored date is one that the programs write: none (0), or YYYYMMDD of at
// most four digits of year and two each of month and day. The date entry and the
// import keep whatever digits were typed (a month 13 or a day 45 stays for the
// user to put right), so every value from 0 to 99999999 is data; one below or
// above is damage.
inline bool IsStorableDate(PackedDate d) { return d >= NoDate && d <= 99999999; }

// ---- Files -------------------------------------------------------------------

inline constexpr int FamilyRecordLength = sizeof(FamilyRecord);
inline constexpr int MemberRecordLength = sizeof(MemberRecord);
inline constexpr int ExtraRecordLength = sizeof(MemberExtraRecord);

inline constexpr const char* MailFileName = "MAIL.TBF";
inline constexpr const char* MemberFileName = "MEMBERS.TBF";
inline constexpr const char* ExtraFileName = "MEMBEXT.TBF";
inline constexpr const char* NameIndexName = "MAILNAM.IDX";
inline constexpr const char* MemberIndexName = "MEMBIDX.IDX";
inline constexpr const char* ExtraIndexName = "MEMBX.IDX";
inline constexpr const char* HistoryFileName = "MEMBHIST.TBF";
inline constexpr const char* HistoryExtraFileName = "MEMXHIST.TBF";
inline constexpr const char* HistoryIndexName = "MEMBHIST.IDX";
inline constexpr const char* HistoryExtraIndexName = "MEMXHIST.IDX";

inline constexpr int NameKeyLength = 17;
inline constexpr int MemberKeyLength = 10;
inline constexpr int ExtraKeyLength = 6;
inline constexpr int HistoryKeyLength = 17;

inline constexpr int ExtraSlots = 14;

// ---- Keys --------------------------------------------------------------------

// The 13-character name part of a family's name key: last name to 10, first
// name to 3, in capitals.
std::string FamilyNameKey(const FamilyRecord& family);

// The key a family is stored under in MAILNAM.IDX, by the editor and by the
// rebuild alike: the name part followed by the mail number's code, which is not
// raised to capitals, so two families of one name part are both reachable.
std::string FamilyKey(const FamilyRecord& family);

// A record reached through an index belongs there: its slot is live and the key
// made from it is the key that led to it. Anything else means the index is out of
// step with its data file.
inline bool RecordAgrees(int32_t status, const std::string& madeKey, std::string_view foundKey) {
  return status == 0 && madeKey == foundKey;
}

// MEMBIDX.IDX: mail number and member number.
std::string MemberKey(int16_t mailNumber, int16_t memberSeq);
// MEMBX.IDX and MEMXHIST.IDX: person number and extra slot.
std::string ExtraKey(int16_t personId, int16_t extraSlot);
// MEMBHIST.IDX: the person's name part, duplicates allowed.
std::string HistoryKey(const MemberRecord& member);

// A record the user marked for deletion: its name (or text) is empty or begins
// with *DELETE*.
bool IsDeletionMark(std::string_view nameOrText);

// ---- Mailing -------------------------------------------------------------------

// What the mailing labels, the directory and the export's mailing list agree on.
// A live family whose Mailout is "Y" gets mail.
inline bool WantsMail(const FamilyRecord& f) { return f.Status == 0 && f.Mailout.View() == "Y"; }
// Only a family whose Publish is "Y" has its telephone number printed.
inline bool PublishesPhone(const FamilyRecord& f) { return f.Publish.View() == "Y"; }
// The first line of a mailing label, "Mr. Robert Anderson": title, first name and
// last name with their stored lengths, a blank between each two (so an empty title
// leaves a leading blank), appended to `out`.
void AppendAddressee(std::string& out, const FamilyRecord& f);
