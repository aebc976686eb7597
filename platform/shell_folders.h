// The user's folders as the Windows shell names them: where the desktop
// really is (it may be redirected, to a cloud folder or by policy), the
// Start menu's Programs and the local application data.
#pragma once

#include <string>

enum ShellFolder { ShellDesktop, ShellPrograms, ShellLocalAppData };

// The folder as the shell reports it, UTF-8, without a trailing "\";
// "" when the shell gives none.
std::string ShellFolderPath(ShellFolder which);
