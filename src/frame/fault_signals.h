// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The signals of the processor's faults, which the POSIX fault handler
// takes, each with the row of faults.h that it reports, and the codes that
// say more than their signal: the one table by which the handler names a
// fault. A signal without its row does not compile, and the compiler
// names its line: each row names its type, where GCC would otherwise name
// the end of the table. The test of a fault signal that another process
// sends reads the same table. SIGTRAP too: on some processors a trap
// instruction is what the compiler emits for code that must never be
// reached.
#pragma once

#include <csignal>

#include "frame/faults.h"
#include "frame/signal_codes.h"

// A signal, the fault that it reports but for a code of fault_codes, and
// the fault where the faulting address lies in the stack or in the guard
// region beyond it, where that tells another fault. A signal without its
// row does not compile.
// cppcheck 2.17 takes the members that every row initializes for ones
// that nothing does.
struct fault_signal {
    // cppcheck-suppress uninitMemberVarNoCtor
    int number;
    // cppcheck-suppress uninitMemberVarNoCtor
    const fault& row;
    const fault* in_stack = nullptr;
};

// A row a line, which clang-format would pack.
// clang-format off
inline constexpr fault_signal fault_signals[] = {
    fault_signal{.number = SIGFPE, .row = faults::arithmetic_fault},
    fault_signal{.number = SIGSEGV, .row = faults::memory_access, .in_stack = &faults::stack_overflow},
    fault_signal{.number = SIGBUS, .row = faults::bus_error},
    fault_signal{.number = SIGILL, .row = faults::illegal_instruction},
    fault_signal{.number = SIGTRAP, .row = faults::trap_instruction},
};
// clang-format on

// A signal's codes that name a fault of their own, ahead of its row.
struct fault_code {
    int signal;
    int code;
    const fault& row;
};

inline constexpr fault_code fault_codes[] = {
    fault_code{.signal = SIGFPE, .code = FPE_INTDIV, .row = faults::divide_by_zero},
    // PA-RISC's division routines.
    fault_code{.signal = SIGFPE, .code = conditional_trap, .row = faults::divide_by_zero},
    fault_code{.signal = SIGFPE, .code = FPE_INTOVF, .row = faults::arithmetic_overflow},
};
