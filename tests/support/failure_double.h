// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// A stand-in for the frame's failure path, for tests of the output records:
// a raised failure is recorded and control comes back to the test.
#pragma once

#include <optional>
#include <string>

#include "frame/failure.h"

struct raised {
    named_error error{};
    std::string message;
};

// Runs body; gives the failure it raised, or nothing if it returned.
std::optional<raised> catch_failure(void (*body)());
