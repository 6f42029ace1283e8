// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// Test-only program: holds the two builds of the large frame, which the check
// of the shipped executable's file reads.
#include <cstddef>

extern "C" int clash_frame_protected(std::size_t at);
extern "C" int clash_frame_unprotected(std::size_t at);

int main(int argc, char** /*argv*/) {
    const auto at = static_cast<std::size_t>(argc);
    return clash_frame_protected(at) + clash_frame_unprotected(at);
}
