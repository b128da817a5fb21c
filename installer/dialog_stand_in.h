// A stand-in for the user of an installer's dialog, set by tests: while one is set, the
// installer calls it with the dialog's block instead of running the dialog, and takes
// its result as the dialog's.
#pragma once

#include <functional>
#include <utility>

template <typename Block>
class DialogStandIn {
 public:
  using Function = std::function<int(Block&)>;

  // An empty function removes the stand-in.
  static void Set(Function function) { Slot() = std::move(function); }

  // The stand-in's result when one is set, else `runDialog()`.
  template <typename RunDialog>
  static int Run(Block& block, RunDialog runDialog) {
    return Slot() ? Slot()(block) : runDialog();
  }

 private:
  static Function& Slot() {
    static Function function;
    return function;
  }
};
