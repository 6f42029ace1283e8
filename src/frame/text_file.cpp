// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The output operations on text file records and their two checks: one for
// a whole write, one for a lone line end.
#include "frame/text_file.h"

#include <charconv>
#include <limits>

#include "frame/location.h"

text_file standard_in{.stream = nullptr, .col = 1};
text_file standard_out{.stream = nullptr, .col = 1};
text_file standard_err{.stream = nullptr, .col = 1};

static_assert(int_field_width == std::numeric_limits<std::int32_t>::digits10 + 2,
              "an integer field holds a sign and every digit of a 32-bit integer");

namespace {

// The whole-write check. The platform may take the first part of a write and
// refuse the rest: col advances by what was taken, so a line left unfinished
// by a refused write is known to be unfinished. Only a whole write of
// characters that end a line finishes it.
void write_whole(text_file& file, const char* chars, std::size_t length, bool ends_line) {
    if (length == 0)
        return;
    const std::size_t taken = std::fwrite(chars, 1, length, file.stream);
    file.col = taken == length && ends_line ? 1 : file.col + taken;
    if (taken != length)
        raise_failure(named_error::DEVICE_ERROR, QUABEL_LOCATION);
}

// The line-end check.
void write_line_end(text_file& file, named_error refused) {
    if (std::fputc('\n', file.stream) == EOF)
        raise_failure(refused, QUABEL_LOCATION);
    file.col = 1;
}

}  // namespace

void bind(text_file& file, std::FILE* stream) {
    file.stream = stream;
    file.col = 1;
}

void write_text(text_file& file, std::string_view text) {
    write_whole(file, text.data(), text.size(), false);
}

void write_ended_line(text_file& file, const char* line, std::size_t length) {
    write_whole(file, line, length, true);
}

void end_line(text_file& file) {
    write_line_end(file, named_error::DEVICE_ERROR);
}

void format_int_field(std::int32_t value, char (&field)[int_field_width]) {
    char digits[int_field_width];
    // Cannot run short: the field holds the longest 32-bit integer.
    const auto result = std::to_chars(digits, digits + int_field_width, value);
    const auto blanks = int_field_width - static_cast<std::size_t>(result.ptr - digits);
    for (std::size_t i = 0; i < int_field_width; ++i)
        field[i] = i < blanks ? ' ' : digits[i - blanks];
}

void write_int_field(text_file& file, std::int32_t value) {
    char field[int_field_width];
    format_int_field(value, field);
    write_whole(file, field, int_field_width, false);
}

void end_unfinished_line(text_file& file, named_error refused) {
    if (file.col != 1)
        write_line_end(file, refused);
}
