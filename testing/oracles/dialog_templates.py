# Dialog templates written from the published layouts with struct, one per request
# line naming a fixture; each answer is the template's bytes in hex.
#
#   DLGTEMPLATE:   style, exStyle (4 each), cdit (2), x, y, cx, cy (2 each), menu, class,
#                  title, [point size (2), face] with DS_SETFONT
#   DLGTEMPLATEEX: dlgVer 1 (2), signature 0xFFFF (2), helpID, exStyle, style (4 each),
#                  cDlgItems (2), x, y, cx, cy (2 each), menu, class, title,
#                  [point size (2), weight (2), italic (1), charset (1), face] with DS_SETFONT
#   DLGITEMTEMPLATE:   style, exStyle (4 each), x, y, cx, cy (2 each), id (2), class, title,
#                      creation-data size (2), data
#   DLGITEMTEMPLATEEX: helpID, exStyle, style (4 each), x, y, cx, cy (2 each), id (4),
#                      class, title, creation-data size (2), data
#   Items start on 32-bit boundaries; a name is 0x0000, 0xFFFF and an ordinal, or
#   UTF-16 units and 0x0000.
import struct
import sys

WS_POPUP, WS_CHILD, WS_VISIBLE, WS_CAPTION = 0x80000000, 0x40000000, 0x10000000, 0x00C00000
WS_BORDER, WS_VSCROLL, WS_SYSMENU, WS_TABSTOP = 0x00800000, 0x00200000, 0x00080000, 0x00010000
DS_SETFONT, DS_MODALFRAME = 0x40, 0x80
WS_EX_APPWINDOW, WS_EX_RIGHT = 0x00040000, 0x00001000
BS_DEFPUSHBUTTON, SS_ICON, SS_RIGHT, ES_AUTOHSCROLL, CBS_DROPDOWNLIST = 1, 3, 2, 0x80, 3
WS_THICKFRAME, WS_GROUP, WS_EX_STATICEDGE = 0x00040000, 0x00020000, 0x00020000
SS_NOTIFY, SS_CENTERIMAGE, ES_MULTILINE, ES_READONLY, BS_AUTOCHECKBOX = 0x100, 0x200, 0x4, 0x800, 3


def text(s):
    return s.encode('utf-16-le') + b'\0\0'


def name(value):
    if value is None:
        return b'\0\0'
    if isinstance(value, int):
        return struct.pack('<HH', 0xFFFF, value)
    return text(value)


def align(data):
    return data + b'\0' * (-len(data) % 4)


def classic(style, title, rect, font, items):
    out = struct.pack('<IIHhhhh', style | (DS_SETFONT if font else 0), 0, len(items), *rect)
    out += name(None) + name(None) + text(title)
    if font:
        out += struct.pack('<H', font[0]) + text(font[1])
    for cls, title_, style_, ex, rect_, ident, data in items:
        out = align(out)
        out += struct.pack('<IIhhhhH', style_ | WS_CHILD, ex, *rect_, ident)
        out += name(cls) + name(title_) + struct.pack('<H', len(data)) + data
    return out


def extended(style, ex_style, help_id, title, rect, font, items):
    out = struct.pack('<HHIIIHhhhh', 1, 0xFFFF, help_id, ex_style, style | DS_SETFONT, len(items), *rect)
    out += name(None) + name(None) + text(title)
    size, weight, italic, charset, face = font
    out += struct.pack('<HHBB', size, weight, italic, charset) + text(face)
    for cls, title_, style_, ex, rect_, ident, data in items:
        out = align(out)
        out += struct.pack('<IIIhhhhI', 0, ex, style_ | WS_CHILD, *rect_, ident)
        out += name(cls) + name(title_) + struct.pack('<H', len(data)) + data
    return out


DIALOG = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME

FIXTURES = {
    'classic': classic(DIALOG, 'Classic', (10, 20, 200, 100), (8, 'MS Shell Dlg'), [
        (0x80, '&Yes', WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, (7, 80, 50, 14), 6, b''),
        (0x82, 32516, WS_VISIBLE | SS_ICON, 0, (7, 7, 0, 0), 254, b''),
        ('Probe', 'probe', WS_VISIBLE, 0, (40, 7, 100, 20), 300, b'\x01\x02\x03\x04'),
        (0x81, '', WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, (40, 40, 100, 12), 1001, b''),
    ]),
    'extended': extended(DIALOG, WS_EX_APPWINDOW, 5, 'Extended', (0, 0, 289, 262), (8, 700, 0, 1, 'MS Sans Serif'), [
        (0x85, '', WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, 0, (21, 149, 261, 80), 1014, b''),
        ('Probe', 0x1234, WS_VISIBLE, WS_EX_RIGHT, (7, 23, 275, 88), 301, b'xyz'),
        (0x82, 'Halvern -', WS_VISIBLE | SS_RIGHT, 0, (112, 186, 43, 12), 1011, b''),
        (0x80, 'Install', WS_VISIBLE | WS_TABSTOP, 0, (82, 242, -5, 14), 1, b''),
    ]),
    # winplat-rc's compilation of platform/tools/tests/data/sample.dlg.
    'rc': extended(WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME, WS_EX_APPWINDOW, 0,
                   'Sample \u2014 \u03a9', (0, 0, 250, 120), (8, 0, 0, 1, 'MS Sans Serif'), [
        (0x82, 'What\'s in the "package"', WS_VISIBLE | SS_CENTERIMAGE | SS_NOTIFY, WS_EX_RIGHT, (7, 5, 91, 10),
         1008, b''),
        ('RichEdit20A', 'EULA', WS_VISIBLE | WS_VSCROLL | ES_READONLY | ES_MULTILINE, WS_EX_STATICEDGE,
         (7, 23, 236, 60), 1005, b''),
        (0x80, 'I agree', WS_VISIBLE | WS_TABSTOP | WS_GROUP | BS_AUTOCHECKBOX, 0, (7, 90, 100, 10), 1006, b''),
        (0x81, '', WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | 0x4000, 0, (110, 90, 100, 12), 1001, b''),
        (0x82, 117, WS_VISIBLE | SS_ICON, 0, (220, 5, 0, 0), 1020, b''),
        (0x80, 'Install', WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON, 0, (95, 102, 60, 14), 1, b''),
    ]),
    'plain': classic(DIALOG, 'Plain', (0, 0, 40, 16), None, [
        (0x82, 'no font', WS_VISIBLE, 0, (4, 8, 36, 8), 7, b''),
    ]),
}

for line in sys.stdin:
    print(FIXTURES[line.strip()].hex())
