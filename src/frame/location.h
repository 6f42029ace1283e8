// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// Location messages: "text_file.cpp:31", the base name of the source file that
// holds a check and the line of the check. The message is built at compile
// time from __FILE__, so that every compiler can build it; only the base name
// reaches the program, never the folder the source was built in.
#pragma once

#include <cstddef>

namespace location_detail {

template <std::size_t N>
struct text {
    char chars[N];
};

// Where the base name begins in a path.
template <std::size_t F>
constexpr std::size_t base_name_start(const char (&path)[F]) {
    std::size_t start = 0;
    for (std::size_t i = 0; i + 1 < F; ++i)
        if (path[i] == '/' || path[i] == '\\')
            start = i + 1;
    return start;
}

// The length of the message, with its terminator.
template <std::size_t F, std::size_t L>
constexpr std::size_t size(const char (&path)[F], const char (&line)[L]) {
    (void)line;
    return (F - 1 - base_name_start(path)) + 1 + (L - 1) + 1;
}

template <std::size_t N, std::size_t F, std::size_t L>
constexpr text<N> message(const char (&path)[F], const char (&line)[L]) {
    text<N> made{};
    std::size_t n = 0;
    for (std::size_t i = base_name_start(path); i + 1 < F; ++i)
        made.chars[n++] = path[i];
    made.chars[n++] = ':';
    for (std::size_t i = 0; i + 1 < L; ++i)
        made.chars[n++] = line[i];
    return made;
}

}  // namespace location_detail

#define QUABEL_STRINGIFY2(x) #x
#define QUABEL_STRINGIFY(x) QUABEL_STRINGIFY2(x)
// The location message of the line it stands on, as a string of static storage.
#define QUABEL_LOCATION                                                                            \
    ([] {                                                                                          \
        static constexpr auto location =                                                           \
            location_detail::message<location_detail::size(__FILE__, QUABEL_STRINGIFY(__LINE__))>( \
                __FILE__, QUABEL_STRINGIFY(__LINE__));                                             \
        return location.chars;                                                                     \
    }())
