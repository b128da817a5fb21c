/*
 * Turns structured exception codes into C++ exceptions and names. kNames pairs each code the
 * translator knows with its name, and what() finds the stored code there by linear search.
 * TranslateStructuredException throws the subclass matching a code, or the base
 * StructuredException for any other code, so handlers can catch one specific kind or all of them
 * through the base. The table and the switch list the same sixteen codes and must be kept in step.
 */
#include "VoRarEzu/structured_exception.h"
#include "win/kernel.h"

namespace {

struct CodeName {
  uint32_t code;
  const char* name;
};

constexpr CodeName kNames[] = {
    {EXCEPTION_ACCESS_VIOLATION, "EXCEPTION_ACCESS_VIOLATION"},
    {EXCEPTION_BREAKPOINT, "EXCEPTION_BREAKPOINT"},
    {EXCEPTION_DATATYPE_MISALIGNMENT, "EXCEPTION_DATATYPE_MISALIGNMENT"},
    {EXCEPTION_SINGLE_STEP, "EXCEPTION_SINGLE_STEP"},
    {EXCEPTION_ARRAY_BOUNDS_EXCEEDED, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
    {EXCEPTION_FLT_DENORMAL_OPERAND, "EXCEPTION_FLT_DENORMAL_OPERAND"},
    {EXCEPTION_FLT_DIVIDE_BY_ZERO, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
    {EXCEPTION_FLT_INEXACT_RESULT, "EXCEPTION_FLT_INEXACT_RESULT"},
    {EXCEPTION_FLT_INVALID_OPERATION, "EXCEPTION_FLT_INVALID_OPERATION"},
    {EXCEPTION_FLT_OVERFLOW, "EXCEPTION_FLT_OVERFLOW"},
    {EXCEPTION_FLT_STACK_CHECK, "EXCEPTION_FLT_STACK_CHECK"},
    {EXCEPTION_FLT_UNDERFLOW, "EXCEPTION_FLT_UNDERFLOW"},
    {EXCEPTION_INT_DIVIDE_BY_ZERO, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
    {EXCEPTION_INT_OVERFLOW, "EXCEPTION_INT_OVERFLOW"},
    {EXCEPTION_PRIV_INSTRUCTION, "EXCEPTION_PRIV_INSTRUCTION"},
    {EXCEPTION_NONCONTINUABLE_EXCEPTION, "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
};

}  // namespace

// The lookup reads only m_code, so a subclass reports the same name as a base object built with
// that code. Any code not in the table gets the fallback text.
const char* StructuredException::what() const noexcept {
  for (const CodeName& entry : kNames)
    if (entry.code == m_code) return entry.name;
  return "unrecognized structured exception";
}

// The EXCEPTION_POINTERS argument is ignored, so the thrown object carries only the code. Every
// branch throws, which matches the [[noreturn]] declaration.
void TranslateStructuredException(unsigned int code, EXCEPTION_POINTERS*) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
      throw SE_AccessViolation();
    case EXCEPTION_BREAKPOINT:
      throw SE_Breakpoint();
    case EXCEPTION_DATATYPE_MISALIGNMENT:
      throw SE_DatatypeMisalignment();
    case EXCEPTION_SINGLE_STEP:
      throw SE_SingleStep();
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
      throw SE_ArrayBoundsExceeded();
    case EXCEPTION_FLT_DENORMAL_OPERAND:
      throw SE_FltDenormalOperand();
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
      throw SE_FltDivideByZero();
    case EXCEPTION_FLT_INEXACT_RESULT:
      throw SE_FltInexactResult();
    case EXCEPTION_FLT_INVALID_OPERATION:
      throw SE_FltInvalidOperation();
    case EXCEPTION_FLT_OVERFLOW:
      throw SE_FltOverflow();
    case EXCEPTION_FLT_STACK_CHECK:
      throw SE_FltStackCheck();
    case EXCEPTION_FLT_UNDERFLOW:
      throw SE_FltUnderflow();
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
      throw SE_IntDivideByZero();
    case EXCEPTION_INT_OVERFLOW:
      throw SE_IntOverflow();
    case EXCEPTION_PRIV_INSTRUCTION:
      throw SE_PrivInstruction();
    case EXCEPTION_NONCONTINUABLE_EXCEPTION:
      throw SE_NoncontinuableException();
    // Any other code still becomes a C++ exception, of the base class, so catching
    // StructuredException sees every translated code.
    default:
      throw StructuredException(code);
  }
}
