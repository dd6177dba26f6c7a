// The local file names of a drop, from the text/uri-list that file managers send.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/Types.h"

namespace platform {

// The local paths named by uri_list (RFC 2483: one URI a line, '#' lines are comments), in
// order, as the exact bytes of each path: percent-escapes are decoded byte by byte, never
// through a character set. Only file: URIs with no host, "localhost" or local_host count;
// other URIs and malformed escapes are skipped.
std::vector<std::string> LocalPathsFromUriList(const std::string& uri_list,
                                               const std::string& local_host);

// DragQueryFileA's answer (ShellAPI.h) for a drop of count names, name_at(i) giving name i:
// each backend holds a drop's names its own way, and both answer alike.
UINT AnswerDragQuery(UINT count, const std::function<std::string(UINT)>& name_at, UINT index,
                     char* buffer, UINT size);

}  // namespace platform
