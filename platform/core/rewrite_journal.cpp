// Files rewritten in their place, kept whole by a journal (whole_files.h). The journal
// of a file is named by its device and inode, so that every name of the file finds it:
// "rewrite <old size> <new size>\n", the bytes of the old text that the new one is
// written over (as many as the shorter text has), then the new text. A journal cut
// short while it was written is shorter than its header says; the file was not touched.
// A rewrite writes the new text from the file's start (after taking the room for a
// longer one: zeros), then cuts off a shorter one's old tail. Until the new text is
// there whole, each byte it covers is the old text's or the new one's (a zero past the
// old end), and the file keeps its old size (a longer text: up to the new size) and
// its old tail: a file found so beside its journal is a rewrite cut short, whose old
// text is the journal's part and its own tail. One that holds the new text whole has
// it. Anything else was changed by another since, and is left as it is.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>

#include "winplat/faults.h"
#include "winplat/machine.h"
#include "winplat/whole_files.h"

namespace winplat {

namespace {

std::string JournalPath(const struct stat& st) {
  return RootFile("meta/rewrites/" + std::to_string(st.st_dev) + "." + std::to_string(st.st_ino));
}

// The journal path of the file open as `fd`; "" when it cannot be told.
std::string JournalOf(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 ? JournalPath(st) : "";
}

// What a journal holds: the old text's size and its bytes under the new text, the new
// text.
struct Journal {
  size_t oldSize = 0;
  std::string under;
  std::string text;
};

std::string JournalHeader(size_t old, size_t text) {
  return "rewrite " + std::to_string(old) + " " + std::to_string(text) + "\n";
}

// The journal at `path`; nullopt when it is missing, cannot be read or was cut short.
std::optional<Journal> ReadJournal(const std::string& path) {
  std::string bytes;
  if (ReadFileWhole(path, bytes) != 0) return std::nullopt;
  unsigned long long old = 0, text = 0;
  if (std::sscanf(bytes.c_str(), "rewrite %llu %llu\n", &old, &text) != 2) return std::nullopt;
  const std::string header = JournalHeader(old, text);
  const unsigned long long under = std::min(old, text);
  if (bytes.compare(0, header.size(), header) != 0 || bytes.size() - header.size() != under + text) return std::nullopt;
  return Journal{static_cast<size_t>(old), bytes.substr(header.size(), under), bytes.substr(header.size() + under)};
}

int ReadAll(int fd, std::string& text) {
  text.clear();
  if (lseek(fd, 0, SEEK_SET) != 0) return errno;
  return ReadToEnd(fd, text);
}

int Sync(int fd) {
  while (fsync(fd) != 0)
    if (errno != EINTR) return errno;
  return 0;
}

// A step of a rewrite: the tests' point before it, and the failure a rule gives it.
int Step(const char* step) { return Faults().Check("RewriteOpenFile", step) ? EIO : 0; }

// What the file holding `now` is beside its journal.
enum class Found { kNew, kCut, kOther };

Found Judge(const std::string& now, const Journal& journal) {
  const std::string& text = journal.text;
  if (now.compare(0, text.size(), text) == 0 && (now.size() == text.size() || now.size() == journal.oldSize))
    return Found::kNew;
  if (now.size() < journal.oldSize || now.size() > std::max(journal.oldSize, text.size())) return Found::kOther;
  for (size_t i = 0; i < std::min(now.size(), text.size()); ++i) {
    const char old = i < journal.under.size() ? journal.under[i] : '\0';
    if (now[i] != old && now[i] != text[i]) return Found::kOther;
  }
  return Found::kCut;
}

// The old text of a rewrite cut short: the journal's part and the file's own tail.
std::string OldText(const std::string& now, const Journal& journal) {
  const size_t under = journal.under.size();
  return journal.under + now.substr(under, journal.oldSize - under);
}

// Makes the file open as `fd`, holding `now`, hold `text`: only the bytes that differ
// are written, then its size is set. 0 or the errno.
int PutText(int fd, const std::string& now, const std::string& text) {
  for (size_t at = 0; at < text.size();) {
    if (at < now.size() && now[at] == text[at]) {
      ++at;
      continue;
    }
    size_t end = at + 1;
    while (end < text.size() && (end >= now.size() || now[end] != text[end])) ++end;
    if (const int error = WriteAllAt(fd, text.data() + at, end - at, static_cast<off_t>(at))) return error;
    at = end;
  }
  if (now.size() > text.size())
    while (ftruncate(fd, static_cast<off_t>(text.size())) != 0)
      if (errno != EINTR) return errno;
  return Sync(fd);
}

// Settles the rewrite of the file open for reading and writing as `fd`, whose journal
// is `journal` at `path`: the old text put back when it was cut short, the rest of the
// old one cut off when the new one is whole; then the journal goes. 0 or the errno (the
// journal then stays).
int Settle(int fd, const Journal& journal, const std::string& path) {
  std::string now;
  int error = ReadAll(fd, now);
  const Found found = error ? Found::kOther : Judge(now, journal);
  if (found == Found::kCut && (error = Step("put back")) == 0) error = PutText(fd, now, OldText(now, journal));
  if (found == Found::kNew && now.size() != journal.text.size()) error = PutText(fd, now, journal.text);
  if (!error) unlink(path.c_str());
  return error;
}

// Writes the journal `text` at `path`, on the disk; 0 or the errno, and then no journal.
int WriteJournal(const std::string& path, const std::string& head, const std::string& text) {
  mkdir(RootFile("meta").c_str(), 0755);
  mkdir(RootFile("meta/rewrites").c_str(), 0700);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  int error = WriteAllAt(fd, head.data(), head.size(), 0);
  if (!error) error = Step("journal");
  if (!error) error = WriteAllAt(fd, text.data(), text.size(), static_cast<off_t>(head.size()));
  if (!error) error = Sync(fd);
  if (close(fd) != 0 && !error) error = errno;
  if (!error) error = SyncFolderOf(path);
  if (error) unlink(path.c_str());
  return error;
}

}  // namespace

int RewriteOpenFile(int fd, const std::string& old, const std::string& text) {
  struct stat st;
  if (fstat(fd, &st) != 0) return errno;
  const std::string path = JournalPath(st);
  const Journal journal{old.size(), old.substr(0, std::min(old.size(), text.size())), text};
  if (const int error = WriteJournal(path, JournalHeader(old.size(), text.size()) + journal.under, text)) return error;
  // The room for a longer text is taken first: a full disk or a size limit then fails
  // the rewrite before a byte of the text changes.
  int error = 0;
  if (static_cast<off_t>(text.size()) > st.st_size) error = posix_fallocate(fd, 0, static_cast<off_t>(text.size()));
  if (!error) error = Step("write");
  if (!error) error = WriteAllAt(fd, text.data(), text.size(), 0);
  if (!error && static_cast<off_t>(text.size()) < st.st_size) {
    error = Step("truncate");
    while (!error && ftruncate(fd, static_cast<off_t>(text.size())) != 0)
      if (errno != EINTR) error = errno;
  }
  if (!error) error = Sync(fd);
  if (!error) {
    unlink(path.c_str());
    return 0;
  }
  // The old text goes back; should that fail too, the journal settles it later as a
  // rewrite cut short.
  std::string now;
  if (ReadAll(fd, now) == 0 && Step("put back") == 0 && PutText(fd, now, old) == 0) unlink(path.c_str());
  return error;
}

bool RewriteCutShort(int fd) {
  const std::string journal = JournalOf(fd);
  struct stat st;
  return !journal.empty() && lstat(journal.c_str(), &st) == 0;
}

int SettleRewrite(int fd, const std::string& path) {
  struct stat held;
  if (fstat(fd, &held) != 0) return errno;
  const std::string journalPath = JournalPath(held);
  struct stat st;
  if (lstat(journalPath.c_str(), &st) != 0) return 0;
  const std::optional<Journal> journal = ReadJournal(journalPath);
  if (!journal) {
    unlink(journalPath.c_str());  // cut while it was written: the file was not touched
    return 0;
  }
  // The file is written through a descriptor of its own, which reads it too.
  const int writable = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (writable < 0) return errno;
  const int error = fstat(writable, &st) != 0                              ? errno
                    : st.st_dev != held.st_dev || st.st_ino != held.st_ino ? ESTALE
                                                                           : Settle(writable, *journal, journalPath);
  close(writable);
  return error;
}

int ReadRewrittenFile(int fd, std::string& text) {
  if (const int error = ReadAll(fd, text)) return error;
  const std::string path = JournalOf(fd);
  struct stat st;
  if (path.empty() || lstat(path.c_str(), &st) != 0) return 0;
  const std::optional<Journal> journal = ReadJournal(path);
  if (!journal) return 0;
  const Found found = Judge(text, *journal);
  if (found == Found::kCut) text = OldText(text, *journal);
  if (found == Found::kNew) text.resize(journal->text.size());
  return 0;
}

}  // namespace winplat
