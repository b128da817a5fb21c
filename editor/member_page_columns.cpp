// A section as a row of a parent list: its members as column paths and headers, and
// the text of one cell.
#include "editor/member_map_page.h"

#include "evaluators/expression_result.h"
#include "evaluators/language_text.h"
#include "evaluators/parse_context.h"
#include "evaluators/root_evaluator.h"

namespace {

const WCHAR kName[] = u"MemberMapEvaluator";

// Whether a nested evaluator adds columns: a flagged section is flattened, anything
// else only through a summary of its own.
bool HasColumns(const MemberInfo& member) {
  if (member.m_nested == nullptr) return false;
  if (member.m_nestedIsMemberMap) return true;
  WString summary;
  return member.m_nested->GetSummary(summary);
}

// The cell of `path` in `section`, read with `root`.
void CellText(MemberMapEvaluator& section, WString& result, const WString& path, RootEvaluator& root) {
  ParseContext context(path, root, kName);
  context.SplitVerb(u". \t");
  const WString& name = context.Verb();
  MemberMap& map = section.GetMemberMap();
  auto found = map.m_byName.find(name);
  if (found == map.m_byName.end()) context.RaiseError(u"No member named '" + name + u"' was found");
  const MemberInfo& member = found->second;
  if (member.m_kind == kMemberConstructed) {
    if (member.m_nested == nullptr) context.RaiseError(u"Member is known but is of an unrecognized type");
    member.m_nested->GetColumnText(result, context.Rest());
    return;
  }
  ExpressionResult value;
  section.Query(name, root, WString(), WString(), value);
  value.ToString(result, false);
}

}  // namespace

void MemberMapPage::DescribeColumns(std::vector<WString>& paths, std::vector<WString>& headers, const WString& prefix,
                                    const WString&) {
  for (const MemberOrderEntry& entry : m_section.GetMemberMap().m_order) {
    if (entry.m_kind == MemberOrderEntry::kSeparator) continue;
    const MemberInfo& member = m_section.AccessMemberInfo(entry.m_name);
    const WString path = JoinMemberPath(prefix, entry.m_name);
    if (member.m_kind == kMemberConstructed) {
      if (HasColumns(member)) member.m_nested->DescribeColumns(paths, headers, path, WString(member.m_caption));
      continue;
    }
    paths.push_back(path);
    headers.push_back(MemberLabel(member));
  }
}

void MemberMapPage::GetColumnText(WString& result, const WString& path) {
  const EvaluatorEditorState& state = m_section.EditorState();
  RootEvaluator* root = state.m_modelRoot != nullptr ? state.m_modelRoot : state.m_settingsWindow;
  if (root != nullptr) return CellText(m_section, result, path, *root);
  // A row read outside any window: the section answers as a root of its own.
  RootEvaluator own(m_section);
  CellText(m_section, result, path, own);
}

void MemberMapPage::ExecuteCommand(int) {}
