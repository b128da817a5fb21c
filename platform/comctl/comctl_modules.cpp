// comctl32's classes, there from the start as for a program that links the library.
#include "platform/comctl/common.h"
#include "winplat/window_classes.h"

namespace winplat {

void RegisterComctlModules() {
  const UINT style = CS_DBLCLKS | CS_GLOBALCLASS;
  AddBuiltinClass({WC_LISTVIEWA, comctl::ListViewProc, 0, style, IDC_ARROW});
  AddBuiltinClass({WC_HEADERA, comctl::HeaderProc, 0, style, IDC_ARROW});
  AddBuiltinClass({WC_TREEVIEWA, comctl::TreeViewProc, 0, style, IDC_ARROW});
  AddBuiltinClass({WC_TABCONTROLA, comctl::TabControlProc, 0, style, IDC_ARROW});
  AddBuiltinClass({TOOLTIPS_CLASSA, comctl::TooltipProc, 0, style | CS_SAVEBITS, IDC_ARROW});
}

}  // namespace winplat
