#pragma once
// What every fuzz target asks of a message: there, on one line, and short.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace qb::fuzz {

inline void Require(bool ok, const char* target, const char* what, std::string_view detail = {}) {
    if (ok) return;
    std::fprintf(stderr, "%s: %s %.*s\n", target, what,
                 static_cast<int>(std::min<size_t>(detail.size(), 300)), detail.data());
    std::abort();
}

inline void RequireOneLine(std::string_view message, const char* target, size_t max = 1000) {
    Require(!message.empty(), target, "a refusal gives no message");
    Require(message.find_first_of(std::string_view("\n\r\0", 3)) == std::string_view::npos, target,
            "a message is more than one line:", message);
    Require(message.size() <= max, target, "a message runs long:", message);
}

}  // namespace qb::fuzz
