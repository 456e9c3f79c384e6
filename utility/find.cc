// The utility's family browser: no window, no forms, no save; each family found
// is loaded from MemberSeq 1 and shown as first-name cards.
#include "common/database.h"
#include "console/kit.h"
#include "editor/working_family.h"
#include "utility/utility.h"

void FindFamily() {
  BrowseIndex(Db().NameIndex, FamilyPrompt, [](DataRef ref, const std::string& key) {
    LoadFamily(ref, LoadFrom::MemberSeqOne, key);
    TellIfNotLoadedWhole();
    ShowFamily(CardTitles::FirstNames);
  });
}
