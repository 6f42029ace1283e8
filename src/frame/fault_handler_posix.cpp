// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The fault handler on POSIX platforms: signal handlers on an alternate stack
// of static storage, so that a stack overflow is reported too. Nothing here
// reads a processor's registers: the same code serves every processor.
#include <algorithm>
#include <csignal>
#include <cstddef>
#include <cstdint>
#include <limits>

#include <sys/resource.h>

#include "frame/failure.h"
#include "frame/fault_handler.h"
#include "frame/fault_signals.h"
#include "frame/faults.h"
#include "frame/main_stack.h"

namespace {

alignas(16) char alternate_stack[64 * 1024];

// How far beyond the stack's size limit a fault still belongs to the stack:
// a large frame may be written at its far end before anything touches the
// pages between. Linux leaves 256 pages beyond a stack's size limit free of
// other mappings (its guard gap, 1 MiB of 4 KiB pages), so a fault this
// close to the limit is the stack's.
constexpr std::uintptr_t stack_reach = std::uintptr_t{256} * 1024;

// A stack with no size limit grows until it meets another mapping, which the
// handler cannot know; its faults are judged as if it were limited to the
// usual default, so that a wild pointer far beyond it is not called a stack
// overflow.
constexpr rlim_t assumed_stack_size = rlim_t{8} * 1024 * 1024;

// The way the main stack grows, and an address near where it begins (it is
// all the program ever runs on): learned once, when the handler is
// installed. Addresses are judged along the way the stack grows: as they
// are where it grows up (PA-RISC), with every bit flipped where it grows
// down (elsewhere), so that the stack always grows toward larger ones.
std::uintptr_t stack_flip = 0;
std::uintptr_t stack_origin = 0;

std::uintptr_t along_the_stack(const volatile void* address) {
    return reinterpret_cast<std::uintptr_t>(address) ^ stack_flip;
}

// Whether a fault's address lies in the main stack or in the guard region
// beyond it, where a stack that outgrows its size limit faults. The limit
// is read when a fault is judged, as the system applies it when the stack
// grows; a run without a fault never asks for it. getrlimit is not among
// the functions that POSIX calls async-signal-safe; Linux's C libraries
// make it one system call that touches nothing of theirs but errno, which
// nothing reads after a fault.
bool in_stack_or_guard(const void* address) {
    rlimit limit{.rlim_cur = RLIM_INFINITY, .rlim_max = RLIM_INFINITY};
    (void)getrlimit(RLIMIT_STACK, &limit);
    const rlim_t size = limit.rlim_cur == RLIM_INFINITY ? assumed_stack_size : limit.rlim_cur;
    constexpr std::uintptr_t most = std::numeric_limits<std::uintptr_t>::max();
    return lies_in_stack(along_the_stack(address) - stack_origin, most - stack_origin,
                         static_cast<std::uintptr_t>(std::min<rlim_t>(size, most)), stack_reach);
}

// The rows of fault_signals by their signal's number, as indices, so that
// the handler finds a signal's row without a search. Indices, not
// pointers: in the static programs of s390x's musl build, every pointer
// into the table pointed at its first row, the offsets lost in their
// relocations. A signal that the table lacks is never taken, so never
// looked up. A plain array: the C++ library's array checks its index in
// a build without optimization, through a function of its run-time
// library, which the program does not link.
constexpr std::size_t largest_signal = [] {
    int largest = 0;
    for (const fault_signal& signal : fault_signals)
        largest = std::max(largest, signal.number);
    return static_cast<std::size_t>(largest);
}();
struct signal_rows {
    std::size_t of[largest_signal + 1];
};
constexpr signal_rows rows_by_signal = [] {
    signal_rows rows{};
    std::size_t row = 0;
    for (const fault_signal& signal : fault_signals)
        rows.of[signal.number] = row++;
    return rows;
}();
// A signal written twice would keep its last row alone, and a code of a
// signal that the handler does not take would never be read. Numbers are
// compared, not addresses: a sanitized build does not take an object's
// address for a constant that differs from null.
static_assert(std::ranges::all_of(fault_signals,
                                  [](const fault_signal& signal) {
                                      return std::ranges::count(fault_signals, signal.number,
                                                                &fault_signal::number) == 1;
                                  }),
              "a signal stands twice in fault_signals");
static_assert(std::ranges::all_of(fault_codes,
                                  [](const fault_code& code) {
                                      return std::ranges::count(fault_signals, code.signal,
                                                                &fault_signal::number) == 1;
                                  }),
              "a code of fault_codes is of a signal that fault_signals does not take");

// The fault of a signal that the kernel sent for the program's own
// instruction: the fault that its code names, else the stack's where the
// address tells, else its row's.
const fault& fault_of(const fault_signal& signal, const siginfo_t& info) {
    for (const fault_code& code : fault_codes)
        if (code.signal == signal.number && code.code == info.si_code)
            return code.row;
    if (signal.in_stack != nullptr && in_stack_or_guard(info.si_addr))
        return *signal.in_stack;
    return signal.row;
}

// A fault signal that a process sent, with kill, tgkill or sigqueue (the
// program itself included), says so by its code: zero or negative, where the
// kernel gives a fault a positive code. Nothing in the program faulted: the
// process ends as the signal's default action says, with nothing written.
bool sent_by_a_process(const siginfo_t* info) {
    return info->si_code <= 0;
}

// The signal's action is reset and the signal sent again; it stays blocked
// until the handler returns, and is then delivered before anything else
// runs.
void end_by_default_action(int signal) {
    struct sigaction default_action = {};
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    (void)sigaction(signal, &default_action, nullptr);
    (void)raise(signal);
}

// A fault of the program's own is reported on the alternate stack, and the
// process ends there, never returning to the code that faulted. The report
// calls fputc and exit, which are not async-signal-safe; they are sound here
// because the program has one thread and a fault is synchronous: the
// instruction that faulted raised it on that thread, so no other thread can
// be inside the C library meanwhile. A sent signal comes at any moment; it
// is handed back to the system before anything is written.
// cppcheck-suppress constParameterCallback ; the handler has sigaction's signature
void on_fault(int signal, siginfo_t* info, void* /*context*/) {
    if (sent_by_a_process(info)) {
        end_by_default_action(signal);
        return;
    }
    raise_fault(fault_of(fault_signals[rows_by_signal.of[signal]], *info));
}

}  // namespace

#if defined(__arm__)
// 32-bit Arm as Debian builds for it has no divide instruction: the run-time
// library divides, and on a zero divisor calls these hooks, whose own
// versions raise SIGFPE with no code that says why. The program's versions
// take their place, so that the failure says what happened.
extern "C" [[noreturn]] void __aeabi_idiv0() {
    raise_fault(faults::divide_by_zero);
}
extern "C" [[noreturn]] void __aeabi_ldiv0() {
    raise_fault(faults::divide_by_zero);
}
#endif

void install_fault_handler() {
    // All bits set where the stack grows down, none where it grows up.
    stack_flip = std::uintptr_t{0} - std::uintptr_t{!stack_grows_up()};
    stack_origin = along_the_stack(__builtin_frame_address(0));

    stack_t alternate{};
    alternate.ss_sp = alternate_stack;
    alternate.ss_size = sizeof alternate_stack;
    if (sigaltstack(&alternate, nullptr) != 0)
        raise_failure(named_error::PROGRAM_ERROR, "fault handler stack refused");

    struct sigaction action = {};
    action.sa_sigaction = on_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const fault_signal& signal : fault_signals)
        if (sigaction(signal.number, &action, nullptr) != 0)
            raise_handler_refused();
}

// A pipe with no reader and a file past its size limit refuse the write
// instead of ending the process unannounced: the refusal is reported.
void ignore_write_signals() {
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    const int refusals[] = {SIGPIPE, SIGXFSZ};
    for (const int signal : refusals)
        if (sigaction(signal, &ignore, nullptr) != 0)
            raise_failure(named_error::PROGRAM_ERROR, "write signals cannot be ignored");
}
