// TextWiper<T>: a scope holder of one text object that wipes its units when
// the scope ends and, when it owns the object, destroys it.
#pragma once

#include <type_traits>

#include "VoRarEzu/text/text.h"
#include "win/kernel.h"

template <class T>
class TextWiper {
 public:
  // Holds `text` (may be null) without owning it.
  TextWiper(T* text, bool wipe) : m_text(text), m_owns(false), m_wipe(wipe) {}
  // Owns a new empty text; a CodePageText is in the ANSI code page (GetACP).
  explicit TextWiper(bool wipe) : m_text(Create()), m_owns(true), m_wipe(wipe) {}
  // Owns a new empty CodePageText in the given code page.
  TextWiper(bool wipe, UINT codePage) requires std::is_same_v<T, CodePageText>
      : m_text(new CodePageText(codePage)), m_owns(true), m_wipe(wipe) {}
  TextWiper(const TextWiper&) = delete;
  TextWiper& operator=(const TextWiper&) = delete;

  // Wipes the units when the wipe flag is set, then frees an owned text.
  virtual ~TextWiper() {
    if (m_wipe && m_text) Wipe(*m_text);
    if (m_owns) delete m_text;
  }

  T* Get() const { return m_text; }
  T& operator*() const { return *m_text; }
  T* operator->() const { return m_text; }

 private:
  static T* Create() {
    if constexpr (std::is_same_v<T, CodePageText>)
      return new CodePageText(GetACP());
    else
      return new T();
  }
  static void Wipe(BasicText<char>& text) noexcept { WipeNarrowText(text); }
  static void Wipe(BasicText<char16_t>& text) noexcept { WipeWideText(text); }
  static void Wipe(BasicText<UCS4>& text) noexcept { WipeUcs4Text(text); }

  T* m_text;
  bool m_owns;
  bool m_wipe;
};
