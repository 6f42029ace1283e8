// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The fault handler on Windows: the least the C run-time offers, signal
// handlers for the arithmetic, memory and instruction faults. There is no
// SIGPIPE: a write to a closed pipe simply fails there.
#include <csignal>

#include "frame/failure.h"
#include "frame/fault_handler.h"

namespace {

void on_fault(int signal) {
    switch (signal) {
    case SIGFPE:
        raise_failure(named_error::CONSTRAINT_ERROR, "arithmetic fault");
    case SIGSEGV:
        raise_failure(named_error::STORAGE_ERROR, "memory access fault");
    default:
        raise_failure(named_error::PROGRAM_ERROR, "illegal instruction");
    }
}

}  // namespace

void install_fault_handler() {
    const int faults[] = {SIGFPE, SIGSEGV, SIGILL};
    for (const int signal : faults)
        if (std::signal(signal, on_fault) == SIG_ERR)
            raise_failure(named_error::PROGRAM_ERROR, "fault handler refused");
}
