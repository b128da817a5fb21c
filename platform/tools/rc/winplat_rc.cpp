// winplat-rc: turns a program's resource list into a C++ source of its resource table
// (winplat/resources.h). The bytes stay in their files: the source takes them in at
// assembly time (.incbin), so large files cost no compile time.
//
//   winplat-rc LIST OUTPUT.cpp [DEPFILE]
//
// LIST has one resource a line, "TYPE ID FILE", and comment lines starting with '#':
//   BINARY 130 archive.bin      a named type (matched in upper case)
//   RT_DIALOG 103 dialog.bin    a numeric type by its name, or as a decimal number
//   RT_DIALOG 103 setup.dlg     a dialog description, made into DLGTEMPLATEEX bytes
//                               (compiled_resources.h gives its grammar)
//   RT_GROUP_ICON 117 sizes: 32x32 16x16    an icon group of these sizes, no images
// ID is a number from 1 to 65535; FILE (the rest of the line) is relative to the list's
// folder unless absolute; an empty file is an empty resource. DEPFILE names the list and the files, for
// the build to redo the table when one changes. Exit status 1 with the reason on error.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "compiled_resources.h"

namespace {

namespace fs = std::filesystem;

struct Entry {
  std::string typeName;  // upper case; empty for a numeric type
  unsigned typeId = 0;
  unsigned id = 0;
  std::string file;  // absolute
  std::uintmax_t size = 0;
  std::uint64_t digest = 0;
  bool made = false;  // bytes made here rather than taken from the file
  std::vector<unsigned char> bytes;
};

const std::map<std::string, unsigned> kNumericTypes = {
    {"RT_ICON", 3}, {"RT_DIALOG", 5}, {"RT_RCDATA", 10}, {"RT_GROUP_ICON", 14}, {"RT_MANIFEST", 24}};

[[noreturn]] void Fail(const std::string& why) { throw std::runtime_error(why); }

bool ParseNumber(const std::string& text, unsigned long max, unsigned& out) {
  if (text.empty() || text.size() > 10 || text.find_first_not_of("0123456789") != std::string::npos) return false;
  unsigned long n = std::strtoul(text.c_str(), nullptr, 10);
  if (n == 0 || n > max) return false;
  out = static_cast<unsigned>(n);
  return true;
}

// FNV-1a over the file, so that the generated source changes whenever a file does.
std::uint64_t DigestOf(const std::vector<unsigned char>& bytes) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char b : bytes) {
    h ^= b;
    h *= 0x100000001b3ull;
  }
  return h;
}

std::uint64_t DigestOf(const std::string& path, std::uintmax_t& size) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read " + path);
  std::uint64_t h = 0xcbf29ce484222325ull;
  size = 0;
  std::vector<char> buffer(1 << 16);
  while (in.read(buffer.data(), buffer.size()) || in.gcount() > 0) {
    for (std::streamsize i = 0; i < in.gcount(); ++i) {
      h ^= static_cast<unsigned char>(buffer[i]);
      h *= 0x100000001b3ull;
    }
    size += static_cast<std::uintmax_t>(in.gcount());
  }
  if (in.bad()) Fail("cannot read " + path);
  return h;
}

std::vector<Entry> ReadList(const std::string& listPath) {
  std::ifstream in(listPath);
  if (!in) Fail("cannot read " + listPath);
  const fs::path folder = fs::absolute(listPath).parent_path();
  std::vector<Entry> entries;
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    const std::string where = listPath + ":" + std::to_string(number) + ": ";
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream words(line);
    std::string type, id;
    if (!(words >> type) || type[0] == '#') continue;
    Entry e;
    if (!(words >> id) || !ParseNumber(id, 65535, e.id)) Fail(where + "an id from 1 to 65535 must follow the type");
    std::string file;
    std::getline(words, file);
    file.erase(0, file.find_first_not_of(" \t"));
    file.erase(file.find_last_not_of(" \t") + 1);
    if (file.empty()) Fail(where + "a file must follow the id");
    if (auto known = kNumericTypes.find(type); known != kNumericTypes.end()) {
      e.typeId = known->second;
    } else if (!ParseNumber(type, 65535, e.typeId)) {
      for (char c : type)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
          Fail(where + "the type " + type + " is not a name");
      for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      e.typeName = type;
    }
    for (const Entry& other : entries)
      if (other.typeName == e.typeName && other.typeId == e.typeId && other.id == e.id)
        Fail(where + "the resource " + type + " " + id + " is listed twice");
    if (e.typeName.empty() && e.typeId == 14 && file.rfind("sizes:", 0) == 0) {
      try {
        e.bytes = winplat::rc::IconGroupOfSizes(file.substr(6));
      } catch (const std::runtime_error& error) {
        Fail(where + error.what());
      }
      e.made = true;
    } else {
      e.file = fs::absolute(folder / file).lexically_normal().string();
      if (e.typeName.empty() && e.typeId == 5 && fs::path(e.file).extension() == ".dlg") {
        e.bytes = winplat::rc::CompileDialog(e.file);
        e.made = true;
      }
    }
    if (e.made) {
      e.size = e.bytes.size();
      e.digest = DigestOf(e.bytes);
    } else {
      e.digest = DigestOf(e.file, e.size);
    }
    entries.push_back(e);
  }
  return entries;
}

// The text as a C++ string literal.
std::string Literal(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"')
      out += std::string("\\") + c;
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out + "\"";
}

// The text as an assembler string (the same escapes).
std::string AsmString(const std::string& text) { return Literal(text); }

std::string Source(const std::string& listPath, const std::vector<Entry>& entries) {
  std::ostringstream out;
  out << "// Made by winplat-rc from " << listPath << "; do not edit.\n"
      << "#include \"winplat/resources.h\"\n\n"
      // Each resource's size is checked where it is assembled. Clang's integrated
      // assembler cannot evaluate ". - label" in an .if after .incbin; there .org at the
      // size fails for a file that grew.
      << "#if defined(__clang__)\n"
      << "#define WINPLAT_RC_SIZE(label, size) \".org \" label \" + \" size \"\\n\"\n"
      << "#else\n"
      << "#define WINPLAT_RC_SIZE(label, size) \\\n"
      << "  \".if . - \" label \" - \" size \"\\n.error \\\"\" label \" changed size since winplat-rc read "
         "it\\\"\\n.endif\\n\"\n"
      << "#endif\n\n";
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const std::string label = "winplat_resource_" + std::to_string(i);
    char digest[17];
    std::snprintf(digest, sizeof digest, "%016llx", static_cast<unsigned long long>(e.digest));
    std::ostringstream text;
    text << "# fnv1a64 " << digest << "\n"
         << ".section .rodata.winplat_resources,\"a\",@progbits\n"
         << ".balign 16\n"
         << label << ":\n";
    if (e.made) {
      for (size_t at = 0; at < e.bytes.size(); at += 16) {
        text << ".byte ";
        for (size_t k = at; k < std::min(at + 16, e.bytes.size()); ++k)
          text << (k > at ? "," : "") << static_cast<unsigned>(e.bytes[k]);
        text << "\n";
      }
    } else {
      text << ".incbin " << AsmString(e.file) << "\n";
    }
    out << "asm(" << Literal(text.str()) << " WINPLAT_RC_SIZE(\"" << label << "\", \"" << e.size
        << "\") \".previous\\n\");\n"
        << "extern \"C\" const unsigned char " << label << "[];\n";
  }
  out << "\nnamespace {\n\nconst winplat::ResourceEntry kEntries[] = {\n";
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    out << "    {" << (e.typeName.empty() ? "nullptr" : Literal(e.typeName)) << ", " << e.typeId << ", " << e.id
        << ", winplat_resource_" << i << ", " << e.size << "u},\n";
  }
  if (entries.empty()) out << "    {nullptr, 0, 0, nullptr, 0},\n";
  out << "};\n\n}  // namespace\n\n"
      << "extern \"C\" const winplat::ResourceTable winplat_program_resources = {kEntries, " << entries.size()
      << "};\n";
  return out.str();
}

// Make's form of a path in a dependency line.
std::string DepPath(const std::string& path) {
  std::string out;
  for (char c : path) {
    if (c == ' ' || c == '#' || c == '\\') out += '\\';
    if (c == '$') out += '$';
    out += c;
  }
  return out;
}

// Replaces the file whole, so a failed run leaves the old one.
void WriteWhole(const std::string& path, const std::string& text) {
  const std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!(out << text) || !out.flush()) Fail("cannot write " + temporary);
  }
  std::error_code ec;
  fs::rename(temporary, path, ec);
  if (ec) Fail("cannot write " + path + ": " + ec.message());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || argc > 4) {
    std::fprintf(stderr, "usage: winplat-rc LIST OUTPUT.cpp [DEPFILE]\n");
    return 64;
  }
  try {
    const std::vector<Entry> entries = ReadList(argv[1]);
    WriteWhole(argv[2], Source(argv[1], entries));
    if (argc == 4) {
      std::string deps = DepPath(argv[2]) + ": " + DepPath(fs::absolute(argv[1]).string());
      for (const Entry& e : entries)
        if (!e.file.empty()) deps += " \\\n  " + DepPath(e.file);
      WriteWhole(argv[3], deps + "\n");
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "winplat-rc: %s\n", e.what());
    return 1;
  }
  return 0;
}
