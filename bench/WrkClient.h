#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "LoadClient.h"

// The same load as runLoad, driven by wrk (the Debian package of that name): each connection sends one
// GET with "Connection: close", so a server that keeps connections open closes each after its reply,
// as the line service's web server does.
namespace bench {

// nullopt when wrk cannot be run or prints no figure.
std::optional<LoadResult> runWrk(std::uint16_t port, const std::string& path, int clients, double seconds);

} // namespace bench
