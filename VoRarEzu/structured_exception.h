// Structured exceptions as C++ exceptions: TranslateStructuredException, installed with
// _set_se_translator first thing in every main, throws the class named after the code.
#pragma once

#include <cstdint>
#include <exception>

#include "win/kernel.h"
#include "win/types.h"

class StructuredException : public std::exception {
 public:
  explicit StructuredException(uint32_t code) : m_code(code) {}
  StructuredException(const StructuredException&) = default;
  ~StructuredException() override = default;

  // The name of the code ("EXCEPTION_ACCESS_VIOLATION" ...), whatever the class, or
  // "unrecognized structured exception" for a code outside the table.
  const char* what() const noexcept override;
  uint32_t Code() const { return m_code; }

 private:
  uint32_t m_code;
};

#define QUARVEL_STRUCTURED_EXCEPTION(name, code) \
  class name : public StructuredException {      \
   public:                                       \
    name() : StructuredException(code) {}        \
    name(const name&) = default;                 \
  };

QUARVEL_STRUCTURED_EXCEPTION(SE_AccessViolation, EXCEPTION_ACCESS_VIOLATION)
QUARVEL_STRUCTURED_EXCEPTION(SE_Breakpoint, EXCEPTION_BREAKPOINT)
QUARVEL_STRUCTURED_EXCEPTION(SE_DatatypeMisalignment, EXCEPTION_DATATYPE_MISALIGNMENT)
QUARVEL_STRUCTURED_EXCEPTION(SE_SingleStep, EXCEPTION_SINGLE_STEP)
QUARVEL_STRUCTURED_EXCEPTION(SE_ArrayBoundsExceeded, EXCEPTION_ARRAY_BOUNDS_EXCEEDED)
QUARVEL_STRUCTURED_EXCEPTION(SE_FltDenormalOperand, EXCEPTION_FLT_DENORMAL_OPERAND)
QUARVEL_STRUCTURED_EXCEPTION(SE_FltDivideByZero, EXCEPTION_FLT_DIVIDE_BY_ZERO)
QUARVEL_STRUCTURED_EXCEPTION(SE_FltInexactResult, EXCEPTION_FLT_INEXACT_RESULT)
QUARVEL_STRUCTURED_EXCEPTION(SE_FltInvalidOperation, EXCEPTION_FLT_INVALID_OPERATION)
QUARVEL_STRUCTURED_EXCEPTION(SE_FltOverflow, EXCEPTION_FLT_OVERFLOW)
QUARVEL_STRUCTURED_EXCEPTION(SE_FltStackCheck, EXCEPTION_FLT_STACK_CHECK)
QUARVEL_STRUCTURED_EXCEPTION(SE_FltUnderflow, EXCEPTION_FLT_UNDERFLOW)
QUARVEL_STRUCTURED_EXCEPTION(SE_IntDivideByZero, EXCEPTION_INT_DIVIDE_BY_ZERO)
QUARVEL_STRUCTURED_EXCEPTION(SE_IntOverflow, EXCEPTION_INT_OVERFLOW)
QUARVEL_STRUCTURED_EXCEPTION(SE_PrivInstruction, EXCEPTION_PRIV_INSTRUCTION)
QUARVEL_STRUCTURED_EXCEPTION(SE_NoncontinuableException, EXCEPTION_NONCONTINUABLE_EXCEPTION)

#undef QUARVEL_STRUCTURED_EXCEPTION

// Throws the exception of `code` (`info` is not used); never returns.
[[noreturn]] void TranslateStructuredException(unsigned int code, EXCEPTION_POINTERS* info);
