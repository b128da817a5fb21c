// The open-file dialog of comdlg32. Nothing is shown: the answers come from the test or
// the UI script, and the dialog's checks of OFN_FILEMUSTEXIST and OFN_PATHMUSTEXIST run
// against the machine's files.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "win/win.h"
#include "winplat/paths.h"
#include "winplat/transcript.h"
#include "winplat/ui.h"

namespace {

thread_local DWORD t_extendedError = 0;

BOOL Fail(DWORD code) {
  t_extendedError = code;
  return FALSE;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

bool IsFolder(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFile(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Why the dialog would turn the path down under these flags; empty when it takes it.
std::string Refusal(const std::string& path, DWORD flags) {
  if (flags & (OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST)) {
    const size_t slash = path.find_last_of('\\');
    if (slash != std::string::npos && !IsFolder(path.substr(0, slash + 1))) return "no such folder";
  }
  if ((flags & OFN_FILEMUSTEXIST) && !IsFile(path)) return "no such file";
  return "";
}

// The last component: what follows the last backslash, else the drive's colon.
std::string TitleOf(const std::string& path) {
  const size_t cut = path.find_last_of("\\:");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

// The checks of either form before anything is asked; false, the error set, when refused.
template <typename Ofn>
bool Accepts(const Ofn* ofn, size_t nt4Size) {
  t_extendedError = 0;
  if (ofn == nullptr) return Fail(CDERR_INITIALIZATION);
  if (ofn->lStructSize != sizeof(Ofn) && ofn->lStructSize != nt4Size) return Fail(CDERR_STRUCTSIZE);
  if (ofn->lpstrFile == nullptr) return Fail(CDERR_INITIALIZATION);
  return true;
}

}  // namespace

BOOL WINAPI GetOpenFileNameA(LPOPENFILENAMEA ofn) {
  if (!Accepts(ofn, OPENFILENAME_SIZE_VERSION_400A)) return FALSE;
  const DWORD size = ofn->lStructSize;

  const std::string title = ofn->lpstrTitle ? ofn->lpstrTitle : "Open";
  char call[96];
  std::snprintf(call, sizeof call, " owner 0x%08lX flags 0x%08X size %u",
                static_cast<unsigned long>(reinterpret_cast<ULONG_PTR>(ofn->hwndOwner)), ofn->Flags, size);
  // The dialog stays up while it turns answers down; it ends with one it takes.
  for (;;) {
    winplat::UiDriver::PathAnswer answer = winplat::Ui().TakeOpenFileAnswer(title);
    std::string text =
        Quoted(title) + call + " -> " + (answer.path ? Quoted(*answer.path) : "cancel") + " " + answer.how;
    if (!answer.path) {
      winplat::Transcript().Append("OpenFile", text);
      return FALSE;
    }
    const std::string& path = *answer.path;
    const std::string refusal = Refusal(path, ofn->Flags);
    if (!refusal.empty()) {
      winplat::Transcript().Append("OpenFile", text + ", turned down: " + refusal);
      continue;
    }
    const size_t needed = path.size() + 1;
    if (needed > ofn->nMaxFile) {
      winplat::Transcript().Append("OpenFile", text + ", buffer too small");
      if (ofn->nMaxFile >= sizeof(WORD)) {
        const WORD word = static_cast<WORD>(needed);
        std::memcpy(ofn->lpstrFile, &word, sizeof word);
      }
      return Fail(FNERR_BUFFERTOOSMALL);
    }
    winplat::Transcript().Append("OpenFile", text);
    std::memcpy(ofn->lpstrFile, path.c_str(), needed);
    if (ofn->lpstrFileTitle != nullptr && ofn->nMaxFileTitle > 0) {
      const std::string name = TitleOf(path).substr(0, ofn->nMaxFileTitle - 1);
      std::memcpy(ofn->lpstrFileTitle, name.c_str(), name.size() + 1);
    }
    return TRUE;
  }
}

BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW ofn) {
  if (!Accepts(ofn, OPENFILENAME_SIZE_VERSION_400W)) return FALSE;
  const DWORD size = ofn->lStructSize;
  // The ANSI dialog asked alike; what it gives comes back in UTF-16.
  const std::string title = ofn->lpstrTitle ? winplat::WideToAnsi(ofn->lpstrTitle) : std::string();
  std::string file(ofn->nMaxFile, '\0');
  std::string fileTitle(ofn->nMaxFileTitle, '\0');
  OPENFILENAMEA narrow{};
  narrow.lStructSize = size == sizeof(OPENFILENAMEW) ? static_cast<DWORD>(sizeof(OPENFILENAMEA))
                                                     : static_cast<DWORD>(OPENFILENAME_SIZE_VERSION_400A);
  narrow.hwndOwner = ofn->hwndOwner;
  narrow.lpstrFile = file.data();
  narrow.nMaxFile = ofn->nMaxFile;
  narrow.lpstrFileTitle = ofn->lpstrFileTitle != nullptr ? fileTitle.data() : nullptr;
  narrow.nMaxFileTitle = ofn->nMaxFileTitle;
  narrow.lpstrTitle = ofn->lpstrTitle ? title.c_str() : nullptr;
  narrow.Flags = ofn->Flags;
  if (!GetOpenFileNameA(&narrow)) {
    // The size needed, in the first two bytes as there.
    if (t_extendedError == FNERR_BUFFERTOOSMALL && file.size() >= sizeof(WORD))
      std::memcpy(ofn->lpstrFile, file.data(), sizeof(WORD));
    return FALSE;
  }
  const std::u16string path = winplat::AnsiToWide(file.c_str());
  if (path.size() + 1 > ofn->nMaxFile) {
    ofn->lpstrFile[0] = static_cast<WCHAR>(path.size() + 1);
    return Fail(FNERR_BUFFERTOOSMALL);
  }
  std::copy(path.c_str(), path.c_str() + path.size() + 1, ofn->lpstrFile);
  if (ofn->lpstrFileTitle != nullptr && ofn->nMaxFileTitle > 0) {
    const std::u16string name = winplat::AnsiToWide(fileTitle.c_str()).substr(0, ofn->nMaxFileTitle - 1);
    std::copy(name.c_str(), name.c_str() + name.size() + 1, ofn->lpstrFileTitle);
  }
  return TRUE;
}

DWORD WINAPI CommDlgExtendedError() { return t_extendedError; }
