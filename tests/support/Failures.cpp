/*
 * Routes failure reports through one replaceable function pointer, stderr by default; a null
 * report restores stderr.
 */
#include "tests/support/Failures.h"

#include <cstdio>

namespace testing_support {
namespace {

void ToStderr(const std::string& what) { std::fprintf(stderr, "%s\n", what.c_str()); }

void (*g_report)(const std::string&) = &ToStderr;

}  // namespace

void ReportFailure(const std::string& what) { g_report(what); }

void SetFailureReport(void (*report)(const std::string& what)) {
  g_report = report ? report : &ToStderr;
}

}  // namespace testing_support
