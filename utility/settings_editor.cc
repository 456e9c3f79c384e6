// Choice 8: the 24 settings of CHIDENT.DAT on one form, edited in place in the
// program's settings and written to the file as soon as the form is left, however
// it is left. There is no cancel.
#include <string>
#include <utility>
#include <vector>

#include "common/frame.h"
#include "common/settings.h"
#include "console/editors.h"
#include "console/kit.h"
#include "utility/utility.h"

namespace {

constexpr int kValueColumn = 20;

// One field of the form: its label and where the value stands, and the setting it
// edits (exactly one of the three).
struct SettingField {
  std::string label;
  int labelX, row, valueX, width;
  int16_t* number = nullptr;
  bool* yesNo = nullptr;
  std::string* text = nullptr;
};

SettingField Number(const char* label, int row, int16_t& value) {
  return {label, 1, row, kValueColumn, 5, &value, nullptr, nullptr};
}
SettingField YesNo(const char* label, int row, bool& value) {
  return {label, 41, row, 60, 3, nullptr, &value, nullptr};
}
SettingField Text(std::string label, int labelX, int row, int valueX, int width, std::string& value) {
  return {std::move(label), labelX, row, valueX, width, nullptr, nullptr, &value};
}
SettingField Text(std::string label, int row, int width, std::string& value) {
  return Text(std::move(label), 1, row, kValueColumn, width, value);
}

// In the order of the file's lines. The folders (up to 64 characters) and the
// function-key texts (up to 255) are edited in narrower fields.
std::vector<SettingField> Fields() {
  ChurchSettings& s = Settings();
  std::vector<SettingField> fields = {
      Number("Last Mail Number  :", 1, s.LastMailNumber),
      Number("Last Person Number:", 2, s.LastPersonNumber),
      Number("Last Envelope Numb:", 3, s.LastEnvelopeNumber),
      YesNo("Assign Env.(Y/N)  :", 2, s.AssignEnvelopes),
      Text("Assign How        :", 41, 3, 60, 3, s.AssignHow),
      Text("Report Drive/Path :", 4, 59, s.ReportPath),
      Text("Database Dr/Path  :", 5, 59, s.DatabasePath),
      Text("Church Name       :", 6, 30, s.ChurchName),
      Text("Church Address    :", 7, 30, s.ChurchAddress),
      Text("Church City,State :", 8, 30, s.ChurchCityState),
      Text("Default City      :", 9, 20, s.DefaultCity),
      Text("Default State     :", 10, 2, s.DefaultState),
      Text("Default Zip       :", 11, 10, s.DefaultZip),
      Text("Default Telephone :", 12, 14, s.DefaultTelephone),
  };
  for (int n = 1; n <= 9; ++n)
    fields.push_back(
        Text(std::string("F").append(std::to_string(n)).append(" Key Information:"), 12 + n, 50,
             Kit().FKeyText[n]));
  fields.push_back(Text("F10 Key Informatio:", 22, 50, Kit().FKeyText[10]));
  return fields;
}

YesNoAnswer AsAnswer(bool value) { return value ? 1 : 0; }

// A value longer than its field shows its first characters only, as the field
// editor shows it; written whole, it would run over the rows below.
void ShowValue(const SettingField& f) {
  if (f.number != nullptr) {
    WriteIntAt(*f.number, f.width, f.valueX, f.row);
  } else if (f.yesNo != nullptr) {
    WriteYesNoAt(AsAnswer(*f.yesNo), f.valueX, f.row);
  } else {
    WriteAt(f.text->substr(0, static_cast<std::size_t>(f.width)), f.valueX, f.row);
  }
}

void EditValue(const SettingField& f) {
  if (f.number != nullptr) {
    EditInteger(*f.number, f.width, f.valueX, f.row);
  } else if (f.yesNo != nullptr) {
    YesNoAnswer answer = AsAnswer(*f.yesNo);
    EditYesNo(answer, f.valueX, f.row);
    *f.yesNo = answer != 0;
  } else {
    EditText(*f.text, f.width, f.valueX, f.row);
  }
}

// A failure now is shown and the run goes on: the end of the run writes again.
void WriteSettingsNow() {
  if (const int code = WriteSettings(); code != 0)
    ErrorMessage(FileErrorMessage("write", SettingsFileName, code));
}

}  // namespace

void EditSettingsFile() {
  bool failed = false;
  OpenWindow("Edit CHIDENT.DAT file", 1, 1, 80, 24, 7, 0, failed);
  const std::vector<SettingField> fields = Fields();
  const int count = static_cast<int>(fields.size());
  for (const SettingField& f : fields) WriteAt(f.label, f.labelX, f.row);
  KitState& kit = Kit();
  kit.ReverseFields = true;
  for (const SettingField& f : fields) ShowValue(f);

  // Set before the form runs, so that a run ending in the middle of it (end of
  // input, a hangup) still writes what was typed; it stays set, so the file is
  // written once more at the end of the run.
  Settings().SettingsChanged = true;
  kit.FieldNo = 1;
  while (kit.FieldNo >= 1 && kit.FieldNo <= count)
    EditValue(fields[static_cast<std::size_t>(kit.FieldNo - 1)]);
  kit.ReverseFields = false;
  WriteSettingsNow();
  const ChurchSettings& s = Settings();
  if (s.DatabasePath != s.RunDatabasePath || s.ReportPath != s.RunReportPath)
    ErrorMessage("The new folders take effect when a program starts again");
  CloseWindow();
}
