// Mailing labels: every family that wants mail in zip-code order (through the
// label index TEMPIDX.IDX, made anew each time), or those of one Special 3 code in
// name order. A label is six lines; the fields stand with their stored lengths.
#include "common/database.h"
#include "console/kit.h"
#include "platform/screen.h"
#include "reports/report.h"
#include "reports/reports.h"

namespace {

constexpr const char* kLabelIndexName = "TEMPIDX.IDX";
constexpr int kLabelKeyLength = 24;

// Zip code (its first five characters), then the family's name part.
std::string LabelKey(const FamilyRecord& f) {
  return UpperCase(std::string(f.Zip.View().substr(0, 5)) + PadTo(f.LastName.View(), ' ', 10) +
                   PadTo(f.FirstName.View(), ' ', 3));
}

void WriteLabel(const FamilyRecord& f) {
  std::string addressee;
  AppendAddressee(addressee, f);
  ReportLine(addressee);
  ReportLine(f.Address.View());
  ReportLine(f.City.Str() + ", " + f.State.Str() + " " + f.Zip.Str());
  ReportLine();
  ReportLine();
  ReportLine();
}

void WriteClosingLines(int count) {
  ReportLine();
  ReportLine(NumberText(count, 5) + " Labels printed.");
  ReportLine("Generated on " + Report().ReportDate);
  ReportLine();
  ReportLine();
  ReportLine();
  FinishReportFile();
}

// Labels for the families an index lists, in its order, that `selected` accepts.
int WriteLabelsInOrderOf(KeyIndex& index, bool (*selected)(const FamilyRecord&, std::string_view),
                         std::string_view code) {
  int count = 0;
  // Every family is read, in the index's order rather than the file's.
  ReadWhole(Db().MailFile);
  ReadWhole(index.File);
  RewindIndex(index);
  DataRef ref = 0;
  std::string key;
  for (NextKey(index, ref, key); EngineOk(); NextKey(index, ref, key)) {
    FamilyRecord family;
    GetRec(Db().MailFile, ref, &family);
    if (!selected(family, code)) continue;
    WriteLabel(family);
    ++count;
  }
  return count;
}

}  // namespace

void BuildLabelIndex() {
  platform::PutLine("   Creating Mailing Label, Zip Code Index.");
  KeyIndex labels;
  MakeIndex(labels, DatabaseFile(kLabelIndexName), kLabelKeyLength, true);
  BuildInMemory(labels.File);
  RecordFile& mail = Db().MailFile;
  for (DataRef slot = 1; slot < SlotCount(mail); ++slot) {
    FamilyRecord family;
    GetRec(mail, slot, &family);
    if (family.Status != 0) continue;
    std::string key = LabelKey(family);
    AddKey(labels, slot, key);
  }
  CloseIndex(labels);
}

void WriteAllLabels() {
  AnnounceAndCreateReport("Writing labels to file -> ", "MLABELS.REP");
  KeyIndex labels;
  OpenIndex(labels, DatabaseFile(kLabelIndexName), kLabelKeyLength, true);
  const int count = WriteLabelsInOrderOf(
      labels, [](const FamilyRecord& f, std::string_view) { return WantsMail(f); }, "");
  WriteClosingLines(count);
  CloseIndex(labels);
}

void WriteSelectedLabels(std::string_view Code) {
  StartReport("Special Mailing Labels", "Writing labels to file -> ", "SMLABELS.REP");
  const int count = WriteLabelsInOrderOf(
      Db().NameIndex,
      [](const FamilyRecord& f, std::string_view code) { return WantsMail(f) && f.Special3.View() == code; },
      Code);
  WriteClosingLines(count);
  CloseWindow();
}
