// The rich edit's library, loaded once per run.
#include "ui/dialog_items.h"

#include <mutex>

#include "zizer/dll_loader.h"

RichEditItem::RichEditItem() {
  static std::mutex lock;
  static bool tried = false;
  static DllLoader library;
  {
    std::lock_guard<std::mutex> guard(lock);
    if (!tried) {
      tried = true;
      library.Load(CodePageText("RICHED20.DLL", kTextAll, GetACP()), false);
    }
  }
  // The class is set whether or not the load succeeded; RichEdit20A exists as a window class only
  // once the library is loaded.
  SetClass(Utf16Text(u"RichEdit20A"));
}
