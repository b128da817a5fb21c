// The US keyboard layout: digits, letters, the punctuation keys and the few control
// keys that type characters.
#include "platform/user/keyboard.h"

namespace winplat::user {

namespace {

// plain is the character the key types without Shift, shifted the one it types with Shift.
struct KeyChars {
  UINT key;
  char plain;
  char shifted;
};

// Digit keys use their own characters as key codes; the control keys type the same character with
// or without Shift.
const KeyChars kKeys[] = {
    {'0', '0', ')'},         {'1', '1', '!'},          {'2', '2', '@'},          {'3', '3', '#'},
    {'4', '4', '$'},         {'5', '5', '%'},          {'6', '6', '^'},          {'7', '7', '&'},
    {'8', '8', '*'},         {'9', '9', '('},          {VK_SPACE, ' ', ' '},     {VK_OEM_1, ';', ':'},
    {VK_OEM_PLUS, '=', '+'}, {VK_OEM_COMMA, ',', '<'}, {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'},
    {VK_OEM_2, '/', '?'},    {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},     {VK_OEM_5, '\\', '|'},
    {VK_OEM_6, ']', '}'},    {VK_OEM_7, '\'', '"'},    {VK_RETURN, '\r', '\r'},  {VK_BACK, '\b', '\b'},
    {VK_TAB, '\t', '\t'},    {VK_ESCAPE, 27, 27},
};

}  // namespace

char CharOfKey(UINT key, bool shift, bool control) {
  if (key >= 'A' && key <= 'Z') {
    // Ctrl with a letter gives 1 to 26: Ctrl+C ('C' is 0x43) gives 3.
    if (control) return static_cast<char>(key - 'A' + 1);
    return static_cast<char>(shift ? key : key - 'A' + 'a');
  }
  // With Ctrl only Return, Backspace and Escape still type their characters; every other key types
  // none.
  if (control && key != VK_RETURN && key != VK_BACK && key != VK_ESCAPE) return 0;
  for (const KeyChars& k : kKeys)
    if (k.key == key) return shift ? k.shifted : k.plain;
  return 0;
}

bool KeyOfChar(char character, UINT* key, bool* shift) {
  // Lower-case letters map to their upper-case key without Shift, e.g. 'q' to 'Q'.
  if (character >= 'a' && character <= 'z') {
    *key = static_cast<UINT>(character - 'a' + 'A');
    *shift = false;
    return true;
  }
  if (character >= 'A' && character <= 'Z') {
    *key = static_cast<UINT>(character);
    *shift = true;
    return true;
  }
  // Entries are searched in order and plain before shifted, so characters listed both ways, such
  // as space or Return, come back without Shift.
  for (const KeyChars& k : kKeys) {
    if (k.plain == character) {
      *key = k.key;
      *shift = false;
      return true;
    }
    if (k.shifted == character) {
      *key = k.key;
      *shift = true;
      return true;
    }
  }
  return false;
}

}  // namespace winplat::user
