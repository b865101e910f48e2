// The terminal's width as each platform unit reads it, for the progress
// line's TerminalColumns.
#pragma once

namespace nrw::platform {

// The columns of the terminal window on the descriptor; 0 when it is no
// terminal or does not tell.
int WindowColumns(int fd);

}  // namespace nrw::platform
