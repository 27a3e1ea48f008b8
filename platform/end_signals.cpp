/*
 * Keeps the last noted signal in a flag that a handler may write, and one hook, cleared before it
 * runs so it cannot repeat.
 */
#include "platform/end_signals.h"

#include <csignal>

namespace platform {

namespace {

volatile std::sig_atomic_t g_endSignal = 0;
void (*g_abruptEnd)() = nullptr;

}  // namespace

void NoteEndSignal(int signal) { g_endSignal = signal; }

int EndSignal() { return g_endSignal; }

void SetAbruptEndHook(void (*hook)()) { g_abruptEnd = hook; }

void RunAbruptEndHook() {
    void (*hook)() = g_abruptEnd;
    g_abruptEnd = nullptr;
    if (hook) hook();
}

}  // namespace platform
