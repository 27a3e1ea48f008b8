#include "platform/linux/linux_backend.h"

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <langinfo.h>
#include <locale.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

#include "platform/end_signals.h"
#include "platform/file.h"

namespace platform {

namespace {

void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

// ALSA writes its own lines to the terminal on every failure of its configuration (no card,
// an unknown device), where the game says one line of its own. Loaded before SDL loads it,
// the library is the one SDL then gets, and it speaks through a handler that says nothing.
void KeepAlsaQuiet() {
    static bool done = false;
    if (done) return;
    done = true;
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return;
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(alsa, "snd_lib_error_set_handler"))) {
        set(QuietAlsa);
    }
    // Kept loaded: the handler must outlive every use SDL makes of the library.
}

}  // namespace

// The desktop's display servers, never SDL's offscreen or dummy driver.
LinuxBackend::LinuxBackend(const unsigned char* iconBmp, size_t iconBmpSize)
    : SdlBackend(iconBmp, iconBmpSize, "x11,wayland") {}

LinuxBackend::~LinuxBackend() {
    if (lockFd_ >= 0) {
        close(lockFd_);
    }
    if (lockSocket_ >= 0) {
        close(lockSocket_);
    }
}

// What SDL's start on a desktop would spend on services the game has no use for; set in the
// game's own environment before SDL starts.
static void SkipUnusedDesktopServices() {
    // The game reads keys, never text: an empty compose table spares parsing the locale's
    // (thousands of sequences, some 6 ms at every start) and holds no key back as the start of
    // a sequence.
    setenv("XCOMPOSEFILE", "/dev/null", 1);
    // SDL asks the session bus to keep the screen saver off, and for input methods. Where the
    // session has none, libdbus would start one (dbus-launch) for the game alone, offering
    // neither, outliving it, and costing 10 ms where dbus-launch is not even installed.
    if (!std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        struct stat bus;
        const bool userBus = runtime && *runtime && stat((std::string(runtime) + "/bus").c_str(), &bus) == 0 &&
                             S_ISSOCK(bus.st_mode);
        if (!userBus) {
            setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 0);  // no bus answers it
        }
    }
}

// Xlib ends the program when the display's connection goes (the server stopped, the window
// killed): before that, what the player makes is ended whole and the end is said in one line.
static int DisplayLost(void*) {
    std::fprintf(stderr, "perumia: the display's connection was lost; the game ends\n");
    RunAbruptEndHook();
    std::fflush(nullptr);
    _exit(1);
}

// SDL loads Xlib itself, privately: its handler is set on that very library, looked up
// without loading another.
static void EndWhenDisplayLost() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    void* xlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!xlib) return;
    using Handler = int (*)(void*);
    using SetHandler = Handler (*)(Handler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(xlib, "XSetIOErrorHandler"))) {
        set(DisplayLost);
    }
    dlclose(xlib);  // SDL's hold keeps it loaded
}

// A display server that takes the connection and never answers would hold the start for
// ever, in Xlib, where no timeout can be set: a watch gives up on it after a few seconds, as
// on a display that is not there.
class DisplayWatch {
public:
    explicit DisplayWatch(std::string tried)
        : tried_(std::move(tried)), thread_([this] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!answered_.wait_for(lock, std::chrono::seconds(kDisplayWaitSeconds), [this] { return done_; })) {
                  std::fprintf(stderr, "perumia: cannot open a window: no display answered (%s: no answer in %d s)\n",
                               tried_.c_str(), kDisplayWaitSeconds);
                  std::fflush(stderr);
                  _exit(255);
              }
          }) {}
    ~DisplayWatch() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            done_ = true;
        }
        answered_.notify_one();
        thread_.join();
    }

private:
    static constexpr int kDisplayWaitSeconds = 5;
    std::string tried_;
    std::mutex mutex_;
    std::condition_variable answered_;
    bool done_ = false;
    std::thread thread_;  // last: it starts once the rest is made
};

bool LinuxBackend::StartVideo(const char* windowClass) {
    SkipUnusedDesktopServices();
    {
        DisplayWatch watch(DisplaysTried());
        if (!SdlBackend::StartVideo(windowClass)) return false;
    }
    EndWhenDisplayLost();
    return true;
}

static const char* Shown(const char* value) { return value && *value ? value : "(not set)"; }

std::string LinuxBackend::DisplaysTried() const {
    return std::string("X11 at DISPLAY=") + Shown(std::getenv("DISPLAY")) + ", Wayland at WAYLAND_DISPLAY=" +
           Shown(std::getenv("WAYLAND_DISPLAY"));
}

// Milliseconds since the machine started, cut to 32 bits: like the system clock the game was
// made for, it differs from run to run, which is what the game's seeds rely on.
uint32_t LinuxBackend::TimeGetTime() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1000000);
}

void LinuxBackend::Sleep(uint32_t ms) {
    timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
    while (nanosleep(&ts, &ts) != 0) {
    }
}

// A name for the session's one copy that needs no folder: FNV-1a of the runtime folder and
// the display, stable from build to build.
static std::string LockSocketName(const char* windowClass) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    uint64_t hash = 0xcbf29ce484222325u;
    for (const char* part : {runtime, "\n", display, "\n", wayland}) {
        for (const char* c = part ? part : ""; *c; ++c) hash = (hash ^ static_cast<unsigned char>(*c)) * 0x100000001b3u;
    }
    char name[96];
    std::snprintf(name, sizeof name, "%s-%u-%016llx", windowClass, static_cast<unsigned>(getuid()),
                  static_cast<unsigned long long>(hash));
    return name;
}

// One copy per user: a lock on a file named after the window class, held until exit, and an
// abstract socket named for the user, the runtime folder and the display, which needs no
// folder at all (a runtime folder closed to writing, a folder where the lock file should be).
// X11 has no class registry to look a window up in, and neither leaves a gap between two
// starts. Either one held by another copy refuses this one.
bool LinuxBackend::AcquireSingleInstance(const char* windowClass, const char*) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    std::string path;
    if (runtime && *runtime) {
        path = std::string(runtime) + "/" + windowClass + ".lock";
    } else {
        path = "/tmp/" + std::string(windowClass) + "-" + std::to_string(getuid()) + ".lock";
    }
    lockFd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    const int fileError = lockFd_ < 0 ? errno : 0;
    if (lockFd_ >= 0 && flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        close(lockFd_);
        lockFd_ = -1;
        return false;
    }
    // The socket's name starts with a zero byte: abstract, in no folder, gone with the program.
    const std::string name = LockSocketName(windowClass);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    lockSocket_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (lockSocket_ >= 0 && bind(lockSocket_, reinterpret_cast<const sockaddr*>(&address), length) == 0) {
        return true;
    }
    const int socketError = errno;
    if (lockSocket_ >= 0) {
        close(lockSocket_);
        lockSocket_ = -1;
    }
    if (socketError == EADDRINUSE) {
        if (lockFd_ >= 0) {
            close(lockFd_);
            lockFd_ = -1;
        }
        return false;
    }
    if (lockFd_ < 0) {
        // Better to run than to refuse: but the player hears that two copies could now play.
        std::fprintf(stderr,
                     "perumia: cannot keep to one copy (the lock %s: %s; the socket: %s); the game runs anyway\n",
                     QuotedName(path).c_str(), std::strerror(fileError), std::strerror(socketError));
    }
    return true;
}

void LinuxBackend::ShowMessageBox(const char* textUtf8) {
    // SDL's own X11 box draws with the X server's fonts in the locale the environment names,
    // and shows nothing of a UTF-8 text in one that is not UTF-8 (C, POSIX, or one not
    // installed): the box then speaks C.UTF-8.
    locale_t named = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
    const bool utf8 = named && std::strcmp(nl_langinfo_l(CODESET, named), "UTF-8") == 0;
    if (named) {
        freelocale(named);
    }
    if (!utf8) {
        setenv("LC_ALL", "C.UTF-8", 1);
    }
    // No caption of its own: the default one.
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, "Error", textUtf8, nullptr);
}

SoundDevice* LinuxBackend::OpenSoundDevice() {
    KeepAlsaQuiet();
    return SdlBackend::OpenSoundDevice();
}

}  // namespace platform
