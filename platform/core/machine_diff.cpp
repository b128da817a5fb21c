#include "winplat/machine_diff.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "winplat/machine.h"
#include "winplat/registry.h"
#include "winplat/whole_files.h"

namespace winplat {

namespace {

namespace fs = std::filesystem;

// Top-level entries that are not the machine's state, and those compared by content.
const std::set<std::string> kSkipped = {"transcript.log", "objects", "tmp", "registry", "meta"};

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Relative path -> "" for a folder, the content for a file, of every entry below the
// root outside kSkipped.
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  if (!fs::is_directory(root)) throw std::runtime_error("not a machine root: " + root.string());
  for (const fs::directory_entry& top : fs::directory_iterator(root)) {
    const std::string name = top.path().filename().string();
    // The reserve beside a shared file (WriteReservedFile) holds no state.
    if (kSkipped.count(name) || name.ends_with(".reserve")) continue;
    const auto add = [&](const fs::directory_entry& entry) {
      const std::string relative = fs::relative(entry.path(), root).generic_string();
      if (entry.is_directory() && !entry.is_symlink())
        tree[relative + "/"] = "";
      else
        tree[relative] = ReadAll(entry.path());
    };
    add(top);
    if (top.is_directory() && !top.is_symlink())
      for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top.path())) add(entry);
  }
  return tree;
}

// "[key path]" -> the key's lines (security, values) of each hive file, by hive name.
std::map<std::string, std::string> HiveKeys(const fs::path& root) {
  std::map<std::string, std::string> keys;
  const fs::path folder = root / "registry";
  if (!fs::is_directory(folder)) return keys;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".hive") continue;
    const std::string hive = entry.path().stem().string();
    std::istringstream lines(ReadAll(entry.path()));
    std::string line, current;
    std::getline(lines, line);  // the header: size and checksum of the rest
    while (std::getline(lines, line)) {
      if (!line.empty() && line[0] == '[') {
        current = hive + " " + line;
        keys[current];
      } else if (!current.empty()) {
        keys[current] += line + "\n";
      }
    }
  }
  return keys;
}

// Windows path -> security text of meta/fs.db, for paths that exist in the root.
std::map<std::string, std::string> FileSecurity(const fs::path& root) {
  std::map<std::string, std::string> entries;
  std::ifstream in(root / "meta" / "fs.db", std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    const size_t tab = line.find('\t');
    if (tab == std::string::npos) continue;
    const std::string path = line.substr(tab + 1);
    // Drive paths only ("C:\..."); others cannot be checked here and are kept.
    if (path.size() >= 3 && path[1] == ':' && path[2] == '\\') {
      std::string relative = "drive_" + std::string(1, static_cast<char>(std::tolower(path[0])));
      for (size_t i = 2; i < path.size(); ++i) relative += path[i] == '\\' ? '/' : path[i];
      std::error_code error;
      if (!fs::exists(root / relative, error)) continue;
    }
    entries[path] = line.substr(0, tab);
  }
  return entries;
}

// Adds "<what> added|removed|changed: <name>" lines for two maps.
void Compare(const std::map<std::string, std::string>& before, const std::map<std::string, std::string>& after,
             const std::string& what, std::vector<std::string>& out, bool folders = false) {
  const auto kind = [&](const std::string& name) {
    return folders ? (name.back() == '/' ? std::string("folder") : std::string("file")) : what;
  };
  const auto shown = [&](const std::string& name) {
    return folders && name.back() == '/' ? name.substr(0, name.size() - 1) : name;
  };
  for (const auto& [name, content] : before) {
    auto found = after.find(name);
    if (found == after.end())
      out.push_back(kind(name) + " removed: " + shown(name));
    else if (found->second != content)
      out.push_back(kind(name) + " changed: " + shown(name));
  }
  for (const auto& [name, content] : after)
    if (!before.count(name)) out.push_back(kind(name) + " added: " + shown(name));
}

}  // namespace

void SnapshotMachine(const std::string& folder) {
  // A hive is written on first use: make the machine's and the current user's real
  // before copying, so that a later first use shows no keys as added.
  Registry().Exists("HKLM\\SOFTWARE");
  Registry().Exists("HKCU\\Software");
  FlushMachineFiles();
  std::error_code error;
  if (fs::exists(folder, error)) throw std::runtime_error("snapshot folder exists: " + folder);
  fs::create_directories(folder, error);
  if (!error) {
    for (const fs::directory_entry& top : fs::directory_iterator(RootPath(), error)) {
      const std::string name = top.path().filename().string();
      if (name == "tmp" || name == "objects") continue;
      fs::copy(top.path(), fs::path(folder) / name, fs::copy_options::recursive | fs::copy_options::copy_symlinks,
               error);
      if (error) break;
    }
  }
  if (error) throw std::runtime_error("cannot copy the machine to " + folder + ": " + error.message());
}

std::vector<std::string> DiffMachines(const std::string& before, const std::string& after) {
  FlushMachineFiles();  // what this process holds counts as the machine's
  std::vector<std::string> out;
  Compare(Tree(before), Tree(after), "", out, true);
  Compare(HiveKeys(before), HiveKeys(after), "key", out);
  Compare(FileSecurity(before), FileSecurity(after), "security", out);
  return out;
}

}  // namespace winplat
