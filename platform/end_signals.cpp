#include "platform/end_signals.h"

#include <csignal>
#include <initializer_list>

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
#include <signal.h>
#include <unistd.h>
#endif

namespace platform {

namespace {

volatile std::sig_atomic_t g_endSignal = 0;
void (*g_abruptEnd)() = nullptr;

#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
void NoteSignal(int signal) { g_endSignal = signal; }
#endif

}  // namespace

void CatchEndSignals() {
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
    struct sigaction action = {};
    action.sa_handler = NoteSignal;
    sigemptyset(&action.sa_mask);
    // The handler is undone as it runs: a second signal, for a game that does not end on the
    // first, ends the program at once.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) {
        sigaction(signal, &action, nullptr);
    }
#endif
}

int EndSignal() { return g_endSignal; }

void EndBySignal(int signal) {
#if !defined(_WIN32) && !defined(__EMSCRIPTEN__)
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
#else
    (void)signal;
#endif
}

void SetAbruptEndHook(void (*hook)()) { g_abruptEnd = hook; }

void RunAbruptEndHook() {
    void (*hook)() = g_abruptEnd;
    g_abruptEnd = nullptr;
    if (hook) hook();
}

}  // namespace platform
