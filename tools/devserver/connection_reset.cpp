#include "connection_reset.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace quibex::devserver {

namespace {

bool same_endpoint(const sockaddr_storage& address, const std::string& host, int port) {
    char text[INET6_ADDRSTRLEN] = {};
    int actual_port = -1;
    if (address.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(address);
        inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        actual_port = ntohs(in.sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(address);
        inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        actual_port = ntohs(in6.sin6_port);
    } else {
        return false;
    }
    return actual_port == port && host == text;
}

bool is_connection_of(int fd, const httplib::Request& req) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISSOCK(info.st_mode))
        return false;
    sockaddr_storage local{};
    sockaddr_storage peer{};
    socklen_t local_size = sizeof local;
    socklen_t peer_size = sizeof peer;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &local_size) != 0)
        return false;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peer_size) != 0)
        return false;
    // The peer's port alone is unique among our connections; the local side is checked too
    // when the library reports it.
    if (!req.local_addr.empty() && !same_endpoint(local, req.local_addr, req.local_port)) {
        return false;
    }
    return same_endpoint(peer, req.remote_addr, req.remote_port);
}

// The HTTP library hands handlers no socket, so find it among our descriptors: a connected
// socket whose two endpoints are those of the request is that request's connection.
int find_connection(const httplib::Request& req) {
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return -1;
    int found = -1;
    while (const dirent* entry = readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        const int fd = std::atoi(entry->d_name);
        if (fd != dirfd(dir) && is_connection_of(fd, req)) {
            found = fd;
            break;
        }
    }
    closedir(dir);
    return found;
}

}  // namespace

bool reset_connection(const httplib::Request& req) {
    const int fd = find_connection(req);
    if (fd < 0)
        return false;
    // Connecting a TCP socket to AF_UNSPEC disconnects it and sends a RST at once, while the
    // descriptor stays valid; closing it here would let the library close a reused number later.
    sockaddr unspecified{};
    unspecified.sa_family = AF_UNSPEC;
    if (connect(fd, &unspecified, sizeof unspecified) == 0)
        return true;
    linger hard{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    return shutdown(fd, SHUT_RDWR) == 0;
}

}  // namespace quibex::devserver
