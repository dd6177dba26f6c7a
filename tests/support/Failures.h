// How the helpers that the benchmark and the tools share with the tests report what went
// wrong without a test framework: the tests make it a failure of the running test (TestMain
// installs that); elsewhere it goes to stderr.
#pragma once

#include <string>

namespace testing_support {

void ReportFailure(const std::string& what);
void SetFailureReport(void (*report)(const std::string& what));

}  // namespace testing_support
