// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The seam's log, a line for each call that passes it, written here for the
// seam that logs and the tests that read alike. Nothing here takes memory
// from the heap: the seam logs inside a program whose allocations a test
// counts and refuses.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string_view>

namespace seam_log {

// The name by which a line shows a stream: a standard one's, or "other".
inline const char* stream_name(const std::FILE* stream) {
    if (stream == stdout)
        return "stdout";
    if (stream == stderr)
        return "stderr";
    return stream == stdin ? "stdin" : "other";
}

// How a written character shows: a line end as \n, a carriage return as \r,
// any other as itself.
constexpr std::string_view shown(const char& c) {
    if (c == '\n')
        return "\\n";
    return c == '\r' ? "\\r" : std::string_view(&c, 1);
}

// A write's line before its characters: "fwrite stdout 1 11 [" for fwrite
// of one element of eleven, "fputc stderr [" for fputc. Gives the length,
// as snprintf does.
inline int write_head(char* line, std::size_t size, bool fputc, const char* stream, std::size_t element,
                      std::size_t count) {
    return fputc ? std::snprintf(line, size, "fputc %s [", stream)
                 : std::snprintf(line, size, "fwrite %s %zu %zu [", stream, element, count);
}

// A write's line after its characters: "] ok", "] refused", or, where the
// platform took part of it, "] took 3, refused".
inline int write_tail(char* line, std::size_t size, bool refused, std::size_t taken) {
    if (refused && taken > 0)
        return std::snprintf(line, size, "] took %zu, refused", taken);
    return std::snprintf(line, size, "] %s", refused ? "refused" : "ok");
}

// The line of a call that writes nothing: "malloc 16 ok", "sigaction 13
// ignore refused".
inline int call_line(char* line, std::size_t size, const char* function, const char* detail, bool refused) {
    return std::snprintf(line, size, "%s %s %s", function, detail, refused ? "refused" : "ok");
}

}  // namespace seam_log
