// The key-list dialog's geometry without windows: where its controls go for a client
// size and the sizes of its buttons, heading and detail texts, whether the details of
// one key fit, and the size the dialog opens with.
#pragma once

#include "win/win.h"

// What the layout reads, in pixels: the client size and the controls' window sizes.
struct KeyListMeasures {
  int width = 0;
  int height = 0;
  SIZE close{};
  SIZE remove{};
  SIZE import{};
  SIZE heading{};
  // The MD5 label's height sets the detail rows' spacing.
  int labelHeight = 0;
  // The three detail labels and values: MD5, Bubble Babble, comment.
  int labelWidths[3] = {};
  int valueWidths[3] = {};
};

struct KeyListPlaces {
  RECT list{};  // left, top, width, height
  POINT grip{};
  POINT import{};
  POINT remove{};
  POINT edit{};
  POINT removeAll{};
  POINT close{};
  // Detail row i: label at (10, detailY[i]), value at (labelColumn, detailY[i]).
  int detailY[3] = {};
  int labelColumn = 0;
  int valueColumn = 0;
  // The width left for the details: the Import button's x.
  int detailsWidth = 0;

  // The label and value columns fit left of the Import button.
  bool DetailsFit() const { return detailsWidth >= labelColumn + valueColumn; }
};

KeyListPlaces LayOutKeyList(const KeyListMeasures& m);

// The label column (widest label + 20) and the value column (widest value + 10).
int KeyListLabelColumn(const int (&labelWidths)[3]);
int KeyListValueColumn(const int (&valueWidths)[3]);

// The size the dialog opens with: 90 % of the work area, each side divided by 100 in
// whole numbers first; a saved size replaces it when both its sides are above 0.
SIZE KeyListDialogSize(SIZE workArea, bool saved, int savedWidth, int savedHeight);
