/*
 * Changes the count only inside the section; Release deletes outside it, at zero.
 */
#include "VoRarEzu/containers/ref_counted.h"

void RefCountedBase::AddRef() {
  m_section.Enter();
  ++m_count;
  m_section.Leave();
}

void RefCountedBase::Release() {
  m_section.Enter();
  const LONG count = --m_count;
  m_section.Leave();
  if (count == 0) delete this;
}
