// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The signals of the processor's faults, which the POSIX fault handler
// takes; the test of a fault signal that another process sends reads the
// same list. SIGTRAP too: on some processors a trap instruction is what
// the compiler emits for code that must never be reached.
#pragma once

#include <csignal>

inline constexpr int fault_signals[] = {SIGFPE, SIGSEGV, SIGBUS, SIGILL, SIGTRAP};
