// What an install and a removal may touch: never through a link, never a
// folder that is the system's or the user's own. A removal reads its paths
// from a record, which on a per-machine install lies where users may add
// files; these rules keep it to the product.
#pragma once

#include <string>

// Whether a symbolic link, junction or other reparse point stands at top
// or at any folder between top and path, or at path itself (path below
// top, as the file layer names them).
bool LinkOnTheWay(const std::string& path, const std::string& top);

// "" when folder (a full path, no "\" at the end needed) may be a
// destination and a record's folder; else why not: a drive's root, the
// Windows folder, a Program Files folder itself, the user's profile or one
// of its known folders (Desktop, Documents, the application data
// folders, the Start menu's Programs), the common ones, the record's own
// folder, or a folder that holds one of these. UTF-8 names.
std::string ProtectedFolderProblem(const std::string& folder);
