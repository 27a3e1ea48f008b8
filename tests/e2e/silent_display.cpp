// A display server that takes every connection and never answers: listens on the abstract
// socket Xlib tries first for display :N, and holds what connects until its standard input
// closes. Usage: silent_display N
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string name = std::string("/tmp/.X11-unix/X") + argv[1];
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, name.data(), name.size());
    const int server = socket(AF_UNIX, SOCK_STREAM, 0);
    const socklen_t length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
    if (server < 0 || bind(server, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(server, 8) != 0) {
        std::perror("silent_display");
        return 1;
    }
    std::puts("listening");
    std::fflush(stdout);
    std::thread([server] {
        while (accept(server, nullptr, nullptr) >= 0) {
        }  // each connection is kept open, unanswered
    }).detach();
    char byte;
    while (read(0, &byte, 1) > 0) {
    }
    return 0;
}
