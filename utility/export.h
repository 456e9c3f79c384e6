// The text export of the utility: MAIL.TXT, MEMBERS.TXT and MEMBEXT.TXT, one
// fixed-column line per live record, as tessload reads them back. A value that
// has no room in its columns would shift the rest of its line, so the export
// refuses to start while one is stored.
#pragma once

#include <string>

#include "common/records.h"

// One record's line, without its line end: 193 characters for a family, 261 for
// a member, 7 to 67 for an extra line (its text unpadded).
std::string ExportLine(const FamilyRecord& family);
std::string ExportLine(const MemberRecord& member);
std::string ExportLine(const MemberExtraRecord& extra);

// The first value of the record that does not fit its columns, as "MemberSeq 104"
// or "BirthDate year 198"; empty when the whole record fits.
std::string ExportMisfit(const FamilyRecord& family);
std::string ExportMisfit(const MemberRecord& member);
std::string ExportMisfit(const MemberExtraRecord& extra);
