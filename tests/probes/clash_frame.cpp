// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// Test-only code: a frame of 100 kB, many pages, under the name that
// CLASH_FRAME gives. It is compiled twice with the shipped program's own
// options, once as they stand and once without stack-clash protection; the
// check of the shipped executable's file compares the two. A protected frame
// is touched page by page as it is made, which takes more instructions.
#include <cstddef>

extern "C" int CLASH_FRAME(std::size_t at) {
    volatile char frame[100 * 1000];
    frame[at % sizeof frame] = 1;
    return frame[(at + 1) % sizeof frame];
}
