// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// Location messages, "text_file.cpp:" and a line number: the base name of the
// source file that holds a check and the line of the check. The message is cut from
// __FILE__ ":" __LINE__ at compile time, so that every compiler can build it;
// only the base name reaches the program, never the folder the source was
// built in.
#pragma once

#include <cstddef>

namespace location_detail {

template <std::size_t N>
struct text {
    char chars[N];
};

// Where the base name begins in a path.
template <std::size_t F>
consteval std::size_t base_name_start(const char (&path)[F]) {
    std::size_t start = 0;
    for (std::size_t i = 0; i + 1 < F; ++i)
        if (path[i] == '/' || path[i] == '\\')
            start = i + 1;
    return start;
}

// The path from Start on, with its terminator.
template <std::size_t Start, std::size_t F>
consteval text<F - Start> from(const char (&path)[F]) {
    text<F - Start> cut{};
    for (std::size_t i = Start; i < F; ++i)
        cut.chars[i - Start] = path[i];
    return cut;
}

}  // namespace location_detail

#define QUABEL_STRINGIFY2(x) #x
#define QUABEL_STRINGIFY(x) QUABEL_STRINGIFY2(x)
#define QUABEL_BASE_NAME(path) location_detail::from<location_detail::base_name_start(path)>(path)
// The location message of the line it stands on, as a string of static storage.
#define QUABEL_LOCATION                                                                             \
    ([] {                                                                                           \
        static constexpr auto location = QUABEL_BASE_NAME(__FILE__ ":" QUABEL_STRINGIFY(__LINE__)); \
        return location.chars;                                                                      \
    }())
