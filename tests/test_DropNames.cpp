// The local paths a text/uri-list names, as the exact bytes of each path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/DropNames.h"

namespace {

using Paths = std::vector<std::string>;

// A uri-list, the host name counted as this machine, and the paths expected from it, in the list's
// order.
struct UriListCase {
  const char* name;
  std::string list;
  std::string local_host;
  Paths expected;
};

// gtest reports a failing row by its name instead of the raw list.
void PrintTo(const UriListCase& c, std::ostream* os) { *os << c.name; }

class LocalPathsFromUriListTest : public ::testing::TestWithParam<UriListCase> {};

TEST_P(LocalPathsFromUriListTest, GivesTheLocalPathsInOrder) {
  const UriListCase& c = GetParam();
  // The whole vector is compared, so an extra, a missing or a reordered path each fail.
  EXPECT_EQ(platform::LocalPathsFromUriList(c.list, c.local_host), c.expected);
}

// The name "this host" takes in the table; a file URI naming it or localhost, in any letter case,
// is local.
const std::string kHost = "qmhost";

// From the rows: each path is percent-decoded exactly once; an escaped slash becomes a slash; an
// entry with a malformed escape or an escaped NUL is dropped whole while the rest are kept; bytes
// that are not UTF-8, escaped or raw, are kept as they are; lines starting with '#', after leading
// spaces, are comments; CRLF and LF both end a line, and the last line needs no break; with an
// empty local host, only localhost counts.
INSTANTIATE_TEST_SUITE_P(
    Table, LocalPathsFromUriListTest,
    ::testing::Values(
        UriListCase{"EscapedSpace", "file:///a%20b\r\n", kHost, {"/a b"}},
        UriListCase{"Localhost", "file://localhost/x\r\n", kHost, {"/x"}},
        UriListCase{"ThisHost", "file://qmhost/x/y\r\n", kHost, {"/x/y"}},
        // Host names are case-insensitive (RFC 3986, 3.2.2).
        UriListCase{"LocalhostInCapitals", "file://LOCALHOST/x\r\n", kHost, {"/x"}},
        UriListCase{"ThisHostInCapitals", "file://QMHost/x\r\n", kHost, {"/x"}},
        UriListCase{"NoAuthority", "file:/x\r\n", kHost, {"/x"}},
        UriListCase{"SchemeInCapitals", "FILE:///x\r\nFiLe://localhost/y\r\n", kHost, {"/x", "/y"}},
        UriListCase{"Comments",
                    "# dragged from somewhere\r\nfile:///a\r\n#file:///not-this\r\n  # nor "
                    "this\r\nfile:///b\r\n",
                    kHost,
                    {"/a", "/b"}},
        UriListCase{
            "CrLfInOrder", "file:///c\r\nfile:///a\r\nfile:///b\r\n", kHost, {"/c", "/a", "/b"}},
        UriListCase{"LfOnly", "file:///c\nfile:///a\nfile:///b\n", kHost, {"/c", "/a", "/b"}},
        UriListCase{"LastLineWithoutBreak", "file:///a\r\nfile:///b", kHost, {"/a", "/b"}},
        UriListCase{"BlankLines", "\r\n\r\nfile:///a\r\n\r\n\n", kHost, {"/a"}},
        UriListCase{"EscapedUtf8",
                    "file:///tmp/%E4%B8%AD%E6%96%87%20%e8%b7%af%e5%be%84\r\n",
                    kHost,
                    {"/tmp/\xE4\xB8\xAD\xE6\x96\x87 \xE8\xB7\xAF\xE5\xBE\x84"}},
        UriListCase{"EscapedInvalidUtf8",
                    "file:///tmp/%FF%FE%80name%C0\r\n",
                    kHost,
                    {"/tmp/\xFF\xFE\x80name\xC0"}},
        UriListCase{"RawHighBytesKept",
                    "file:///tmp/\xFF\xE4\xB8\xAD\r\n",
                    kHost,
                    {"/tmp/\xFF\xE4\xB8\xAD"}},
        // Decoded once: an escaped '%' stays a '%' followed by what came after it.
        UriListCase{"EscapedPercentDecodedOnce",
                    "file:///tmp/100%2541%20%231\r\n",
                    kHost,
                    {"/tmp/100%41 #1"}},
        UriListCase{"EscapedSlashIsASlash", "file:///a%2Fb\r\n", kHost, {"/a/b"}},
        UriListCase{"EscapedTrailingSpaceKept", "file:///tmp/a%20\r\n", kHost, {"/tmp/a "}},
        UriListCase{"MalformedEscapesSkipped",
                    "file:///bad%zz\r\nfile:///bad%4\r\nfile:///bad%\r\nfile:///bad%%41\r\n"
                    "file:///good%41\r\n",
                    kHost,
                    {"/goodA"}},
        UriListCase{"NulRejected", "file:///a%00b\r\nfile:///c\r\n", kHost, {"/c"}},
        UriListCase{"RemoteHostsSkipped",
                    "file://otherhost/x\r\nhttp://qmhost/y\r\nhttps://example.com/z\r\n"
                    "smb://qmhost/share/f\r\nfile:///kept\r\n",
                    kHost,
                    {"/kept"}},
        UriListCase{"NoLocalHostKnown", "file://qmhost/x\r\nfile://localhost/y\r\n", "", {"/y"}},
        UriListCase{"NotAbsoluteOrNoPath",
                    "file:\r\nfile:relative\r\nfile://localhost\r\nfile://\r\nnot a uri\r\n",
                    kHost,
                    {}},
        UriListCase{"EmptyList", "", kHost, {}},
        UriListCase{"OnlyComments", "# nothing\r\n", kHost, {}}),
    [](const ::testing::TestParamInfo<UriListCase>& param_info) {
      // Each row's name becomes the test's name, so names use only letters and digits.
      return std::string(param_info.param.name);
    });

}  // namespace
