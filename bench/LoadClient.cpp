/*
 * Measures a server under steady load: each client thread fetches again as soon as its last
 * request has ended, so at most one request per client is under way. A thread keeps its own list
 * of latencies and shares only the failure counter; after the joins the lists are merged and
 * sorted for the percentiles. Failed requests are counted but leave no latency.
 */
#include "LoadClient.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

// One request on a new connection; true when a whole 200 reply came before the server closed.
bool fetch(std::uint16_t port, const std::string& request) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // MSG_NOSIGNAL makes a send to a closed connection fail here instead of ending the process
    // with SIGPIPE.
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
              ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size());
    char buffer[65536];
    std::size_t received = 0;
    bool statusOk = false;
    while (ok) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        // "HTTP/1.0 200" is exactly 12 characters. Only the first piece received is looked at, so
        // a shorter one counts as a failure.
        if (received == 0)
            statusOk = n >= 12 && std::string(buffer, 12).find(" 200") != std::string::npos;
        received += std::size_t(n);
    }
    ::close(fd);
    return ok && statusOk;
}

} // namespace

LoadResult runLoad(std::uint16_t port, const std::string& path, int clients, double seconds) {
    const std::string request = "GET " + path + " HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";
    const auto end =
        Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    std::atomic<std::uint64_t> failures{0};
    // Sized before the threads start and not resized while they run, so each can append to its own
    // list without a lock.
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            while (Clock::now() < end) {
                const auto begun = Clock::now();
                if (fetch(port, request))
                    latencies[std::size_t(c)].push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - begun).count());
                else
                    ++failures;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    LoadResult result;
    // Taken after the joins, because a request begun just before the end still runs to its reply
    // and counts.
    result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    result.failures = failures;
    std::vector<double> all;
    for (const auto& some : latencies)
        all.insert(all.end(), some.begin(), some.end());
    result.replies = all.size();
    if (!all.empty()) {
        std::sort(all.begin(), all.end());
        result.p50Ms = all[all.size() / 2];
        // For 200 replies this is index 198, for a single one index 0.
        result.p99Ms = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    }
    return result;
}

} // namespace bench
