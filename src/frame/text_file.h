// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// Text file records: a platform stream and the column at which its next
// character goes, with the output operations that keep the column right.
// Each operation hands its characters to the platform in one call.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "frame/failure.h"

struct text_file {
    std::FILE* stream;
    std::size_t col;  // 1 at the start of a line
};

extern text_file standard_in;
extern text_file standard_out;
extern text_file standard_err;

// Binds a record to a platform stream, at the start of a line.
void bind(text_file& file, std::FILE* stream);

// Writes the characters of text, no line end.
void write_text(text_file& file, std::string_view text);

// Writes characters whose last is their line end, as the caller gives them,
// in one call; col becomes 1.
void write_chars_ending_line(text_file& file, const char* line, std::size_t length);

// Writes a literal text with a line end put behind it, both in one call.
template <std::size_t N>
void write_line(text_file& file, const char (&text)[N]) {
    char line[N];  // the text without its terminator, then the line end
    std::memcpy(line, text, N - 1);
    line[N - 1] = '\n';
    write_chars_ending_line(file, line, N);
}

// Writes one line end, alone, whatever the column.
void end_line(text_file& file);

// The width of an integer field: a minus sign and the ten digits of the
// longest 32-bit integer.
inline constexpr std::size_t int_field_width = 11;

// Renders value in decimal, right-aligned in blanks, filling the field.
void format_int_field(std::int32_t value, char (&field)[int_field_width]);

// Writes value as an integer field, built whole and then written in one call.
void write_int_field(text_file& file, std::int32_t value);

// Writes a line end alone only where the line is unfinished (col is not 1);
// a refused one is raised as `refused`. A finished file receives nothing.
void end_unfinished_line(text_file& file, named_error refused);
