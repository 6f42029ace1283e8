// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// What a normal run writes, from the program's description: the six lines
// whole (expected_output, which the build takes from expected_output.txt,
// the file that the scripts compare with too), and the writes that make them
// up, as expected_writes.cmake cuts them from those lines.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "../support/seam_log.h"
#include "fixture_texts.h"

struct expected_write {
    const char* function = nullptr;  // "fwrite" or "fputc"
    std::string bytes;
    bool starts_mid_line = false;  // the line was unfinished when this write began
};

inline const std::vector<expected_write> expected_writes = [] {
    std::vector<expected_write> writes;
    writes.reserve(std::size(expected_write_places));
    for (const expected_write_place& place : expected_write_places)
        writes.push_back({.function = place.function,
                          .bytes = expected_output.substr(place.offset, place.length),
                          .starts_mid_line = place.offset > 0 && expected_output[place.offset - 1] != '\n'});
    return writes;
}();

// Text as the seam's log shows it: a line end as \n, a carriage return as
// \r.
inline std::string escaped(const std::string& text) {
    std::string shown;
    for (const char& c : text)
        shown += seam_log::shown(c);
    return shown;
}

// The line that the seam logs for a write of bytes to a standard stream:
// "fwrite stdout 1 11 [         37] ok", "fputc stdout [\\n] refused".
inline std::string logged_write(const char* function, const char* stream, const std::string& bytes,
                                bool refused) {
    const bool fputc = std::string(function) == "fputc";
    char head[96];
    char tail[64];
    (void)seam_log::write_head(head, sizeof head, fputc, stream, 1, bytes.size());
    (void)seam_log::write_tail(tail, sizeof tail, refused, 0);
    return head + escaped(bytes) + tail;
}

// The line of an expected write to standard output.
inline std::string logged_write(const expected_write& w, bool refused) {
    return logged_write(w.function, "stdout", w.bytes, refused);
}

// The lines of a normal run's writes to standard output, as the seam logs them.
inline std::vector<std::string> logged_writes() {
    std::vector<std::string> lines;
    lines.reserve(expected_writes.size());
    for (const expected_write& w : expected_writes)
        lines.push_back(logged_write(w, false));
    return lines;
}

// The number, from 1, of the first write that is made with the function
// given and begins a line, or begins inside one as asked.
inline std::size_t first_write(const char* function, bool mid_line) {
    for (std::size_t i = 0; i < expected_writes.size(); ++i)
        if (std::string(expected_writes[i].function) == function &&
            expected_writes[i].starts_mid_line == mid_line)
            return i + 1;
    return 0;
}

// The bytes of the first n writes.
inline std::string first_writes(std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i)
        text += expected_writes[i].bytes;
    return text;
}
