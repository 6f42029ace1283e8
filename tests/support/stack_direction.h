// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// Which way the stack grows, as the processor says, for the tests and the
// probe that place addresses beyond it: up on PA-RISC, down elsewhere.
#pragma once

#include <cstdint>

// Whether a function called from the caller whose frame is given has its
// frame above that one. Kept a call of its own.
[[gnu::noinline]] inline bool frame_lies_above(const void* caller_frame) {
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) >
           reinterpret_cast<std::uintptr_t>(caller_frame);
}

// Whether the stack grows up: a called function's frame lies above its
// caller's.
inline bool stack_grows_up() {
    return frame_lies_above(__builtin_frame_address(0));
}
