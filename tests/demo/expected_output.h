// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// What a normal run writes, from the program's description: the six lines
// whole (expected_output, which the build takes from expected_output.txt,
// the file that the scripts compare with too), and the thirteen writes that
// make them up, cut from those lines.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

#include "expected_output_text.h"

struct expected_write {
    const char* function;  // "fwrite" or "fputc"
    std::string bytes;
    bool starts_mid_line;  // the line was unfinished when this write began
};

// Each write's function and its number of characters; its characters are
// the next ones of the output.
inline const std::vector<expected_write> expected_writes = [] {
    const struct {
        const char* function;
        std::size_t length;
    } calls[] = {
        {.function = "fwrite", .length = 50},  // the three lines of the introduction, each with its end
        {.function = "fwrite", .length = 52}, {.function = "fwrite", .length = 36},
        {.function = "fwrite", .length = 29},  // the caption of the two-element list
        {.function = "fwrite", .length = 11},  // 37
        {.function = "fwrite", .length = 11},  // 27
        {.function = "fputc", .length = 1},    // the line end
        {.function = "fwrite", .length = 49},  // the caption of the three-element list
        {.function = "fwrite", .length = 11},  // 37
        {.function = "fwrite", .length = 11},  // 27
        {.function = "fwrite", .length = 11},  // 4
        {.function = "fputc", .length = 1},    // the line end
        {.function = "fwrite", .length = 37},  // the closing line with its end
    };
    std::vector<expected_write> writes;
    std::size_t at = 0;
    for (const auto& call : calls) {
        writes.push_back({.function = call.function,
                          .bytes = expected_output.substr(at, call.length),
                          .starts_mid_line = at > 0 && expected_output[at - 1] != '\n'});
        at += call.length;
    }
    if (at != expected_output.size())
        throw std::logic_error("the thirteen writes do not make up the six lines");
    return writes;
}();

// Text with each line end shown as \n, as the call log and the tests show it.
inline std::string escaped(const std::string& text) {
    std::string shown;
    for (const char c : text)
        shown += c == '\n' ? std::string("\\n") : std::string(1, c);
    return shown;
}

// The bytes of the first n writes.
inline std::string first_writes(std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i)
        text += expected_writes[i].bytes;
    return text;
}
