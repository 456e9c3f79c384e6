// The one family a program holds in memory while the user works on it: the family
// record, up to 12 members and up to 14 extra lines per member, each with the
// data reference and index key it was stored under and a changed flag. The
// screens show and edit it; SaveFamily writes it back. TESSUTIL, TESSREP and
// TESSHIST share it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "common/records.h"
#include "engine/engine.h"

inline constexpr int MaxMembers = 12;
inline constexpr int OpenableMembers = 10;  // the card loop opens positions 1..10

struct WorkingExtra {
  MemberExtraRecord Record{};
  DataRef Ref = -1;  // slot in MEMBEXT.TBF; -1 when not stored
  bool Changed = false;
  std::string Key;
};

struct WorkingMember {
  MemberRecord Record{};
  DataRef Ref = -1;  // slot in MEMBERS.TBF; -1 when not stored
  bool Changed = false;
  std::string Key;
  std::array<WorkingExtra, ExtraSlots + 1> Extras;  // by ExtraSlot, 1..14
};

struct WorkingFamily {
  FamilyRecord Family{};
  DataRef FamilyRef = -1;  // slot in MAIL.TBF; -1 when not stored
  bool FamilyChanged = false;
  std::string FamilyKey;
  std::array<WorkingMember, MaxMembers + 1> Members;  // positions 1..12
  int16_t MemberCount = 0;
  int16_t HighWater = 0;  // the highest MemberSeq loaded or created
  // Members or extra lines were left in the database because the family went
  // beyond the workspace; such a family cannot be deleted as a whole.
  bool PartlyLoaded = false;
  // The index file that led to a record not its own (another key, or a free
  // slot): the family is shown as far as it was loaded, and nothing of it is saved.
  std::string OutOfStep;
};

WorkingFamily& Work();

// Position k holds a member: stored, or created or edited in this visit.
bool MemberInUse(int k);

// ---- Screen 1, the family ------------------------------------------------------

void NewFamily();
void DrawFamilyLabels();
void ShowFamilyFields();
void EditFamilyFields();

// ---- Screens 2 and 3, a member and its extra lines ---------------------------------

void NewMember(int k);
// Screen 2 shows the member's family above the person; the history browser has
// no family to show, only the person's mail and member numbers.
enum class FamilyPart { Shown, LeftOut };
void DrawMemberLabels(FamilyPart part = FamilyPart::Shown);
void ShowMemberFields(int k, FamilyPart part = FamilyPart::Shown);
void EditMemberFields(int k);
// A child's missing parents' numbers from the working family: the head at position
// 1 ("H") is the father if "M" and the mother if "F", a wife at position 2 ("W") the
// mother. Only a number that is 0 is filled; true when one was.
bool FillMissingParents(MemberRecord& child);
void DrawExtraLabels(int k);
void ShowExtraLines(int k);
void EditExtraLines(int k);

// ---- Cards, adding and saving -------------------------------------------------------

void ClearFamily();
void DrawCard(int X, int Y, int Width, std::string_view Title);

// The editor's member cards carry first and last name and envelope number; the
// utility's only the first name.
enum class CardTitles { FullNames, FirstNames };
void ShowFamily(CardTitles titles = CardTitles::FullNames);
// The "Number to display" loop: the edit form opens screens and adds members, the
// display form only shows them.
enum class CardMode { Edit, Display };
void CardLoop(CardMode mode);
// "Return to continue :" at column 20 of row 21, then one key.
void ReturnToContinue();
void AddFamily();

// The editor's save writes the family and its members back and treats an empty
// name like *DELETE*; a family left out takes its members, a member left out its
// extra lines. The utility's save writes members and extra lines only, and leaves
// out only what begins with *DELETE*, one element at a time. Whatever it was
// asked to write and could not (an out-of-step family, a line stored for another
// person, a deletion of a family not loaded whole) fails the run's exit status;
// the user may go on.
enum class SaveRules { Editor, MembersOnly };
void SaveFamily(SaveRules rules = SaveRules::Editor);

// ---- Search, browse and delete ----------------------------------------------------

enum class BrowseMode { Edit, DisplayOnly };
void BrowseFamilies(BrowseMode mode);
// The editor loads every member of the family; the utility and the reports start
// at MemberSeq 1. Both keep within the workspace: what goes beyond it stays in the
// database, and PartlyLoaded is set for the caller to tell the user.
// A family found through the name index is loaded under the key that found it
// (`foundKey`), which its record must give back; one walked by slot has none. Every
// member and extra line must likewise give back the key that led to it.
// A report that shows no extra lines leaves them out (`Skip`); a family so loaded
// must not be saved.
enum class LoadFrom { AnyMemberSeq, MemberSeqOne };
enum class ExtraLines { Load, Skip };
void LoadFamily(DataRef R, LoadFrom from = LoadFrom::AnyMemberSeq, std::string_view foundKey = {},
                ExtraLines lines = ExtraLines::Load);

// The extra lines stored for a person, through `index` over `file` (main or
// history), each handed to `take` with its slot and key in key order. False when
// the index led to a record not its own: the caller names the index out of step.
using TakeLine = std::function<void(const MemberExtraRecord& line, DataRef ref, const std::string& key)>;
bool ReadExtraLines(KeyIndex& index, RecordFile& file, int16_t personId, const TakeLine& take);

// The error box saying that the family just loaded is out of step with an index
// (nothing of it is saved), or else that it went beyond the workspace.
void TellIfNotLoadedWhole();

// The loop every browser runs over an index: it starts at the first key at or
// after "A"; for each key found, `show` gets its data reference and the key; then
// `prompt` stands at column 1 of row 21 and the 13-character search field at
// column 50, in capitals: N steps to the next key, P to the previous one, END
// leaves, any other text searches for the first key at or after it. A step or
// search that finds nothing shows nothing; the next N or P starts at the other end.
using ShowFound = void (*)(DataRef ref, const std::string& key);
void BrowseIndex(KeyIndex& index, std::string_view prompt, ShowFound show);

inline constexpr std::string_view FamilyPrompt = "Family last name(10) + first name(3) (END=Quit)->";

// Writes at a position in the current colours, as the screens' labels are written.
void WritePlainAt(std::string_view text, int X, int Y);
