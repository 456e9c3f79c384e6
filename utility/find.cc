// The utility's family browser: no window, no forms, no save; each family found
// is loaded from MemberSeq 1 and shown as first-name cards.
#include "common/database.h"
#include "console/kit.h"
#include "editor/working_family.h"
#include "utility/utility.h"

void FindFamily() {
  KeyIndex& names = Db().NameIndex;
  for (std::string search = "A"; search != "END"; search = AskFamilySearchText()) {
    DataRef R = 0;
    StepOrSearch(names, R, search);
    if (!EngineOk()) continue;
    LoadFamily(R, LoadFrom::MemberSeqOne);
    Work().FamilyKey = search;
    TellIfPartlyLoaded();
    ShowFamily(CardTitles::FirstNames);
  }
}
