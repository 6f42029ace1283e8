// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The location messages of the program's two checks of a write, learnt from
// the program: the whole-write check reports the first line's write refused,
// and the line-end check the first lone line end refused. Each is found once
// per test process; the tests never type a line number.
#pragma once

#include <string>

#include "run.h"

// The message of a report, from "\nraised NAME : message\n".
inline std::string message_of(const std::string& err) {
    const auto colon = err.find(" : ");
    return colon == std::string::npos ? "" : err.substr(colon + 3, err.size() - colon - 4);
}

inline const std::string& whole_write_location() {
    static const std::string location =
        message_of(run_program(QUABEL_SEAMED_EXE, {.env = {"QUABEL_SEAM_FAIL_WRITE=1"}}).err);
    return location;
}

inline const std::string& line_end_location() {
    static const std::string location =
        message_of(run_program(QUABEL_SEAMED_EXE, {.env = {"QUABEL_SEAM_FAIL_WRITE=7"}}).err);
    return location;
}
