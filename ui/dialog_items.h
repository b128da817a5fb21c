// Dialog items with their class preset: a button, a static, and the rich edit
// "RichEdit20A", whose library the first construction loads.
#pragma once

#include "ui/dialog_template.h"

class ButtonItem : public DialogItem {
 public:
  ButtonItem() { SetClassOrdinal(0x0080); }
};

class StaticItem : public DialogItem {
 public:
  StaticItem() { SetClassOrdinal(0x0082); }
};

class RichEditItem : public DialogItem {
 public:
  // The first construction of the run loads "RICHED20.DLL" (kept until the program
  // ends) and throws DllLoader::Err when that fails; later ones never try again, and a
  // dialog with the item then cannot be created.
  RichEditItem();
};
