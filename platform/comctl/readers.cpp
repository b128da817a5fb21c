// The testing API's readers of the common controls (winplat::Ui()).
#include "platform/comctl/header.h"
#include "platform/comctl/list_view.h"
#include "platform/comctl/tab_control.h"
#include "platform/comctl/tooltip.h"
#include "platform/comctl/tree_view.h"
#include "winplat/paths.h"
#include "winplat/ui.h"

namespace winplat {

using namespace comctl;

// Returns a default TooltipInfo with valid unset when the window is not a live tooltip. The tool
// fields are filled only when the tooltip has a current tool.
TooltipInfo UiDriver::Tooltip(HWND tooltip) {
  TooltipInfo info;
  TooltipState* s = TooltipOf(tooltip);
  if (!s) return info;
  info.valid = true;
  info.tools = s->tools.size();
  info.active = s->active;
  // A negative current index means no tool is current, so current becomes a flag and the index is
  // used only when it is non-negative.
  info.current = s->current >= 0;
  if (info.current) {
    const Tool& tool = s->tools[s->current];
    info.toolWindow = tool.window;
    info.toolId = tool.id;
    info.toolFlags = tool.flags;
  }
  info.shown = s->shown;
  info.tracking = s->tracking;
  info.text = s->shownText;
  info.title = s->title;
  info.icon = s->icon;
  info.position = s->trackPosition;
  info.maxWidth = s->maxWidth;
  return info;
}

// One entry per header item, in the header's order; empty when the window is not a live header.
std::vector<HeaderItemInfo> UiDriver::HeaderItems(HWND header) {
  std::vector<HeaderItemInfo> items;
  HeaderState* s = HeaderOf(header);
  if (!s) return items;
  for (const HeaderItem& item : s->items)
    items.push_back({item.text, item.width, item.format, item.lParam, item.bitmap});
  return items;
}

ListViewInfo UiDriver::ListView(HWND list) {
  ListViewInfo info;
  ListViewState* s = ListViewOf(list);
  if (!s) return info;
  info.valid = true;
  info.exStyle = s->exStyle;
  info.header = s->header;
  info.columns = HeaderItems(s->header);
  info.top = s->top;
  for (const ListRow& row : s->rows) {
    ListRowInfo r{{}, row.state, row.lParam};
    for (const WString& text : row.texts) r.texts.push_back(WideToAnsi(text));
    // Each row gets at least one text per column; missing sub-items are padded as empty strings
    // and extra texts are kept. With 3 columns, a row holding 1 text reads as 3 texts, the last
    // two empty.
    r.texts.resize(std::max(r.texts.size(), info.columns.size()));
    info.rows.push_back(r);
  }
  return info;
}

TreeViewInfo UiDriver::TreeView(HWND tree) {
  TreeViewInfo info;
  TreeViewState* s = TreeViewOf(tree);
  if (!s) return info;
  info.valid = true;
  info.selected = s->selected;
  // std::function lets the lambda call itself. The walk is depth first: each node comes before its
  // children, which get depth + 1. nodes.at throws for a handle missing from the map.
  std::function<void(const std::vector<HTREEITEM>&, int)> walk = [&](const std::vector<HTREEITEM>& items, int depth) {
    for (HTREEITEM item : items) {
      const TreeNode& n = s->nodes.at(reinterpret_cast<ULONG_PTR>(item));
      info.items.push_back({item, n.parent, depth, n.text, n.lParam, n.children, n.expanded});
      walk(n.kids, depth + 1);
    }
  };
  walk(s->roots, 0);
  return info;
}

TabInfo UiDriver::Tabs(HWND tab) {
  TabInfo info;
  TabControlState* s = TabControlOf(tab);
  if (!s) return info;
  info.valid = true;
  for (const TabItem& item : s->items) info.labels.push_back(item.text);
  info.selected = s->current;
  info.tooltip = s->tooltip;
  return info;
}

}  // namespace winplat
