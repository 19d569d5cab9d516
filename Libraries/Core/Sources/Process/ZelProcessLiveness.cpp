/*
 * Reads a process's state letter from its stat line in /proc; without a readable line the process
 * counts as not running.
 */
#include "Process/ZelProcessLiveness.h"

#include <fstream>
#include <string>

namespace Zel {

bool IsProcessRunning(int processId)
{
    if (processId <= 0) {
        return false;
    }
    std::ifstream file("/proc/" + std::to_string(processId) + "/stat");
    std::string line;
    if (!std::getline(file, line)) {
        return false;
    }
    // The state follows the parenthesised name, which may itself hold ")".
    const std::size_t nameEnd = line.rfind(')');
    if (nameEnd == std::string::npos || nameEnd + 2 >= line.size()) {
        return true;
    }
    // In "42 (a) b) S 1" the last ")" is followed by a space, then the state S.
    const char state = line[nameEnd + 2];
    return state != 'Z' && state != 'X' && state != 'x';
}

} // namespace Zel
