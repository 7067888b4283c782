#pragma once

#include <string>

namespace velmora {

// Folders that the POSIX services take from the environment, read afresh at each
// call so that a changed variable takes effect at once. None ends in "/".

// $HOME, or the user database's home folder when it is unset.
std::string HomeDir();
// $WINEPREFIX, default ~/.wine: where a Wine install of the game lives.
std::string WinePrefixDir();
// $XDG_CONFIG_HOME (only an absolute path counts), default ~/.config.
std::string ConfigHomeDir();
// $XDG_DATA_HOME (only an absolute path counts), default ~/.local/share.
std::string DataHomeDir();
// $XDG_RUNTIME_DIR (only an absolute path counts), else empty: the session's own folder.
std::string RuntimeDir();
// $TMPDIR, default /tmp.
std::string TempBaseDir();

}  // namespace velmora
