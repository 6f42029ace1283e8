// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The processor's faults, each with the failure that reports it: one table
// for every platform's fault handler, which maps what its platform calls a
// fault onto a row.
#pragma once

#include "frame/failure.h"

struct fault {
    named_error error;
    const char* message;
};

namespace faults {

// POSIX: SIGSEGV at an address in the stack or its guard region.
// Windows: EXCEPTION_STACK_OVERFLOW.
inline constexpr fault stack_overflow{.error = named_error::STORAGE_ERROR, .message = "stack overflow"};
// POSIX: SIGSEGV anywhere else. Windows: EXCEPTION_ACCESS_VIOLATION.
inline constexpr fault memory_access{.error = named_error::STORAGE_ERROR, .message = "memory access fault"};
// POSIX: SIGBUS. Windows: EXCEPTION_IN_PAGE_ERROR.
inline constexpr fault bus_error{.error = named_error::STORAGE_ERROR, .message = "bus error"};
// POSIX: SIGFPE with FPE_INTDIV, or FPE_CONDTRAP (PA-RISC's division
// routines), and 32-bit Arm's division hooks.
// Windows: EXCEPTION_INT_DIVIDE_BY_ZERO.
inline constexpr fault divide_by_zero{.error = named_error::CONSTRAINT_ERROR, .message = "divide by zero"};
// POSIX: SIGFPE with FPE_INTOVF. Windows: EXCEPTION_INT_OVERFLOW.
inline constexpr fault arithmetic_overflow{.error = named_error::CONSTRAINT_ERROR,
                                           .message = "arithmetic overflow"};
// POSIX: SIGFPE with any other code. Windows: the floating-point exceptions.
inline constexpr fault arithmetic_fault{.error = named_error::CONSTRAINT_ERROR,
                                        .message = "arithmetic fault"};
// POSIX: SIGILL. Windows: EXCEPTION_ILLEGAL_INSTRUCTION and
// EXCEPTION_PRIV_INSTRUCTION.
inline constexpr fault illegal_instruction{.error = named_error::PROGRAM_ERROR,
                                           .message = "illegal instruction"};
// POSIX: SIGTRAP. Windows: EXCEPTION_BREAKPOINT.
inline constexpr fault trap_instruction{.error = named_error::PROGRAM_ERROR, .message = "trap instruction"};

}  // namespace faults

// Raises the fault's failure; never returns.
[[noreturn]] inline void raise_fault(const fault& f) {
    raise_failure(f.error, f.message);
}
