#include "editor/window_ok.h"

#include <algorithm>
#include <string>

#include "VoRarEzu/text/number_text.h"
#include "editor/member_map_page.h"
#include "evaluators/member_map.h"
#include "evaluators/sorted_list_base.h"

namespace {

// Deeper than any settings tree.
constexpr int kMaxTreeDepth = 64;

WString Joined(const WString& path, const WString& name) { return path.empty() ? name : path + u"." + name; }

void CollectWaiting(Evaluator& node, const WString& path, int depth, std::vector<WString>& paths) {
  if (depth > kMaxTreeDepth) return;
  if (auto* section = dynamic_cast<MemberMapEvaluator*>(&node)) {
    for (MemberInfo* member : OrderedMembers(section->GetMemberMap()))
      if (member->m_kind == kMemberConstructed && member->m_nested != nullptr)
        CollectWaiting(*member->m_nested, Joined(path, WString(member->m_name)), depth + 1, paths);
  } else if (auto* list = dynamic_cast<SortedListEvaluatorBase*>(&node)) {
    if (list->PendingHandedBack()) paths.push_back(path);
    for (uint32_t i = 0; i < list->EntryCount(); ++i)
      CollectWaiting(list->EntryAt(i), Joined(path, UIntToWideString(list->EntryIdAt(i))), depth + 1, paths);
  }
}

std::string WindowTitle(HWND window) {
  std::string title(static_cast<size_t>(std::max(0, GetWindowTextLengthA(window))) + 1, '\0');
  title.resize(static_cast<size_t>(std::max(0, GetWindowTextA(window, title.data(), static_cast<int>(title.size())))));
  return title;
}

int Ask(HWND window, const WString& text, UINT type) {
  return MessageBoxA(window, CodePageText(text, GetACP()).Data(), WindowTitle(window).c_str(), type);
}

}  // namespace

std::vector<WString> ListsWithWaitingEntries(Evaluator& node, const WString& path) {
  std::vector<WString> paths;
  CollectWaiting(node, path, 0, paths);
  return paths;
}

bool ReadyToSave(RootEvaluator& root, HWND window) {
  Evaluator* owner = root.Window().m_owner;
  if (owner == nullptr) return true;
  WString error;
  if (!owner->CheckForSaving(error)) {
    Ask(window, error, MB_OK | MB_ICONERROR);
    return false;
  }
  const std::vector<WString> waiting = ListsWithWaitingEntries(*owner);
  if (waiting.empty()) return true;
  WString lists;
  for (const WString& path : waiting) lists += u"\r\n    " + path;
  const WString question =
      waiting.size() == 1
          ? u"An entry taken out of its list waits to be added again; it is not among the settings that would be "
            u"saved. Add on the list's page opens it. The list:" +
                lists + u"\r\n\r\nSave the settings without it? (No: back to the window.)"
          : u"Entries taken out of their lists wait to be added again; they are not among the settings that would "
            u"be saved. Add on a list's page opens its entry. The lists:" +
                lists + u"\r\n\r\nSave the settings without them? (No: back to the window.)";
  return Ask(window, question, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) == IDYES;
}
