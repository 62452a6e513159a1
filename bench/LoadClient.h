#pragma once

#include <cstdint>
#include <string>

// Drives one HTTP server with a number of concurrent clients for a while: each client opens a
// connection, sends one HTTP/1.0 GET, reads the reply until the server closes, and starts again.
namespace bench {

struct LoadResult {
    std::uint64_t replies = 0; // complete replies with status 200
    std::uint64_t failures = 0;
    double seconds = 0;
    double p50Ms = 0;
    double p99Ms = 0;

    double perSecond() const { return seconds > 0 ? double(replies) / seconds : 0; }
};

LoadResult runLoad(std::uint16_t port, const std::string& path, int clients, double seconds);

} // namespace bench
