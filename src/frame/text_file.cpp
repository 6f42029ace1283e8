// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The output operations on text file records and their two checks: one for
// a whole write, one for a lone line end.
#include "frame/text_file.h"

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
    const std::size_t taken = std::fwrite(chars, 1, length, file.stream);
    file.col = taken == length && ends_line ? 1 : file.col + taken;
    if (taken != length)
        raise_failure(named_error::DEVICE_ERROR, QUABEL_LOCATION);
}

// The line-end check.
void write_lone_line_end(text_file& file, named_error refused) {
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

void write_chars_ending_line(text_file& file, const char* line, std::size_t length) {
    write_whole(file, line, length, true);
}

void end_line(text_file& file) {
    write_lone_line_end(file, named_error::DEVICE_ERROR);
}

void format_int_field(std::int32_t value, char (&field)[int_field_width]) {
    // Blanks, then from the right the digits and the sign ahead of them.
    // Cannot run short: the field holds the longest 32-bit integer.
    std::memset(field, ' ', int_field_width);
    auto magnitude = static_cast<std::uint32_t>(value);
    if (value < 0)
        magnitude = 0U - magnitude;
    std::size_t at = int_field_width;
    do {
        field[--at] = static_cast<char>('0' + (magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        field[--at] = '-';
}

void write_int_field(text_file& file, std::int32_t value) {
    char field[int_field_width];
    format_int_field(value, field);
    write_whole(file, field, int_field_width, false);
}

void end_unfinished_line(text_file& file, named_error refused) {
    if (file.col != 1)
        write_lone_line_end(file, refused);
}
