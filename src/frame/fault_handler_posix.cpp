// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The fault handler on POSIX platforms: signal handlers on an alternate stack
// of static storage, so that a stack overflow is reported too.
#include <csignal>
#include <cstdint>

#include <ucontext.h>

#include "frame/failure.h"
#include "frame/fault_handler.h"

namespace {

alignas(16) char alternate_stack[64 * 1024];

// A fault this close to the stack pointer of the code that faulted is that
// code's stack running into its guard: a stack overflow.
constexpr std::uintptr_t stack_reach = std::uintptr_t{256} * 1024;

// The stack pointer of the code that faulted, from the state that the
// kernel saved; the program is built for these processors alone.
std::uintptr_t stack_pointer(const ucontext_t& state) {
#if defined(__x86_64__)
    return static_cast<std::uintptr_t>(state.uc_mcontext.gregs[REG_RSP]);
#elif defined(__i386__)
    return static_cast<std::uintptr_t>(state.uc_mcontext.gregs[REG_ESP]);
#elif defined(__aarch64__)
    return static_cast<std::uintptr_t>(state.uc_mcontext.sp);
#else
#error "the fault handler reads the stack pointer of x86-64, i686 and aarch64 alone"
#endif
}

bool near_stack_pointer(const void* address, const void* context) {
    const std::uintptr_t sp = stack_pointer(*static_cast<const ucontext_t*>(context));
    const auto a = reinterpret_cast<std::uintptr_t>(address);
    return a + stack_reach >= sp && a <= sp + stack_reach;
}

// The message of an arithmetic fault, by the code the processor gave it.
const char* arithmetic_fault(int code) {
    switch (code) {
    case FPE_INTDIV:
        return "divide by zero";
    case FPE_INTOVF:
        return "arithmetic overflow";
    default:
        return "arithmetic fault";
    }
}

// Reports on the alternate stack and ends the process, never returning to
// the code that faulted. The report calls fputc and exit, which are not
// async-signal-safe; they are safe here because the program has one thread
// and these signals are synchronous: the faulting instruction raises them on
// that thread, so no other thread can be inside the C library meanwhile.
// cppcheck-suppress constParameterCallback ; the handler has sigaction's signature
void on_fault(int signal, siginfo_t* info, void* context) {
    switch (signal) {
    case SIGFPE:
        raise_failure(named_error::CONSTRAINT_ERROR, arithmetic_fault(info->si_code));
    case SIGSEGV:
        raise_failure(named_error::STORAGE_ERROR,
                      near_stack_pointer(info->si_addr, context) ? "stack overflow" : "memory access fault");
    case SIGBUS:
        raise_failure(named_error::STORAGE_ERROR, "bus error");
    default:
        raise_failure(named_error::PROGRAM_ERROR, "illegal instruction");
    }
}

}  // namespace

void install_fault_handler() {
    stack_t alternate{};
    alternate.ss_sp = alternate_stack;
    alternate.ss_size = sizeof alternate_stack;
    if (sigaltstack(&alternate, nullptr) != 0)
        raise_failure(named_error::PROGRAM_ERROR, "fault handler stack refused");

    struct sigaction action = {};
    action.sa_sigaction = on_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    const int faults[] = {SIGFPE, SIGSEGV, SIGBUS, SIGILL};
    for (const int signal : faults)
        if (sigaction(signal, &action, nullptr) != 0)
            raise_failure(named_error::PROGRAM_ERROR, "fault handler refused");

    // A pipe with no reader and a file past its size limit refuse the write
    // instead of ending the process unannounced: the refusal is reported.
    // The same record, its mask still empty, now says to ignore.
    action.sa_handler = SIG_IGN;
    action.sa_flags = 0;
    const int refusals[] = {SIGPIPE, SIGXFSZ};
    for (const int signal : refusals)
        if (sigaction(signal, &action, nullptr) != 0)
            raise_failure(named_error::PROGRAM_ERROR, "write signals cannot be ignored");
}
