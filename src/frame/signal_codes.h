// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// Linux's codes of a fault signal that a C library's headers may leave out.
#pragma once

#include <csignal>

// A conditional trap (FPE_CONDTRAP), which musl's headers leave out. Only
// PA-RISC has conditional traps, and its compilers emit one alone: the
// division routines' check for a zero divisor.
#ifdef FPE_CONDTRAP
inline constexpr int conditional_trap = FPE_CONDTRAP;
#else
inline constexpr int conditional_trap = 15;
#endif
