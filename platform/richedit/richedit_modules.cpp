// riched20.dll: present unless the profile's [modules] riched20 is 0; its first
// LoadLibraryA registers "RichEdit20A", which then stays for the process.
#include "platform/richedit/rich_edit.h"
#include "winplat/machine.h"
#include "winplat/modules.h"
#include "winplat/window_classes.h"

namespace winplat {

void RegisterRicheditModules() {
  SetModulePresence("riched20.dll", [] { return ProfileNumber("modules", "riched20", 1) != 0; });
  SetModuleLoadHook("riched20.dll", [] {
    AddBuiltinClass({RICHEDIT_CLASSA, richedit::RichEditProc, 0, CS_DBLCLKS | CS_GLOBALCLASS, IDC_IBEAM});
  });
}

}  // namespace winplat
