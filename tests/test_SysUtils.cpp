// The text the user is shown for a failure, whatever was thrown.
#include <gtest/gtest.h>

#include <exception>
#include <ostream>
#include <stdexcept>
#include <string>

#include "platform/SysUtils.h"

namespace {

// One row of the table: the failure handed to ExceptionText, the context text given with it, and
// the exact text expected back; name only labels the row.
struct ExceptionTextCase {
  const char* name;
  // May be null, as in the Nothing row, or hold something that is not an exception, such as an
  // int.
  std::exception_ptr failure;
  const char* context;
  const char* text;
};

// Makes gtest print a failing row by its name, since the exception_ptr inside it has no readable
// form.
void PrintTo(const ExceptionTextCase& c, std::ostream* os) { *os << c.name; }

class ExceptionTextTable : public ::testing::TestWithParam<ExceptionTextCase> {};

TEST_P(ExceptionTextTable, IsWhatTheUserIsShown) {
  EXPECT_EQ(ExceptionText(GetParam().failure, GetParam().context), GetParam().text);
}

// The rows show three outcomes. The program's own exceptions (Exception and EReadError) come back
// as their message alone, with the context dropped. Standard exceptions get "context: " put in
// front only when the context is not empty. Anything else, including a null pointer, yields just
// the context. The lambda names each instance after its row.
INSTANTIATE_TEST_SUITE_P(
    Failures, ExceptionTextTable,
    ::testing::Values(
        // The program's own exceptions already name what failed.
        ExceptionTextCase{"ProgramException",
                          std::make_exception_ptr(EReadError("/data/a.bin: Input/output error")),
                          "/data/a.bin", "/data/a.bin: Input/output error"},
        ExceptionTextCase{"ProgramExceptionWithoutContext",
                          std::make_exception_ptr(Exception("\xE6\x96\x87 failed")), "",
                          "\xE6\x96\x87 failed"},
        ExceptionTextCase{"EmptyProgramException", std::make_exception_ptr(Exception("")),
                          "/data/a.bin", ""},
        ExceptionTextCase{"StandardException",
                          std::make_exception_ptr(std::runtime_error("out of room")), "/data/a.bin",
                          "/data/a.bin: out of room"},
        ExceptionTextCase{"StandardExceptionWithoutContext",
                          std::make_exception_ptr(std::length_error("too long")), "", "too long"},
        ExceptionTextCase{"NotAnException", std::make_exception_ptr(42), "/data/a.bin",
                          "/data/a.bin"},
        ExceptionTextCase{"NotAnExceptionWithoutContext", std::make_exception_ptr(42), "", ""},
        ExceptionTextCase{"Nothing", std::exception_ptr(), "/data/a.bin", "/data/a.bin"}),
    [](const ::testing::TestParamInfo<ExceptionTextCase>& p) { return std::string(p.param.name); });

}  // namespace
