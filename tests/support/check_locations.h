// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The location messages of the program's two checks of a write, learnt from
// the program: the whole-write check reports the first write of a line
// refused, and the line-end check the first lone line end refused, each
// found among the expected writes. Each is learnt once per test process; the
// tests never type a line number or a write's number.
#pragma once

#include <string>

#include "../demo/expected_output.h"
#include "report_form.h"
#include "run.h"

// The message of a run whose n-th write to standard output is refused.
inline std::string location_of_refused_write(std::size_t n) {
    return message_of(
        run_program(QUABEL_SEAMED_EXE, {.env = {"QUABEL_SEAM_FAIL_WRITE=" + std::to_string(n)}}).err);
}

inline const std::string& whole_write_location() {
    static const std::string location = location_of_refused_write(first_write("fwrite", false));
    return location;
}

inline const std::string& line_end_location() {
    static const std::string location = location_of_refused_write(first_write("fputc", true));
    return location;
}
