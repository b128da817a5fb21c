// Dialogs from templates: the dialog font and base units, the dialog window, its
// controls in template order, WM_SETFONT, WM_INITDIALOG and the first focus.
#include <cstring>

#include "platform/user/controls.h"
#include "platform/user/dialog.h"
#include "platform/user/dialog_template.h"
#include "win/kernel.h"
#include "winplat/faults.h"
#include "winplat/machine.h"

namespace winplat::user {

namespace {

// Multiplies in 64 bits, so the product cannot overflow a LONG, then divides with halves rounded
// away from zero. For example, 10 with base 6 over 4 units gives (60 + 2) / 4 = 15, and -10 gives
// (-60 - 2) / 4 = -15. Every caller here passes 4, 8 or 72 as units.
LONG Scale(LONG value, LONG base, LONG units) {
  // MulDiv: rounded to the nearest pixel.
  const long long product = static_cast<long long>(value) * base;
  return static_cast<LONG>(product >= 0 ? (product + units / 2) / units : (product - units / 2) / units);
}

// Sizes of a template are signed; a negative one is none.
LONG Size(short value) { return value < 0 ? 0 : value; }

// An ordinal title as CreateWindowExA takes it: 0xFF, then the number's two bytes.
std::string OrdinalTitle(WORD number) {
  // The explicit length copies exactly one byte. The number then follows low byte first, so number
  // 0x0102 gives the bytes 0xFF, 0x02, 0x01.
  std::string title("\xFF", 1);
  title += static_cast<char>(number & 0xFF);
  title += static_cast<char>(number >> 8);
  return title;
}

}  // namespace

DialogState* DialogOf(const std::shared_ptr<Window>& window) {
  // The cast relies on window->dialog holding a DialogState whenever it is set, as
  // CreateDialogFromTemplate stores it. A null window gives null.
  return window ? static_cast<DialogState*>(window->dialog.get()) : nullptr;
}

DialogState* DialogOf(HWND window) { return DialogOf(Find(window)); }

void DialogSetFocus(HWND control) {
  if (!Find(control)) return;
  // The dialog code is asked before the focus moves. Find is checked again after SetFocus because
  // the focus messages may destroy the control; EM_SETSEL 0, -1 selects the whole text.
  const LRESULT code = SendMessageA(control, WM_GETDLGCODE, 0, 0);
  SetFocus(control);
  if ((code & DLGC_HASSETSEL) && Find(control)) SendMessageA(control, EM_SETSEL, 0, -1);
}

namespace {

// After the dialog window exists: the font, the controls, WM_INITDIALOG, the first
// focus and the showing.
HWND FinishDialog(HWND dialog, const DialogSpec& spec, DialogState* state, HINSTANCE instance, LPARAM param,
                  bool visible, ModalRun* run) {
  // The dialog gets the font before any control exists, with FALSE so that nothing is redrawn.
  if (spec.hasFont) SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(state->font), FALSE);
  for (const DialogItemSpec& item : spec.items) {
    // Creating a control sends messages that may destroy the dialog, so the handle is checked
    // before each item.
    if (!Find(dialog)) return nullptr;
    std::string itemClass = item.cls.ordinal ? ClassOfOrdinal(item.cls.number) : ToAnsi(item.cls.text);
    std::string itemTitle = item.title.ordinal ? OrdinalTitle(item.title.number) : ToAnsi(item.title.text);
    // The control's rectangle mapped as MapDialogRect maps it: by its edges.
    const LONG left = Scale(item.x, state->baseX, 4);
    const LONG top = Scale(item.y, state->baseY, 8);
    const LONG right = Scale(item.x + Size(item.cx), state->baseX, 4);
    const LONG bottom = Scale(item.y + Size(item.cy), state->baseY, 8);
    // WS_CHILD and WS_EX_NOPARENTNOTIFY are forced onto every item. The item id travels as the
    // menu argument and the creation data as lpParam.
    HWND control = CreateWindowExA(item.exStyle | WS_EX_NOPARENTNOTIFY, itemClass.c_str(), itemTitle.c_str(),
                                   item.style | WS_CHILD, left, top, right - left, bottom - top, dialog,
                                   reinterpret_cast<HMENU>(static_cast<uintptr_t>(item.id)), instance,
                                   const_cast<BYTE*>(item.creationData));
    if (!control) {
      // With DS_NOFAILCREATE a control that fails is skipped. Otherwise the error is saved before
      // DestroyWindow, which may change it, and restored for the caller.
      if (spec.style & DS_NOFAILCREATE) continue;
      const DWORD error = GetLastError();
      DestroyWindow(dialog);
      SetLastError(error);
      return nullptr;
    }
    if (spec.hasFont) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(state->font), FALSE);
    // Only the first Button with BS_DEFPUSHBUTTON becomes the default id; an id already set, by an
    // earlier item or through DM_SETDEFID, is kept.
    if (!state->defId && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON && itemClass == "Button")
      state->defId = static_cast<WORD>(item.id);
  }
  if (!Find(dialog)) return nullptr;

  // WM_INITDIALOG receives the first tab stop, and a nonzero answer asks for the focus to be set.
  // If the procedure destroyed that control or moved it out of the dialog, the first tab stop is
  // looked up again.
  HWND first = GetNextDlgTabItem(dialog, nullptr, FALSE);
  if (SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param) && Find(dialog)) {
    if (!Find(first) || !IsDescendant(dialog, first)) first = GetNextDlgTabItem(dialog, nullptr, FALSE);
    if (first) DialogSetFocus(first);
  }
  if (!Find(dialog)) return nullptr;
  // A modal run ended during WM_INITDIALOG never shows its dialog. The window was created without
  // WS_VISIBLE, so it appears only once its controls and focus are in place.
  if (visible && !(run && run->ended)) ShowWindow(dialog, SW_SHOWNORMAL);
  return dialog;
}

}  // namespace

HWND CreateDialogFromTemplate(HINSTANCE instance, const void* dialogTemplate, size_t size, HWND owner,
                              DLGPROC procedure, LPARAM param, ModalRun* run) {
  // Checks run in order: null template, then the owner, then a template that does not parse
  // (ERROR_RESOURCE_DATA_NOT_FOUND), then any code Faults().Check returns for the entry point's
  // name and the title, which fails the call with that code.
  if (!dialogTemplate) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (owner && !Require(owner)) return nullptr;
  const std::optional<DialogSpec> parsed = ParseDialogTemplate(dialogTemplate, size);
  if (!parsed) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  const DialogSpec& spec = *parsed;
  if (auto code =
          winplat::Faults().Check(run ? "DialogBoxIndirectParamA" : "CreateDialogIndirectParamA", ToAnsi(spec.title))) {
    SetLastError(*code);
    return nullptr;
  }

  auto state = std::make_shared<DialogState>();
  state->run = run;
  if (spec.hasFont) {
    LOGFONTA font{};
    // Points become pixels at the profile's dpi (96 when it is not set), negated to ask for the
    // character height. For example, 8 pt at 96 dpi gives (768 + 36) / 72 = 11, so lfHeight is
    // -11.
    font.lfHeight = -Scale(spec.pointSize, static_cast<LONG>(winplat::ProfileNumber("metrics", "dpi", 96)), 72);
    // Weight and charset come only from extended templates, and a weight of 0 falls back to
    // FW_NORMAL.
    font.lfWeight = spec.extended && spec.weight ? spec.weight : FW_NORMAL;
    font.lfItalic = spec.italic;
    font.lfCharSet = spec.extended ? spec.charset : DEFAULT_CHARSET;
    // At most LF_FACESIZE - 1 bytes are copied, so the zeroed last byte of font{} always
    // terminates the name.
    std::strncpy(font.lfFaceName, ToAnsi(spec.face).c_str(), LF_FACESIZE - 1);
    state->font = CreateFontIndirectA(&font);
    // The dialog owns the font only when it was created. The failure paths below delete it, and
    // WM_NCDESTROY deletes it otherwise.
    state->ownsFont = state->font != nullptr;
  }
  // With no font, or a failed one, state->font is null and the base units come from the null
  // handle's cell, as in GetDialogBaseUnits; they replace the 6 and 13 defaults.
  const winplat::FontCell cell = winplat::CellOfFontHandle(state->font);
  state->baseX = cell.Average();
  state->baseY = cell.height;

  DWORD style = spec.style;
  DWORD exStyle = spec.exStyle;
  if (style & DS_MODALFRAME) exStyle |= WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE;
  if (style & DS_CONTROL) {
    // DS_CONTROL turns the dialog into a captionless child marked as a control parent, so Flatten
    // walks into its controls from the outer dialog.
    style = (style & ~(WS_CAPTION | WS_SYSMENU | WS_POPUP)) | WS_CHILD;
    exStyle |= WS_EX_CONTROLPARENT;
  }
  const bool visible = (style & WS_VISIBLE) != 0;
  style &= ~WS_VISIBLE;

  // The template's client size in dialog units is scaled to pixels, then grown by
  // AdjustWindowRectEx to the outer size, including any menu bar.
  RECT rect{0, 0, Scale(Size(spec.cx), state->baseX, 4), Scale(Size(spec.cy), state->baseY, 8)};
  AdjustWindowRectEx(&rect, style, spec.menu.present ? TRUE : FALSE, exStyle);
  LONG x = Scale(spec.x, state->baseX, 4);
  LONG y = Scale(spec.y, state->baseY, 8);
  const LONG width = rect.right - rect.left;
  const LONG height = rect.bottom - rect.top;
  // DS_CENTER centres the dialog in the work area and ignores the template's position. Otherwise
  // an owned top-level dialog without DS_ABSALIGN is placed relative to the owner's client origin:
  // an origin of (100, 50) with a mapped position of (20, 10) gives (120, 60).
  if (style & DS_CENTER) {
    RECT area{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &area, 0);
    x = area.left + (area.right - area.left - width) / 2;
    y = area.top + (area.bottom - area.top - height) / 2;
  } else if (owner && !(style & WS_CHILD) && !(style & DS_ABSALIGN)) {
    POINT origin{0, 0};
    ClientToScreen(owner, &origin);
    x += origin.x;
    y += origin.y;
  }

  std::string className = kDialogClass;
  if (spec.cls.present) className = spec.cls.ordinal ? ClassOfOrdinal(spec.cls.number) : ToAnsi(spec.cls.text);
  const std::string title = ToAnsi(spec.title);
  HWND dialog = nullptr;
  try {
    // The callback attaches the state and stores the procedure in DWLP_DLGPROC, where DefDlgProcA
    // reads it. The procedure is stored only when the window has at least DLGWINDOWEXTRA extra
    // bytes.
    dialog = CreateWindowWith(exStyle, className.c_str(), title.c_str(), style, x, y, width, height, owner, nullptr,
                              instance, reinterpret_cast<LPVOID>(param), [&](const std::shared_ptr<Window>& w) {
                                w->dialog = state;
                                if (w->extra.size() >= static_cast<size_t>(DLGWINDOWEXTRA)) {
                                  LONG_PTR proc = reinterpret_cast<LONG_PTR>(procedure);
                                  std::memcpy(w->extra.data() + DWLP_DLGPROC, &proc, sizeof proc);
                                }
                              });
    if (!dialog) {
      // No window exists to free the font at WM_NCDESTROY, so it is freed here.
      if (state->ownsFont) DeleteObject(state->font);
      return nullptr;
    }
    // Once the window exists, a failure in FinishDialog destroys it, and its WM_NCDESTROY frees
    // the owned font.
    return FinishDialog(dialog, spec, state.get(), instance, param, visible, run);
  } catch (...) {
    // The caller never gets the handle: nothing of the dialog may stay behind.
    try {
      if (dialog && Find(dialog)) DestroyWindow(dialog);
    } catch (...) {
      // The first exception is the one the caller gets.
    }
    // DestroyWindow may already have freed the font through WM_NCDESTROY and cleared ownsFont, so
    // the flag prevents deleting it twice.
    if (state->ownsFont) {
      DeleteObject(state->font);
      state->ownsFont = false;
    }
    throw;
  }
}

}  // namespace winplat::user

using namespace winplat::user;

HWND WINAPI CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner,
                                       DLGPROC procedure, LPARAM param) {
  // The caller gives no size, and a null run makes the dialog modeless.
  return CreateDialogFromTemplate(instance, dialogTemplate, kUnknownTemplateSize, owner, procedure, param, nullptr);
}

// Fails for an unknown handle, a window with no dialog state or a null rect. Each edge is scaled
// by the dialog's own base units: {0, 0, 4, 8} with units 6 and 13 gives {0, 0, 6, 13}.
BOOL WINAPI MapDialogRect(HWND dialog, LPRECT rect) {
  std::shared_ptr<Window> w = Require(dialog);
  if (!w) return FALSE;
  DialogState* state = DialogOf(w);
  if (!state) {
    SetLastError(ERROR_WINDOW_NOT_DIALOG);
    return FALSE;
  }
  if (!rect) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  rect->left = Scale(rect->left, state->baseX, 4);
  rect->right = Scale(rect->right, state->baseX, 4);
  rect->top = Scale(rect->top, state->baseY, 8);
  rect->bottom = Scale(rect->bottom, state->baseY, 8);
  return TRUE;
}

LONG WINAPI GetDialogBaseUnits() {
  // Uses the cell of the null font handle: its average width goes in the low word and its height
  // in the high word.
  const winplat::FontCell cell = winplat::CellOfFontHandle(nullptr);
  return MAKELONG(cell.Average(), cell.height);
}
