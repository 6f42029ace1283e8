// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// What a normal run writes, typed out by hand from the program's description:
// the six lines whole, and the thirteen writes that make them up.
#pragma once

#include <string>
#include <vector>

inline const std::string expected_output =
    "This program will create a cell with value 37 and\n"
    "link it to another cell with value 27. It will then\n"
    "put a cell with value 4 at the end.\n"
    " Here's the two element list          37         27\n"
    " Here's the list with the newest cell at the end          37         27          4\n"
    "This program has ended successfully.\n";

struct expected_write {
    const char* function;  // "fwrite" or "fputc"
    std::string bytes;
    bool starts_mid_line;  // the line was unfinished when this write began
};

inline const std::vector<expected_write> expected_writes = {
    {.function = "fwrite",
     .bytes = "This program will create a cell with value 37 and\n",
     .starts_mid_line = false},
    {.function = "fwrite",
     .bytes = "link it to another cell with value 27. It will then\n",
     .starts_mid_line = false},
    {.function = "fwrite", .bytes = "put a cell with value 4 at the end.\n", .starts_mid_line = false},
    {.function = "fwrite", .bytes = " Here's the two element list ", .starts_mid_line = false},
    {.function = "fwrite", .bytes = "         37", .starts_mid_line = true},
    {.function = "fwrite", .bytes = "         27", .starts_mid_line = true},
    {.function = "fputc", .bytes = "\n", .starts_mid_line = true},
    {.function = "fwrite",
     .bytes = " Here's the list with the newest cell at the end ",
     .starts_mid_line = false},
    {.function = "fwrite", .bytes = "         37", .starts_mid_line = true},
    {.function = "fwrite", .bytes = "         27", .starts_mid_line = true},
    {.function = "fwrite", .bytes = "          4", .starts_mid_line = true},
    {.function = "fputc", .bytes = "\n", .starts_mid_line = true},
    {.function = "fwrite", .bytes = "This program has ended successfully.\n", .starts_mid_line = false},
};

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
