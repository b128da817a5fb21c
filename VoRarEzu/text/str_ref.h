// StrRef and WideStrRef: non-owning (pointer, length) views of narrow and UTF-16 text.
#pragma once

#include <cstddef>
#include <string>

#include "VoRarEzu/containers/nocrt_string.h"
#include "win/types.h"

class StrRef {
 public:
  constexpr StrRef() = default;
  // Up to the terminating zero; a null pointer gives length 0.
  constexpr StrRef(const char* text) : m_ptr(text), m_len(text ? std::char_traits<char>::length(text) : 0) {}
  constexpr StrRef(const char* text, size_t length) : m_ptr(text), m_len(text ? length : 0) {}
  // The string's characters and size, not copied.
  StrRef(const std::string& text) : m_ptr(text.data()), m_len(text.size()) {}

  constexpr const char* Ptr() const { return m_ptr; }
  constexpr size_t Length() const { return m_len; }

  // Exactly Length() characters.
  operator std::string() const { return m_len ? std::string(m_ptr, m_len) : std::string(); }
  // A NoCrtString of the characters; when that fails for lack of memory (or the
  // length does not fit in its 32-bit size) the result carries the failure in `af_`.
  operator NoCrtString() const;

 private:
  const char* m_ptr = nullptr;
  size_t m_len = 0;
};

class WideStrRef {
 public:
  constexpr WideStrRef() = default;
  // Up to the terminating zero; a null pointer gives length 0.
  constexpr WideStrRef(const WCHAR* text) : m_ptr(text), m_len(text ? std::char_traits<WCHAR>::length(text) : 0) {}
  constexpr WideStrRef(const WCHAR* text, size_t length) : m_ptr(text), m_len(text ? length : 0) {}
  // The string's units and size, not copied.
  WideStrRef(const WString& text) : m_ptr(text.data()), m_len(text.size()) {}

  constexpr const WCHAR* Ptr() const { return m_ptr; }
  constexpr size_t Length() const { return m_len; }

  // Exactly Length() units.
  operator WString() const { return m_len ? WString(m_ptr, m_len) : WString(); }

 private:
  const WCHAR* m_ptr = nullptr;
  size_t m_len = 0;
};
