// The replay of a strace log on a model of a folder: descriptors followed from
// the calls that open and close them (so that a file written after its name was
// moved or deleted is still the right file), folder entries live and as of each
// folder's last fsync.
#include "tests/support/power_cut.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <stdexcept>

#include "tests/support/strace.h"

namespace testing_support {
namespace {

namespace fs = std::filesystem;

// A call that the model cannot follow: the images it would give are not to be trusted.
struct Unfollowable : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// ---- The log ---------------------------------------------------------------------------

// One call as strace wrote it: its name, its arguments (strings decoded, the
// others as written) and what it returned ("?" when the process was killed at it,
// before it was carried out; "-1 ENOENT (...)" when it failed).
struct Call {
  std::string name;
  std::vector<std::string> args;
  std::string returned;

  bool Done() const { return !returned.empty() && returned[0] != '?' && returned[0] != '-'; }
  long long Result() const { return std::strtoll(returned.c_str(), nullptr, 0); }
};

// A string argument from its opening quote on. strace -xx writes every byte as
// \xNN; any other escaped character stands for itself, so that a log written by
// hand may hold plain text. A string cut short by strace's limit ("..." after its
// quote) cannot be replayed.
std::string DecodeString(std::string_view text, std::size_t& at) {
  std::string bytes;
  for (++at; at < text.size() && text[at] != '"'; ++at) {
    char c = text[at];
    if (c == '\\' && at + 1 < text.size()) {
      c = text[++at];
      if (c == 'x' && at + 2 < text.size()) {
        c = static_cast<char>(std::stoi(std::string(text.substr(at + 1, 2)), nullptr, 16));
        at += 2;
      }
    }
    bytes += c;
  }
  if (at >= text.size()) throw Unfollowable("a string without its closing quote");
  ++at;
  if (text.substr(at).starts_with("...")) throw Unfollowable("a string cut short in the log");
  return bytes;
}

// An argument that is not a string: up to the comma or parenthesis that ends it.
std::string PlainArgument(std::string_view text, std::size_t& at) {
  const std::size_t start = at;
  int depth = 0;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (depth == 0 && (c == ',' || c == ')')) break;
    if (c == '[' || c == '{' || c == '(') ++depth;
    if (c == ']' || c == '}' || c == ')') --depth;
  }
  return std::string(text.substr(start, at - start));
}

// A line of the log, or nothing for one that reports no call ("--- SIGCHLD ...",
// "+++ killed by SIGKILL +++").
std::optional<Call> ParseLine(std::string_view line) {
  // One call a line, unless several processes made calls at once.
  if (line.find("<unfinished ...>") != std::string_view::npos)
    throw Unfollowable("a call of one process interleaved with another's");
  const std::size_t start = line.find_first_not_of("0123456789 ");  // the process number of -f
  const std::size_t open = line.find('(', start);
  if (start == std::string_view::npos || open == std::string_view::npos) return std::nullopt;
  Call call;
  call.name = line.substr(start, open - start);
  if (call.name.empty() || call.name.find_first_not_of("abcdefghijklmnopqrstuvwxyz0123456789_") != std::string::npos)
    return std::nullopt;
  std::size_t at = open + 1;
  while ((at = line.find_first_not_of(' ', at)) < line.size() && line[at] != ')') {
    call.args.push_back(line[at] == '"' ? DecodeString(line, at) : PlainArgument(line, at));
    if (at < line.size() && line[at] == ',') ++at;
  }
  // strace pads short calls with blanks before their result.
  if (at < line.size()) at = line.find_first_not_of(' ', at + 1);
  if (at >= line.size() || !line.substr(at).starts_with("= ")) throw Unfollowable("a call without its result");
  call.returned = line.substr(at + 2);
  return call;
}

bool HasFlag(const std::string& flags, std::string_view flag) {
  for (std::size_t start = 0; start <= flags.size();) {
    const std::size_t bar = std::min(flags.find('|', start), flags.size());
    if (std::string_view(flags).substr(start, bar - start) == flag) return true;
    start = bar + 1;
  }
  return false;
}

int Descriptor(const std::string& argument) { return static_cast<int>(std::strtol(argument.c_str(), nullptr, 10)); }

// ---- The model -----------------------------------------------------------------------

// A file or a folder, by its number among the model's files or folders.
struct Node {
  bool folder = false;
  std::size_t id = 0;
};

// The path of the folder that holds `path`, "" for the folder at the top, and the
// name in it.
std::pair<std::string, std::string> Split(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash), path.substr(slash + 1)};
}

// A change of one folder entry: `name` made to lead to `node`, or taken away.
struct Change {
  std::size_t folder = 0;
  std::string name;
  std::optional<Node> node;
};

// A folder operation that no fsync has covered yet, with the changes of it that are
// not durable (a rename between two folders may be durable in one of them).
struct Pending {
  std::string what;
  std::vector<Change> changes;
};

class Model {
 public:
  Model(const std::string& folder, const FolderImage& before);
  // What the folder holds now (`durable` false), or what a power cut leaves: each
  // folder's entries as of its last fsync, and those of `landed` besides when it is
  // given (file systems may write one later operation before earlier ones).
  FolderImage Image(bool durable, const Pending* landed = nullptr) const;
  const std::vector<Pending>& PendingOperations() const { return pending_; }

  // The calls, each carried out as it was, "at" a descriptor or AT_FDCWD.
  void Open(const std::string& at, const std::string& path, const std::string& flags, long long descriptor);
  void Close(int descriptor) { open_.erase(descriptor); }
  void Write(int descriptor, const std::string& data, std::optional<std::size_t> offset, long long written);
  void Truncate(int descriptor, std::size_t length);
  void MakeFolder(const std::string& at, const std::string& path);
  void Remove(const std::string& at, const std::string& path);
  void Rename(const std::string& fromAt, const std::string& from, const std::string& toAt, const std::string& to);
  void Sync(int descriptor);

 private:
  struct Folder {
    std::map<std::string, Node> live, durable;
    std::optional<std::size_t> parent;  // none for the folder the run started in
  };
  struct OpenFile {
    Node node;
    std::size_t offset = 0;
    bool append = false;
  };
  // Where a path leads: the entry `name` of a folder, or the folder itself when
  // `name` is empty.
  struct Place {
    std::size_t folder = 0;
    std::string name;
  };

  std::optional<Place> Resolve(const std::string& at, const std::string& path) const;
  std::size_t AddFolder(std::optional<std::size_t> parent);
  Node Take(const Place& place, const std::string& path);
  void Note(std::string what, std::vector<Change> changes) { pending_.push_back({std::move(what), std::move(changes)}); }

  std::string folder_, canonical_;  // the folder the run started in, as given and as the system names it
  std::vector<std::string> files_;
  std::vector<Folder> folders_;
  std::map<int, OpenFile> open_;  // descriptors of files and folders inside the folder only
  std::vector<Pending> pending_;  // in the order they were made
};

// What each replayed call does to the model, by its name.
using Handler = std::function<void(Model&, const Call&)>;
const std::map<std::string, Handler>& Handlers() {
  const auto number = [](const std::string& argument) { return std::strtoull(argument.c_str(), nullptr, 0); };
  static const std::map<std::string, Handler> handlers = {
      {"openat", [](Model& m, const Call& c) { m.Open(c.args.at(0), c.args.at(1), c.args.at(2), c.Result()); }},
      {"open", [](Model& m, const Call& c) { m.Open("AT_FDCWD", c.args.at(0), c.args.at(1), c.Result()); }},
      {"close", [](Model& m, const Call& c) { m.Close(Descriptor(c.args.at(0))); }},
      {"write", [](Model& m, const Call& c) { m.Write(Descriptor(c.args.at(0)), c.args.at(1), {}, c.Result()); }},
      {"pwrite64",
       [=](Model& m, const Call& c) {
         m.Write(Descriptor(c.args.at(0)), c.args.at(1), number(c.args.at(3)), c.Result());
       }},
      {"ftruncate", [=](Model& m, const Call& c) { m.Truncate(Descriptor(c.args.at(0)), number(c.args.at(1))); }},
      {"mkdir", [](Model& m, const Call& c) { m.MakeFolder("AT_FDCWD", c.args.at(0)); }},
      {"mkdirat", [](Model& m, const Call& c) { m.MakeFolder(c.args.at(0), c.args.at(1)); }},
      {"unlink", [](Model& m, const Call& c) { m.Remove("AT_FDCWD", c.args.at(0)); }},
      {"rmdir", [](Model& m, const Call& c) { m.Remove("AT_FDCWD", c.args.at(0)); }},
      {"unlinkat", [](Model& m, const Call& c) { m.Remove(c.args.at(0), c.args.at(1)); }},
      {"rename", [](Model& m, const Call& c) { m.Rename("AT_FDCWD", c.args.at(0), "AT_FDCWD", c.args.at(1)); }},
      {"renameat", [](Model& m, const Call& c) { m.Rename(c.args.at(0), c.args.at(1), c.args.at(2), c.args.at(3)); }},
      {"renameat2",
       [](Model& m, const Call& c) {
         // RENAME_EXCHANGE would swap two entries; a replacing rename is all the model knows.
         if (const std::string& flags = c.args.at(4); flags != "0" && flags != "RENAME_NOREPLACE")
           throw Unfollowable("a rename with " + flags);
         m.Rename(c.args.at(0), c.args.at(1), c.args.at(2), c.args.at(3));
       }},
      {"fsync", [](Model& m, const Call& c) { m.Sync(Descriptor(c.args.at(0))); }},
      {"fdatasync", [](Model& m, const Call& c) { m.Sync(Descriptor(c.args.at(0))); }},
  };
  return handlers;
}

// A call of the log carried out on the model, unless it failed or was not made.
void Carry(Model& model, const Call& call) {
  const auto handler = Handlers().find(call.name);
  if (handler == Handlers().end()) throw Unfollowable("a call the replay does not know");
  if (call.Done()) handler->second(model, call);
}

Model::Model(const std::string& folder, const FolderImage& before) : folder_(folder) {
  std::error_code ignored;
  canonical_ = fs::weakly_canonical(folder, ignored).string();
  // Every path's folder comes before it in the image's order.
  std::map<std::string, std::size_t> folderIds = {{"", AddFolder(std::nullopt)}};
  const auto placeIn = [&](const std::string& path, Node node) {
    const auto& [parent, name] = Split(path);
    Folder& holder = folders_[folderIds.at(parent)];
    holder.live[name] = node;
    holder.durable = holder.live;
  };
  for (const std::string& path : before.folders) {
    folderIds[path] = AddFolder(folderIds.at(Split(path).first));
    placeIn(path, Node{true, folderIds[path]});
  }
  for (const auto& [path, bytes] : before.files) {
    files_.push_back(bytes);
    placeIn(path, Node{false, files_.size() - 1});
  }
}

std::size_t Model::AddFolder(std::optional<std::size_t> parent) {
  folders_.push_back(Folder{{}, {}, parent});
  return folders_.size() - 1;
}

std::optional<Model::Place> Model::Resolve(const std::string& at, const std::string& path) const {
  std::string_view rest = path;
  Place place;
  if (path.starts_with('/')) {
    const auto inside = [&](const std::string& folder) { return path == folder || path.starts_with(folder + "/"); };
    if (!inside(folder_) && !inside(canonical_)) return std::nullopt;
    rest.remove_prefix(inside(folder_) ? folder_.size() : canonical_.size());
  } else if (at != "AT_FDCWD") {
    const auto open = open_.find(Descriptor(at));
    if (open == open_.end() || !open->second.node.folder) return std::nullopt;  // a folder outside
    place.folder = open->second.node.id;
  }
  std::vector<std::string> parts;
  for (std::size_t start = 0; start < rest.size();) {
    const std::size_t slash = std::min(rest.find('/', start), rest.size());
    if (const std::string_view part = rest.substr(start, slash - start); !part.empty() && part != ".")
      parts.emplace_back(part);
    start = slash + 1;
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (parts[i] == "..") {
      if (!folders_[place.folder].parent) return std::nullopt;
      place.folder = *folders_[place.folder].parent;
    } else if (i + 1 == parts.size()) {
      place.name = parts[i];
    } else {
      const auto& live = folders_[place.folder].live;
      const auto entry = live.find(parts[i]);
      if (entry == live.end() || !entry->second.folder) throw Unfollowable(path + ": the replay has no such folder");
      place.folder = entry->second.id;
    }
  }
  return place;
}

Node Model::Take(const Place& place, const std::string& path) {
  auto& live = folders_[place.folder].live;
  const auto entry = live.find(place.name);
  if (place.name.empty() || entry == live.end()) throw Unfollowable(path + ": the replay does not have it");
  const Node node = entry->second;
  live.erase(entry);
  return node;
}

void Model::Open(const std::string& at, const std::string& path, const std::string& flags, long long descriptor) {
  const auto fd = static_cast<int>(descriptor);
  open_.erase(fd);
  const std::optional<Place> place = Resolve(at, path);
  if (!place) return;
  Node node{true, place->folder};
  if (!place->name.empty()) {
    auto& live = folders_[place->folder].live;
    auto entry = live.find(place->name);
    const bool create = HasFlag(flags, "O_CREAT");
    if (entry != live.end() && create && HasFlag(flags, "O_EXCL"))
      throw Unfollowable(path + ": made anew, but the replay has it already");
    if (entry == live.end()) {
      if (!create) throw Unfollowable(path + ": opened, but the replay does not have it");
      files_.emplace_back();
      entry = live.emplace(place->name, Node{false, files_.size() - 1}).first;
      Note("the making of " + place->name, {{place->folder, place->name, entry->second}});
    }
    node = entry->second;
  }
  if (!node.folder && HasFlag(flags, "O_TRUNC")) files_[node.id].clear();
  open_[fd] = OpenFile{node, 0, HasFlag(flags, "O_APPEND")};
}

void Model::Write(int descriptor, const std::string& data, std::optional<std::size_t> offset, long long written) {
  const auto open = open_.find(descriptor);
  if (open == open_.end()) return;  // the terminal, a pipe, a file outside the folder
  OpenFile& file = open->second;
  if (file.node.folder) throw Unfollowable("a write to a folder");
  const auto count = static_cast<std::size_t>(written);
  if (count > data.size()) throw Unfollowable("more bytes written than the log holds");
  std::string& bytes = files_[file.node.id];
  const std::size_t at = offset ? *offset : file.append ? bytes.size() : file.offset;
  if (bytes.size() < at + count) bytes.resize(at + count, '\0');
  bytes.replace(at, count, data, 0, count);
  if (!offset) file.offset = at + count;
}

void Model::Truncate(int descriptor, std::size_t length) {
  const auto open = open_.find(descriptor);
  if (open == open_.end()) return;
  if (open->second.node.folder) throw Unfollowable("a folder cut short");
  files_[open->second.node.id].resize(length, '\0');
}

void Model::MakeFolder(const std::string& at, const std::string& path) {
  const std::optional<Place> place = Resolve(at, path);
  if (!place) return;
  auto& live = folders_[place->folder].live;
  if (place->name.empty() || live.contains(place->name)) throw Unfollowable(path + ": made, but the replay has it");
  const std::size_t id = AddFolder(place->folder);
  folders_[place->folder].live[place->name] = Node{true, id};
  Note("the making of the folder " + place->name, {{place->folder, place->name, Node{true, id}}});
}

void Model::Remove(const std::string& at, const std::string& path) {
  const std::optional<Place> place = Resolve(at, path);
  if (!place) return;
  Take(*place, path);
  Note("the deletion of " + place->name, {{place->folder, place->name, std::nullopt}});
}

void Model::Rename(const std::string& fromAt, const std::string& from, const std::string& toAt,
                   const std::string& to) {
  const std::optional<Place> source = Resolve(fromAt, from), target = Resolve(toAt, to);
  if (!source && !target) return;
  if (!source) throw Unfollowable(to + ": moved in from outside the folder");
  const Node node = Take(*source, from);
  std::vector<Change> changes = {{source->folder, source->name, std::nullopt}};
  if (target) {
    if (target->name.empty()) throw Unfollowable(to + ": not a name");
    folders_[target->folder].live[target->name] = node;
    if (node.folder) folders_[node.id].parent = target->folder;
    changes.push_back({target->folder, target->name, node});
  }
  Note("the rename of " + source->name + (target ? " to " + target->name : " out of the folder"), std::move(changes));
}

void Model::Sync(int descriptor) {
  const auto open = open_.find(descriptor);
  if (open == open_.end() || !open->second.node.folder) return;  // a file's bytes: not modelled
  const std::size_t id = open->second.node.id;
  folders_[id].durable = folders_[id].live;
  for (Pending& operation : pending_) std::erase_if(operation.changes, [&](const Change& c) { return c.folder == id; });
  std::erase_if(pending_, [](const Pending& operation) { return operation.changes.empty(); });
}

FolderImage Model::Image(bool durable, const Pending* landed) const {
  FolderImage image;
  std::vector<bool> seen(folders_.size());
  const auto entries = [&](std::size_t id) {
    std::map<std::string, Node> shown = durable ? folders_[id].durable : folders_[id].live;
    for (const Change& change : landed ? landed->changes : std::vector<Change>{}) {
      if (change.folder != id) continue;
      if (change.node) shown[change.name] = *change.node;
      else shown.erase(change.name);
    }
    return shown;
  };
  const std::function<void(std::size_t, const std::string&)> walk = [&](std::size_t id, const std::string& prefix) {
    if (seen[id]) return;  // a folder reached twice through entries of different moments
    seen[id] = true;
    for (const auto& [name, node] : entries(id)) {
      const std::string path = prefix + name;
      if (!node.folder) {
        image.files[path] = files_[node.id];
      } else {
        image.folders.insert(path);
        walk(node.id, path + "/");
      }
    }
  };
  walk(0, "");
  return image;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : ", ") + part;
  return text;
}

}  // namespace

FolderImage ImageOf(const std::string& folder) {
  FolderImage image;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    const std::string path = fs::relative(entry.path(), folder).generic_string();
    if (entry.is_directory()) image.folders.insert(path);
    if (entry.is_regular_file()) image.files[path] = ReadFile(entry.path());
  }
  return image;
}

void WriteImage(const FolderImage& image, const std::string& folder) {
  for (const std::string& path : image.folders) fs::create_directories(fs::path(folder) / path);
  for (const auto& [path, bytes] : image.files) std::ofstream(fs::path(folder) / path, std::ios::binary) << bytes;
}

std::string ImageDifference(const FolderImage& found, const FolderImage& expected) {
  std::vector<std::string> more, lacking, other;
  for (const auto& [path, bytes] : found.files) {
    const auto wanted = expected.files.find(path);
    if (wanted == expected.files.end()) more.push_back(path);
    else if (wanted->second != bytes) other.push_back(path);
  }
  for (const auto& [path, bytes] : expected.files)
    if (!found.files.contains(path)) lacking.push_back(path);
  for (const std::string& path : found.folders)
    if (!expected.folders.contains(path)) more.push_back(path + "/");
  for (const std::string& path : expected.folders)
    if (!found.folders.contains(path)) lacking.push_back(path + "/");
  std::string text;
  for (const auto& [what, paths] : {std::pair{"more ", &more}, {"lacking ", &lacking}, {"other bytes in ", &other}})
    if (!paths->empty()) text += (text.empty() ? "" : "; ") + std::string(what) + Joined(*paths);
  return text;
}

const std::vector<std::string>& ReplayedCalls() {
  static const std::vector<std::string> calls = [] {
    std::vector<std::string> names;
    for (const auto& entry : Handlers()) names.push_back(entry.first);
    return names;
  }();
  return calls;
}

Replay ReplayLog(std::string_view log, const std::string& folder, const FolderImage& before) {
  Model model(folder, before);
  Replay replay;
  std::size_t number = 0;
  for (std::size_t start = 0; start < log.size(); ++number) {
    const std::size_t end = std::min(log.find('\n', start), log.size());
    const std::string_view line = log.substr(start, end - start);
    start = end + 1;
    try {
      if (const std::optional<Call> call = ParseLine(line)) Carry(model, *call);
    } catch (const Unfollowable& why) {
      replay.problem = "line " + std::to_string(number + 1) + " of the log (" +
                       std::string(line.substr(0, 120)) + "): " + why.what();
      return replay;
    }
  }
  replay.left = model.Image(false);
  replay.durable = model.Image(true);
  for (const Pending& operation : model.PendingOperations())
    replay.landedAlone.push_back({operation.what, model.Image(true, &operation)});
  return replay;
}

PowerCut KilledRunWithPowerCut(const std::vector<std::string>& command, const std::string& folder,
                               const std::string& input, const std::string& call, int n) {
  const FolderImage before = ImageOf(folder);
  const ScratchFolder logFolder;
  const CallLog log{logFolder / "calls", ReplayedCalls()};
  PowerCut cut;
  cut.run = KilledRun(command, folder, input, call, n, &log);
  const Replay replay = ReplayLog(ReadFile(log.path), folder, before);
  const FolderImage left = ImageOf(folder);
  cut.problem = replay.problem;
  if (cut.problem.empty() && replay.left != left)
    cut.problem = "the replay of the log does not end in the folder the kill left: it has " +
                  ImageDifference(replay.left, left);
  // Each moment a power cut may leave that the kill does not, once.
  const auto add = [&](const std::string& what, const FolderImage& image) {
    if (image == left || std::ranges::any_of(cut.states, [&](const PowerCutState& s) { return s.image == image; }))
      return;
    cut.states.push_back({what + " (against the kill: " + ImageDifference(image, left) + ")", image});
  };
  add("every folder change that no fsync covered lost", replay.durable);
  for (const auto& [what, image] : replay.landedAlone)
    add("of the folder changes no fsync covered, only " + what + " kept", image);
  return cut;
}

}  // namespace testing_support
