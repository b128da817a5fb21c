// MappedView: holds a view of a file mapping (MapViewOfFile) and unmaps it at the end.
#pragma once

#include "win/win.h"

class MappedView {
 public:
  // Holds `view` (null: none).
  explicit MappedView(void* view) : m_view(view) {}
  ~MappedView() { Unmap(); }
  MappedView(const MappedView&) = delete;
  MappedView& operator=(const MappedView&) = delete;

  void* Get() const { return m_view; }
  // UnmapViewOfFile on the view when there is one; the view is forgotten when that
  // succeeds. The thread's last error is the same afterwards as before, so that a
  // failure the caller is reporting keeps its code.
  void Unmap();

 private:
  void* m_view;
};
