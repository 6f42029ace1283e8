// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The fault handler on Windows: the processor's faults arrive as structured
// exceptions. A stack overflow is taken first, by a vectored handler, while
// the little stack that the system keeps for its dispatch is still there;
// every other fault by the unhandled-exception filter, so that an exception
// that something handles (OutputDebugStringA raises one at each call) is
// never reported. Neither reports on the faulting stack: each points the
// thread at a stack of static storage and at a function that raises the
// failure, and lets it go on there, as the POSIX handler runs on its
// alternate signal stack. Since the vectored handler does no more than
// that, the stack that the system keeps for dispatching a stack overflow is
// enough for it: no SetThreadStackGuarantee is asked.
#include <windows.h>

#include "frame/failure.h"
#include "frame/fault_handler.h"
#include "frame/faults.h"

#if !defined(__x86_64__) && !defined(_M_X64)
#error "the fault handler switches stacks on x86-64 alone"
#endif

namespace {

// The faults of the processor, by the exception's code; any other exception
// is not the fault handler's.
const fault* known_fault(DWORD code) {
    switch (code) {
    case EXCEPTION_STACK_OVERFLOW:
        return &faults::stack_overflow;
    case EXCEPTION_ACCESS_VIOLATION:
        return &faults::memory_access;
    case EXCEPTION_IN_PAGE_ERROR:
        return &faults::bus_error;
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
        return &faults::divide_by_zero;
    case EXCEPTION_INT_OVERFLOW:
        return &faults::arithmetic_overflow;
    case EXCEPTION_FLT_DENORMAL_OPERAND:
    case EXCEPTION_FLT_DIVIDE_BY_ZERO:
    case EXCEPTION_FLT_INEXACT_RESULT:
    case EXCEPTION_FLT_INVALID_OPERATION:
    case EXCEPTION_FLT_OVERFLOW:
    case EXCEPTION_FLT_STACK_CHECK:
    case EXCEPTION_FLT_UNDERFLOW:
    case STATUS_FLOAT_MULTIPLE_FAULTS:
    case STATUS_FLOAT_MULTIPLE_TRAPS:
        return &faults::arithmetic_fault;
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
        return &faults::illegal_instruction;
    case EXCEPTION_BREAKPOINT:
        return &faults::trap_instruction;
    default:
        return nullptr;
    }
}

alignas(16) char report_stack[64 * 1024];
// The fault that the thread goes on to raise.
const fault* pending = nullptr;

[[noreturn]] void raise_pending() {
    raise_fault(*pending);
}

// Lets the thread go on as if it had called raise_pending on the report
// stack: the return address's slot, and the 32-byte home area of the
// caller above it, with the stack 16-aligned at the call.
LONG go_on_to_report(EXCEPTION_POINTERS* exception, const fault& known) {
    pending = &known;
    const auto top = reinterpret_cast<DWORD64>(report_stack + sizeof report_stack);
    exception->ContextRecord->Rsp = top - 8 - 32;
    exception->ContextRecord->Rip = reinterpret_cast<DWORD64>(&raise_pending);
    return EXCEPTION_CONTINUE_EXECUTION;
}

LONG WINAPI on_stack_overflow(EXCEPTION_POINTERS* exception) {
    if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW)
        return EXCEPTION_CONTINUE_SEARCH;
    return go_on_to_report(exception, faults::stack_overflow);
}

LONG WINAPI on_unhandled(EXCEPTION_POINTERS* exception) {
    const fault* known = known_fault(exception->ExceptionRecord->ExceptionCode);
    return known == nullptr ? EXCEPTION_CONTINUE_SEARCH : go_on_to_report(exception, *known);
}

}  // namespace

void install_fault_handler() {
    // First in line: no other handler is asked before it.
    if (AddVectoredExceptionHandler(1, on_stack_overflow) == nullptr)
        raise_handler_refused();
    (void)SetUnhandledExceptionFilter(on_unhandled);
}

// There is no SIGPIPE or SIGXFSZ: a write to a closed pipe or a full disk
// simply fails.
void ignore_write_signals() {}
