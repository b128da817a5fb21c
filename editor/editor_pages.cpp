#include "editor/member_map_page.h"
#include "editor/password_page.h"
#include "evaluators/password_evaluator.h"
#include "evaluators/sorted_list_base.h"

namespace {

// Lists, event lists and client keys until their own pages come: a parent page's
// reset (its refresh in a non-zero mode) resets them too.
class PendingPage : public EvaluatorPage {
 public:
  using EvaluatorPage::EvaluatorPage;
  void RefreshControls(int mode) override {
    if (mode != 0) Owner().SetDefaults(true);
  }
};

// A list shown as one column of a parent list: "<caption> entries", its summary as
// the cell. Nothing without a member path.
class PendingListPage : public PendingPage {
 public:
  using PendingPage::PendingPage;
  void DescribeColumns(std::vector<WString>& paths, std::vector<WString>& headers, const WString& prefix,
                       const WString& caption) override {
    if (prefix.empty()) return;
    paths.push_back(prefix);
    headers.push_back(caption + u" entries");
  }
  void GetColumnText(WString& result, const WString&) override { Owner().GetSummary(result); }
};

}  // namespace

std::unique_ptr<EditorPage> EditorPages::CreatePage(Evaluator& evaluator) {
  if (auto* section = dynamic_cast<MemberMapEvaluator*>(&evaluator)) return std::make_unique<MemberMapPage>(*section);
  if (auto* password = dynamic_cast<PasswordEvaluator*>(&evaluator)) return std::make_unique<PasswordPage>(*password);
  if (dynamic_cast<SortedListEvaluatorBase*>(&evaluator) != nullptr)
    return std::make_unique<PendingListPage>(evaluator);
  return std::make_unique<PendingPage>(evaluator);
}
