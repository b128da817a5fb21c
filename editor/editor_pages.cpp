#include "editor/event_list_page.h"
#include "editor/key_list_page.h"
#include "editor/list_page.h"
#include "editor/member_map_page.h"
#include "editor/password_page.h"
#include "evaluators/client_key_list.h"
#include "evaluators/event_list_base.h"
#include "evaluators/password_evaluator.h"
#include "evaluators/sorted_list_base.h"

namespace {

// Any other evaluator: a parent page's reset (its refresh in a non-zero mode) resets
// it too.
class PendingPage : public EvaluatorPage {
 public:
  using EvaluatorPage::EvaluatorPage;
  void RefreshControls(int mode) override {
    if (mode != 0) Owner().SetDefaults(true);
  }
};

}  // namespace

std::unique_ptr<EditorPage> EditorPages::CreatePage(Evaluator& evaluator) {
  if (auto* section = dynamic_cast<MemberMapEvaluator*>(&evaluator)) return std::make_unique<MemberMapPage>(*section);
  if (auto* password = dynamic_cast<PasswordEvaluator*>(&evaluator)) return std::make_unique<PasswordPage>(*password);
  if (auto* list = dynamic_cast<SortedListEvaluatorBase*>(&evaluator)) return std::make_unique<ListPage>(*list);
  if (auto* keys = dynamic_cast<ClientKeyList*>(&evaluator)) return std::make_unique<KeyListPage>(*keys);
  if (auto* events = dynamic_cast<EventListBase*>(&evaluator)) return std::make_unique<EventListPage>(*events);
  return std::make_unique<PendingPage>(evaluator);
}
