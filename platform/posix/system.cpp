// What the POSIX systems (Linux, the browser) share: the working folder, and a command line
// that is UTF-8 as given.
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/system.h"

namespace platform {

void SetWorkingFolder(const std::string& folder) {
    if (chdir(folder.c_str()) != 0) {
        // Like the game's own call, a failure is not fatal: data paths then fail to open.
    }
}

bool SystemArguments(std::vector<std::string>& /*texts*/) { return false; }

}  // namespace platform
