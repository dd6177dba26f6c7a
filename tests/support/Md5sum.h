// An oracle no one here wrote: md5sum, run on files. POSIX only; OpenSSL on bytes is in
// ReferenceDigest.h.
#pragma once

#include <string>

namespace testing_support {

// md5sum's digest of the file at path, in upper-case hex; "" when md5sum cannot be run.
std::string Md5sumOfFile(const std::string& path);
// md5sum's own line for the file name in folder dir, as a result line: the digest in upper case
// and three spaces where md5sum puts two. md5sum escapes a name that holds LF, CR or a
// backslash, as the program does one that holds LF or CR.
std::string Md5sumLine(const std::string& dir, const std::string& name);

}  // namespace testing_support
