// The order of list-view rows sorted by a column's texts: texts of decimal digits only
// (the empty text among them, as 0) come first, by their value, however long; every
// other text after them, compared as a multibyte text in the ANSI code page (_mbscmp).
// A total order: every pair of texts compares the same way each time it is asked.
#pragma once

// True when every byte is a decimal digit '0'..'9'; true for the empty text.
bool IsAllDigits(const char* text);

// -1, 0 or 1: `first` before, equal to or after `second` in the order above;
// descending (ascending false) reverses it. Null counts as the empty text.
int CompareSortTexts(const char* first, const char* second, bool ascending);
