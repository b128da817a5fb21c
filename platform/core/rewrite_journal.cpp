// Files rewritten in their place, kept whole by a journal (whole_files.h). The journal
// of a file is named by its device and inode, so that every name of the file finds it:
// "rewrite <old size> <new size> <birth> <old digest>\n", the bytes of the old text that
// the new one is written over (as many as the shorter text has), then the new text.
// <birth> is the file's birth time as the host keeps it ("<seconds>.<nanoseconds>", "-"
// where its file system keeps none), <old digest> the CRC-32 of the whole old text (8
// hex digits): a journal belongs to the file born then, while it holds the old text or
// one the rewrite made of it. (An older machine's journal has neither field.) A journal
// cut short while it was written is shorter than its header says; the file was not
// touched.
// A rewrite writes the new text from the file's start (after taking the room for a
// longer one: zeros), then cuts off a shorter one's old tail. Until the new text is
// there whole, each byte it covers is the old text's or the new one's (a zero past the
// old end), and the file keeps its old size (a longer text: up to the new size) and
// its old tail: a file found so beside its journal is a rewrite cut short, whose old
// text is the journal's part and its own tail. One that holds the new text whole has
// it. Anything else (another file on the inode, or a text written since by another
// road) is not the journal's: the journal goes unread, the file stays as it is.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "winplat/faults.h"
#include "winplat/hex.h"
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

// The birth time of the file open as `fd` as the journal writes it; "-" when its file
// system keeps none.
std::string BirthOf(int fd) {
  struct statx st;
  if (statx(fd, "", AT_EMPTY_PATH, STATX_BTIME, &st) != 0 || !(st.stx_mask & STATX_BTIME)) return "-";
  char text[48];
  std::snprintf(text, sizeof text, "%lld.%09u", static_cast<long long>(st.stx_btime.tv_sec), st.stx_btime.tv_nsec);
  return text;
}

std::string DigestText(const std::string& text) {
  char digest[9];
  std::snprintf(digest, sizeof digest, "%08" PRIx32, Crc32(text));
  return digest;
}

// What a journal holds: the old text's size and its bytes under the new text, the new
// text; the file's birth and the old text's digest ("" in an older machine's journal).
struct Journal {
  size_t oldSize = 0;
  std::string under;
  std::string text;
  std::string birth;
  std::string oldDigest;
};

std::string JournalHeader(size_t old, size_t text, const std::string& birth, const std::string& digest) {
  std::string header = "rewrite " + std::to_string(old) + " " + std::to_string(text);
  if (!digest.empty()) header += " " + birth + " " + digest;
  return header + "\n";
}

// A size of the header: decimal digits only, within what a text can have.
bool ParseSize(const std::string& word, size_t& size) {
  if (word.empty() || word.size() > 19 || word.find_first_not_of("0123456789") != std::string::npos) return false;
  size = static_cast<size_t>(std::strtoull(word.c_str(), nullptr, 10));
  return true;
}

// What the journal `bytes` holds; false when it is damaged or was cut short while it was
// written: its sizes are checked against what it holds before a byte is taken.
bool ParseJournal(const std::string& bytes, Journal& journal) {
  const size_t end = bytes.find('\n');
  if (end == std::string::npos || end > 100) return false;
  std::istringstream words(bytes.substr(0, end));
  std::string word, old, text, birth, digest, more;
  if (!(words >> word >> old >> text) || word != "rewrite") return false;
  if (words >> birth && !(words >> digest)) return false;
  if (words >> more) return false;
  size_t oldSize = 0, textSize = 0;
  if (!ParseSize(old, oldSize) || !ParseSize(text, textSize)) return false;
  const std::string header = JournalHeader(oldSize, textSize, birth, digest);
  if (bytes.compare(0, header.size(), header) != 0) return false;  // written otherwise than a rewrite writes it
  if (!digest.empty() && (digest.size() != 8 || digest.find_first_not_of("0123456789abcdef") != std::string::npos))
    return false;
  const size_t held = bytes.size() - header.size(), under = std::min(oldSize, textSize);
  if (textSize > held || under != held - textSize) return false;
  journal = Journal{oldSize, bytes.substr(header.size(), under), bytes.substr(header.size() + under), birth, digest};
  return true;
}

// The journal at `path`: 0 with `journal`; ENOENT when there is none; EBADMSG when it is
// damaged or was cut short while it was written (it names no text); else the errno it
// cannot be read with.
int ReadJournal(const std::string& path, Journal& journal) {
  std::string bytes;
  if (const int error = ReadFileWhole(path, bytes)) return error;
  return ParseJournal(bytes, journal) ? 0 : EBADMSG;
}

// The whole file open as `fd`, from its start, wherever its position is.
int ReadAll(int fd, std::string& text) {
  text.clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = pread(fd, buffer, sizeof buffer, static_cast<off_t>(text.size()));
    if (n == 0) return 0;
    if (n > 0)
      text.append(buffer, static_cast<size_t>(n));
    else if (errno != EINTR)
      return errno;
  }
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

// The old text of a rewrite cut short: the journal's part and the file's own tail.
std::string OldText(const std::string& now, const Journal& journal) {
  const size_t under = journal.under.size();
  return journal.under + now.substr(under, journal.oldSize - under);
}

// The file born at `birth` holding `now`, beside its journal.
Found Judge(const std::string& now, const std::string& birth, const Journal& journal) {
  if (!journal.oldDigest.empty() && journal.birth != "-" && birth != "-" && birth != journal.birth)
    return Found::kOther;  // another file, on the inode of the journal's
  const std::string& text = journal.text;
  // The tail past the new text is the old one's, as its digest says.
  const auto oldTail = [&] {
    return journal.oldDigest.empty() || DigestText(OldText(now, journal)) == journal.oldDigest;
  };
  if (now.compare(0, text.size(), text) == 0 &&
      (now.size() == text.size() || (now.size() == journal.oldSize && oldTail())))
    return Found::kNew;
  if (now.size() < journal.oldSize || now.size() > std::max(journal.oldSize, text.size())) return Found::kOther;
  for (size_t i = 0; i < std::min(now.size(), text.size()); ++i) {
    const char old = i < journal.under.size() ? journal.under[i] : '\0';
    if (now[i] != old && now[i] != text[i]) return Found::kOther;
  }
  return oldTail() ? Found::kCut : Found::kOther;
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
// old one cut off when the new one is whole, nothing done to another text; then the
// journal goes. 0 or the errno (the journal then stays).
int Settle(int fd, const Journal& journal, const std::string& path) {
  std::string now;
  int error = ReadAll(fd, now);
  const Found found = error ? Found::kOther : Judge(now, BirthOf(fd), journal);
  if (found == Found::kCut && (error = Step("put back")) == 0) error = PutText(fd, now, OldText(now, journal));
  if (found == Found::kNew && now.size() != journal.text.size()) error = PutText(fd, now, journal.text);
  if (!error) unlink(path.c_str());
  return error;
}

// Writes the journal `text` at `path` with the mode `mode`, on the disk; 0 or the errno,
// and then no journal. Its folder may be passed through, not listed, by other users:
// one who may read a file may read its journal.
int WriteJournal(const std::string& path, const std::string& head, const std::string& text, mode_t mode) {
  mkdir(RootFile("meta").c_str(), 0755);
  mkdir(RootFile("meta/rewrites").c_str(), 0711);
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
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
  const Journal journal{old.size(), old.substr(0, std::min(old.size(), text.size())), text, BirthOf(fd),
                        DigestText(old)};
  const std::string head = JournalHeader(old.size(), text.size(), journal.birth, journal.oldDigest);
  if (const int error = WriteJournal(path, head + journal.under, text, 0600 | (st.st_mode & 0044))) return error;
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
  struct stat st;
  return fstat(fd, &st) == 0 && RewriteCutShort(st);
}

bool RewriteCutShort(const struct stat& st) {
  struct stat journal;
  return lstat(JournalPath(st).c_str(), &journal) == 0;
}

void ForgetRewrite(int fd) {
  if (const std::string journal = JournalOf(fd); !journal.empty()) unlink(journal.c_str());
}

int SettleRewrite(int fd, const std::string& path) {
  struct stat held;
  if (fstat(fd, &held) != 0) return errno;
  const std::string journalPath = JournalPath(held);
  struct stat st;
  if (lstat(journalPath.c_str(), &st) != 0) return 0;
  Journal journal;
  if (const int error = ReadJournal(journalPath, journal)) {
    if (error == ENOENT) return 0;
    if (error != EBADMSG) {
      MachineFileFailure("read the rewrite journal", journalPath, error);
      return error;
    }
    unlink(journalPath.c_str());  // cut while it was written (the file was not touched), or damaged
    return 0;
  }
  // The file is written through a descriptor of its own, which reads it too; `path` may
  // be a link to it (of /proc/self/fd): what it opens is checked to be the file.
  const int writable = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (writable < 0) return errno;
  const int error = fstat(writable, &st) != 0                              ? errno
                    : st.st_dev != held.st_dev || st.st_ino != held.st_ino ? ESTALE
                                                                           : Settle(writable, journal, journalPath);
  close(writable);
  return error;
}

int ReadRewrittenFile(int fd, std::string& text, bool* torn) {
  if (torn) *torn = false;
  if (const int error = ReadAll(fd, text)) return error;
  const std::string path = JournalOf(fd);
  struct stat st;
  if (path.empty() || lstat(path.c_str(), &st) != 0) return 0;
  Journal journal;
  if (const int error = ReadJournal(path, journal)) return error == ENOENT || error == EBADMSG ? 0 : error;
  const Found found = Judge(text, BirthOf(fd), journal);
  const std::string bytes = found == Found::kOther ? std::string() : text;
  if (found == Found::kCut) text = OldText(text, journal);
  if (found == Found::kNew) text.resize(journal.text.size());
  if (torn) *torn = found != Found::kOther && text != bytes;
  return 0;
}

}  // namespace winplat
