#pragma once

namespace Zel {

// Whether the process of that id runs: /proc/<pid> exists and does not name
// a process that ended and waits to be reaped (a zombie) or is being taken
// down. Ids of 0 and below never run.
bool IsProcessRunning(int processId);

} // namespace Zel
