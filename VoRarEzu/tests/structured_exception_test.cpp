/*
 * Tests that TranslateStructuredException, installed as the thread's structured-exception
 * translator, turns each raised code into a C++ exception of its own class. The exception's what()
 * gives the code's name, and codes outside the table become a plain StructuredException with fixed
 * text. Further checks: these exceptions are caught as std::exception, and the name depends on the
 * code rather than the class. Last, ThrowBadAlloc, used as the new handler, throws std::bad_alloc.
 */
#include "VoRarEzu/structured_exception.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <typeinfo>

#include "VoRarEzu/bad_alloc.h"
#include "win/win.h"

namespace structured_exception_test {

namespace {

class StructuredExceptions : public ::testing::Test {
 protected:
  // The translator is set per thread. Saving and restoring the previous one confines it to each
  // test.
  void SetUp() override { m_previous = _set_se_translator(TranslateStructuredException); }
  void TearDown() override { _set_se_translator(m_previous); }

 private:
  _se_translator_function m_previous = nullptr;
};

TEST_F(StructuredExceptions, EachCodeArrivesAsItsClassWithItsName) {
  struct Case {
    DWORD code;
    const std::type_info& type;
    const char* name;
  };
  const Case cases[] = {
      {0xC0000005, typeid(SE_AccessViolation), "EXCEPTION_ACCESS_VIOLATION"},
      {0x80000003, typeid(SE_Breakpoint), "EXCEPTION_BREAKPOINT"},
      {0x80000002, typeid(SE_DatatypeMisalignment), "EXCEPTION_DATATYPE_MISALIGNMENT"},
      {0x80000004, typeid(SE_SingleStep), "EXCEPTION_SINGLE_STEP"},
      {0xC000008C, typeid(SE_ArrayBoundsExceeded), "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
      {0xC000008D, typeid(SE_FltDenormalOperand), "EXCEPTION_FLT_DENORMAL_OPERAND"},
      {0xC000008E, typeid(SE_FltDivideByZero), "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
      {0xC000008F, typeid(SE_FltInexactResult), "EXCEPTION_FLT_INEXACT_RESULT"},
      {0xC0000090, typeid(SE_FltInvalidOperation), "EXCEPTION_FLT_INVALID_OPERATION"},
      {0xC0000091, typeid(SE_FltOverflow), "EXCEPTION_FLT_OVERFLOW"},
      {0xC0000092, typeid(SE_FltStackCheck), "EXCEPTION_FLT_STACK_CHECK"},
      {0xC0000093, typeid(SE_FltUnderflow), "EXCEPTION_FLT_UNDERFLOW"},
      {0xC0000094, typeid(SE_IntDivideByZero), "EXCEPTION_INT_DIVIDE_BY_ZERO"},
      {0xC0000095, typeid(SE_IntOverflow), "EXCEPTION_INT_OVERFLOW"},
      {0xC0000096, typeid(SE_PrivInstruction), "EXCEPTION_PRIV_INSTRUCTION"},
      {0xC0000025, typeid(SE_NoncontinuableException), "EXCEPTION_NONCONTINUABLE_EXCEPTION"},
      // Outside the table: illegal instruction, stack overflow, in-page error.
      {0xC000001D, typeid(StructuredException), "unrecognized structured exception"},
      {0xC00000FD, typeid(StructuredException), "unrecognized structured exception"},
      {0xC0000006, typeid(StructuredException), "unrecognized structured exception"},
  };
  for (const Case& c : cases) {
    bool caught = false;
    try {
      // The translator runs on this thread and throws the mapped class, which is caught here
      // through its base.
      RaiseException(c.code, 0, 0, nullptr);
    } catch (const StructuredException& e) {
      caught = true;
      // typeid on a polymorphic reference gives the dynamic class. An exception thrown as the
      // generic base would therefore fail this check for the mapped codes.
      EXPECT_TRUE(typeid(e) == c.type) << std::hex << c.code << " arrived as " << typeid(e).name();
      EXPECT_STREQ(e.what(), c.name) << std::hex << c.code;
      EXPECT_EQ(e.Code(), c.code);
      // Copying through the base keeps the code.
      StructuredException copy(e);
      EXPECT_EQ(copy.Code(), c.code);
    }
    EXPECT_TRUE(caught) << std::hex << c.code;
  }
}

TEST_F(StructuredExceptions, OrdinaryCatchSitesSeeThem) {
  try {
    RaiseException(EXCEPTION_INT_DIVIDE_BY_ZERO, 0, 0, nullptr);
    FAIL() << "RaiseException returned";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "EXCEPTION_INT_DIVIDE_BY_ZERO");
  }
}

TEST(StructuredException, TheNameComesFromTheCodeNotTheClass) {
  EXPECT_STREQ(StructuredException(0xC0000005).what(), "EXCEPTION_ACCESS_VIOLATION");
  // Code 0 is outside the table, so it gets the generic text.
  EXPECT_STREQ(StructuredException(0).what(), "unrecognized structured exception");
  // A default-constructed subclass carries its own code.
  EXPECT_EQ(SE_FltUnderflow().Code(), 0xC0000093u);
}

TEST(BadAlloc, TheNewHandlerThrowsBadAllocation) {
  // The handler is read back and the old one restored before any assertion, so a failing ASSERT
  // cannot leave ThrowBadAlloc installed.
  std::new_handler previous = std::set_new_handler(ThrowBadAlloc);
  std::new_handler installed = std::get_new_handler();
  std::set_new_handler(previous);
  ASSERT_EQ(installed, &ThrowBadAlloc);
  try {
    // A new handler must throw or free memory. This one must throw bad_alloc with the text "bad
    // allocation" rather than return.
    installed();
    FAIL() << "the handler returned";
  } catch (const std::bad_alloc& e) {
    EXPECT_STREQ(e.what(), "bad allocation");
  }
}

}  // namespace

}  // namespace structured_exception_test
