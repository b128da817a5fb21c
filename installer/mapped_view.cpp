/*
 * Unmaps on request or at destruction; a failed UnmapViewOfFile leaves the view held.
 */
#include "installer/mapped_view.h"

void MappedView::Unmap() {
  const DWORD error = GetLastError();
  if (m_view != nullptr && UnmapViewOfFile(m_view)) m_view = nullptr;
  SetLastError(error);
}
