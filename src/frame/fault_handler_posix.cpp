// The fault handler on POSIX platforms: signal handlers on an alternate stack
// of static storage, so that a stack overflow is reported too.
#include <csignal>
#include <cstdint>

#include <sys/resource.h>

#include "frame/failure.h"
#include "frame/fault_handler.h"

namespace {

alignas(16) char alternate_stack[64 * 1024];

// The main stack: the address of a frame near its top, and the lowest
// address it may grow to. A fault between them is a stack overflow.
std::uintptr_t stack_top = 0;
std::uintptr_t stack_floor = 0;

constexpr std::uintptr_t unlimited_stack_assumed = 256u << 20;
constexpr std::uintptr_t guard_slack = 1u << 20;

void note_stack_bounds(const void* frame) {
    stack_top = reinterpret_cast<std::uintptr_t>(frame);
    rlimit limit{};
    std::uintptr_t size = unlimited_stack_assumed;
    if (getrlimit(RLIMIT_STACK, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        size = static_cast<std::uintptr_t>(limit.rlim_cur);
    const std::uintptr_t reach = size + guard_slack;
    stack_floor = stack_top > reach ? stack_top - reach : 0;
}

bool on_main_stack(const void* address) {
    const auto a = reinterpret_cast<std::uintptr_t>(address);
    return a >= stack_floor && a < stack_top;
}

void on_fault(int signal, siginfo_t* info, void* /*context*/) {
    switch (signal) {
    case SIGFPE:
        raise_failure(named_error::CONSTRAINT_ERROR, info->si_code == FPE_INTDIV   ? "divide by zero"
                                                     : info->si_code == FPE_INTOVF ? "arithmetic overflow"
                                                                                   : "arithmetic fault");
    case SIGSEGV:
        raise_failure(named_error::STORAGE_ERROR,
                      on_main_stack(info->si_addr) ? "stack overflow" : "memory access fault");
    case SIGBUS:
        raise_failure(named_error::STORAGE_ERROR, "bus error");
    default:
        raise_failure(named_error::PROGRAM_ERROR, "illegal instruction");
    }
}

}  // namespace

void install_fault_handler() {
    const int here = 0;
    note_stack_bounds(&here);

    stack_t alternate{};
    alternate.ss_sp = alternate_stack;
    alternate.ss_size = sizeof alternate_stack;
    if (sigaltstack(&alternate, nullptr) != 0)
        raise_failure(named_error::PROGRAM_ERROR, "fault handler stack refused");

    struct sigaction action {};
    action.sa_sigaction = on_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    const int faults[] = {SIGFPE, SIGSEGV, SIGBUS, SIGILL};
    for (const int signal : faults)
        if (sigaction(signal, &action, nullptr) != 0)
            raise_failure(named_error::PROGRAM_ERROR, "fault handler refused");

    if (std::signal(SIGPIPE, SIG_IGN) == SIG_ERR)
        raise_failure(named_error::PROGRAM_ERROR, "SIGPIPE cannot be ignored");
}
