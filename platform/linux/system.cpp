// What Linux gives the game: its executable's folder from /proc, the end signals, threads.
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <initializer_list>
#include <string>

#include "platform/end_signals.h"
#include "platform/system.h"

namespace platform {

std::string ExecutableFolder() {
    char path[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) {
        return "./";
    }
    path[n] = '\0';
    std::string full(path);
    size_t slash = full.rfind('/');
    return slash == std::string::npos ? "./" : full.substr(0, slash + 1);
}

void CatchEndSignals() {
    struct sigaction action = {};
    action.sa_handler = NoteEndSignal;
    sigemptyset(&action.sa_mask);
    // The handler is undone as it runs: a second signal, for a game that does not end on the
    // first, ends the program at once.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
}

void EndBySignal(int signal) {
    if (signal == 0) return;
    struct sigaction action = {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
}

bool RunsThreadsAhead() { return true; }

}  // namespace platform
