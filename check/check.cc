// tesscheck's run: settings, lock and recovery as in every program, then the
// report of the integrity walk on standard output, and the repair when asked.
#include "check/check.h"

#include <algorithm>

#include "common/database.h"
#include "common/frame.h"
#include "common/settings.h"
#include "platform/lifecycle.h"
#include "platform/screen.h"

namespace {

constexpr int kNameWidth = 14;

void Say(const std::string& line) { platform::PrintLine(line); }

integrity::Counters SettingsCounters() {
  const ChurchSettings& s = Settings();
  return {s.LastMailNumber, s.LastPersonNumber, s.LastEnvelopeNumber};
}

// A line per file, then a line per problem (indented) and per note.
void Tell(const integrity::Report& report) {
  for (const integrity::FileReport& file : report.Files) {
    std::string name = file.Name;
    name.resize(std::max<std::size_t>(name.size() + 1, kNameWidth), ' ');
    Say(name + file.Check.Counts);
  }
  for (const integrity::FileReport& file : report.Files)
    for (const std::string& problem : file.Check.Problems) Say("  " + std::string(file.Name) + ": " + problem);
  for (const integrity::Finding& finding : report.Findings)
    Say("  " + integrity::Line(finding) + (finding.Problem ? "" : " (no damage)"));
}

std::string Count(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

}  // namespace

void RunTesscheck(CheckMode mode) {
  platform::SetExitCode(1);  // whatever stops the run early leaves it unchecked
  const std::string prefix = LockDatabaseForLines();
  Say("Checking the database in " + ShownFolder(prefix));
  integrity::Report report = integrity::CheckDatabase(prefix, SettingsCounters());
  Tell(report);
  // A file that cannot be read is neither passed as sound nor repaired.
  if (const int unread = report.Unreadable(); unread > 0)
    StopWithMessage(std::to_string(unread) + (unread == 1 ? " file" : " files") +
                    " could not be read: the check is not complete" +
                    (mode == CheckMode::Repair ? " and nothing was repaired." : "."));
  if (mode == CheckMode::Repair && ForRepair(report)) {
    Say("Repairing.");
    if (RepairDatabase(prefix, report, Say)) {
      Say("Checking again.");
      report = integrity::CheckDatabase(prefix, SettingsCounters());
      Tell(report);
    }
  }
  const int problems = report.Problems(), notes = report.Notes();
  if (problems == 0 && notes == 0) {
    Say("All is well.");
  } else if (problems == 0) {
    Say("No damage; " + Count(notes, "note", "notes") + ".");
  } else if (mode == CheckMode::Check) {
    Say(Count(problems, "problem", "problems") + " found. tesscheck --repair mends the files after copying them aside.");
  } else {
    Say(Count(problems, "problem", "problems") + " left that a repair cannot mend.");
  }
  platform::SetExitCode(problems == 0 ? 0 : 1);
  ShutDown();
}
