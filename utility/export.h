// The text export of the utility: MAIL.TXT, MEMBERS.TXT and MEMBEXT.TXT, one
// fixed-column line per live record, as tessload reads them back, and beside each
// a CSV file of the same records for spreadsheets (MAIL.CSV, MEMBERS.CSV,
// MEMBEXT.CSV), and MAILING.CSV for mail merge. A value that has no room in its
// columns would shift the rest of its line, so the export refuses to start while
// one is stored.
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

// The header row of a record's CSV file, CR LF ended: the field names of
// common/records.h in the order of the line's columns.
template <typename Record>
std::string ExportCsvHeader();

// One record's CSV row, CR LF ended, fields in the order of the line's columns:
// texts with their stored length, each code page 437 byte in UTF-8 (a control
// byte as the picture the screen shows for it), in double quotes with inner
// double quotes doubled when the text holds a comma or a double quote; numbers in
// plain decimal; dates as YYYY-MM-DD, empty when there is none. A record is
// written only when ExportMisfit passes it.
std::string ExportCsvRow(const FamilyRecord& family);
std::string ExportCsvRow(const MemberRecord& member);
std::string ExportCsvRow(const MemberExtraRecord& extra);

// MAILING.CSV's header row, and the row of a family that gets mail (WantsMail):
// the addressee line of its mailing label, address, city, state, zip, and its
// home telephone number only when PublishesPhone, else an empty field.
std::string MailingCsvHeader();
std::string MailingCsvRow(const FamilyRecord& family);
