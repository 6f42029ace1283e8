// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// Test-only program: the real frame with a stand-in main procedure that
// writes part of a line and then faults as QUABEL_PROBE says.
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#ifdef _WIN32
#include <windows.h>
#else
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include "frame/main_procedure.h"
#include "frame/main_stack.h"
#include "frame/signal_codes.h"
#include "frame/text_file.h"

namespace {

volatile int zero = 0;
volatile int dividend = 37;
int* volatile nowhere = nullptr;
volatile bool forever = true;

int descend(int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (!forever)
        return frame[0];
    return descend(depth + 1) + frame[0];
}

// Frames that hold nothing but what the call itself puts there: the fault
// comes where the call stores below the stack pointer.
int descend_by_calls(int depth) {
    if (!forever)
        return depth;
    return descend_by_calls(depth + 1) + zero;
}

// Frames of 40 KiB, each written from its top down a page at a time, as a
// large local often is: the fault comes inside a frame, far above the stack
// pointer.
constexpr std::size_t large_frame_size = std::size_t{40} * 1024;

int descend_in_large_frames(int depth) {
    volatile char frame[large_frame_size];
    for (std::size_t at = sizeof frame; at > 0; at -= 4096)
        frame[at - 1] = static_cast<char>(depth);
    if (!forever)
        return frame[0];
    return descend_in_large_frames(depth + 1) + frame[0];
}

// Each processor's two instructions, one place for each: an instruction
// that no processor of its kind defines, and its trap or breakpoint
// instruction, where it has one that a program can execute (none on s390x,
// whose breakpoint is an illegal instruction that the system turns into a
// trap only for a debugger).
#if defined(_WIN32) || defined(__x86_64__) || defined(__i386__)
#define ILLEGAL_INSTRUCTION asm volatile("ud2")
#define TRAP_INSTRUCTION asm volatile("int3")
#elif defined(__aarch64__)
#define ILLEGAL_INSTRUCTION asm volatile("udf #0")
#define TRAP_INSTRUCTION asm volatile("brk #0")
#elif defined(__arm__)
// udf #0, which no break hook of Linux takes.
#if defined(__thumb__)
#define ILLEGAL_INSTRUCTION asm volatile(".inst.n 0xde00")
#else
#define ILLEGAL_INSTRUCTION asm volatile(".inst 0xe7f000f0")
#endif
#define TRAP_INSTRUCTION asm volatile("bkpt #0")
#elif defined(__powerpc__)
#define ILLEGAL_INSTRUCTION asm volatile(".long 0")  // primary opcode 0: illegal
#define TRAP_INSTRUCTION asm volatile("trap")
#elif defined(__riscv)
#define ILLEGAL_INSTRUCTION asm volatile(".4byte 0")  // all zeros: illegal by definition
#define TRAP_INSTRUCTION asm volatile("ebreak")
#elif defined(__s390x__)
#define ILLEGAL_INSTRUCTION asm volatile(".2byte 0")  // operation code 0: illegal
// No trap instruction of a program's: the compiler's is an illegal one.
#define TRAP_INSTRUCTION __builtin_trap()
#elif defined(__mips__)
// Primary opcode 59, reserved in MIPS32 and MIPS64 release 2; trap if
// equal, with no code.
#define ILLEGAL_INSTRUCTION asm volatile(".word 0xec000000")
#define TRAP_INSTRUCTION asm volatile("teq $zero, $zero")
#elif defined(__loongarch__)
#define ILLEGAL_INSTRUCTION asm volatile(".word 0")  // all zeros, no instruction
#define TRAP_INSTRUCTION asm volatile("break 0")
#elif defined(__alpha__)
// All zeros: PALcode function 0, halt, which a program may not call; bpt,
// the breakpoint.
#define ILLEGAL_INSTRUCTION asm volatile(".long 0")
#define TRAP_INSTRUCTION asm volatile("call_pal 0x80")
#elif defined(__hppa__)
// Major opcode 7, which PA-RISC 1.1 and 2.0 leave undefined (all zeros
// would be a break instruction).
#define ILLEGAL_INSTRUCTION asm volatile(".word 0x1c000000")
#define TRAP_INSTRUCTION asm volatile("break 0, 0")
#elif defined(__m68k__)
#define ILLEGAL_INSTRUCTION asm volatile("illegal")
#define TRAP_INSTRUCTION asm volatile("trap #15")  // the breakpoint trap of Linux
#elif defined(__sparc__)
#define ILLEGAL_INSTRUCTION asm volatile("illtrap 0")
#define TRAP_INSTRUCTION asm volatile("ta 1")  // the breakpoint trap of Linux
#elif defined(__sh__)
#define ILLEGAL_INSTRUCTION asm volatile(".word 0xfffd")  // a reserved operation code
#define TRAP_INSTRUCTION asm volatile("trapa #0x3c")      // the breakpoint trap of Linux
#else
#error "an illegal and a trap instruction of this processor are needed"
#endif

void illegal_instruction() {
    ILLEGAL_INSTRUCTION;
}

void trap_instruction() {
    TRAP_INSTRUCTION;
}

// A floating-point fault of the processor's own: the invalid operation is
// unmasked, so that 0/0 traps. Only x86-64 is done here; elsewhere 0/0 gives
// a NaN and no fault.
void invalid_operation() {
#if defined(__x86_64__)
    unsigned control = 0;
    asm volatile("stmxcsr %0" : "=m"(control));
    control &= ~0x80u;  // the invalid-operation mask
    asm volatile("ldmxcsr %0" : : "m"(control));
#endif
    volatile double numerator = 0.0;
    volatile double denominator = 0.0;
    volatile double quotient = numerator / denominator;
    (void)quotient;
}

#ifdef _WIN32

// None of the processors built here raises an integer overflow or an
// in-page error on its own: the probe raises the exception itself.
void integer_overflow() {
    RaiseException(EXCEPTION_INT_OVERFLOW, 0, 0, nullptr);
}
void in_page_error() {
    RaiseException(EXCEPTION_IN_PAGE_ERROR, 0, 0, nullptr);
}

#else

// A region of inaccessible memory, reserved whole: its middle lies 128 MiB
// from anything else, the stack included.
constexpr std::size_t far_region_size = std::size_t{256} * 1024 * 1024;

void fault_far_from_stack() {
    void* region =
        mmap(nullptr, far_region_size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (region == MAP_FAILED)
        std::abort();
    *(static_cast<volatile char*>(region) + (far_region_size / 2)) = 1;
}

// A write 64 KiB beyond the stack's size limit, into the guard region, as a
// frame larger than that would make: the page there is made inaccessible
// first, so that the write faults whatever else the address space holds.
std::size_t stack_limit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_STACK, &limit) != 0)
        std::abort();
    return static_cast<std::size_t>(limit.rlim_cur);
}

void fault_beyond_stack_limit() {
    char* const frame = static_cast<char*>(__builtin_frame_address(0));
    const std::size_t distance = stack_limit() + (std::size_t{64} * 1024);
    char* const beyond = stack_grows_up() ? frame + distance : frame - distance;
    const auto page_size = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    char* const page = beyond - (reinterpret_cast<std::uintptr_t>(beyond) % page_size);
    if (mmap(page, page_size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0) != page)
        std::abort();
    *static_cast<volatile char*>(beyond) = 1;
}

// Sends the probe SIGFPE with a processor's code, as a processor that
// raises it would.
void arithmetic_signal(int code) {
    siginfo_t info{};
    info.si_signo = SIGFPE;
    info.si_code = code;
    (void)syscall(SYS_rt_tgsigqueueinfo, getpid(), gettid(), SIGFPE, &info);
}

// None of the processors built here raises an integer overflow.
void integer_overflow() {
    arithmetic_signal(FPE_INTOVF);
}

// Only PA-RISC raises a conditional trap, in its division routines.
void a_conditional_trap() {
    arithmetic_signal(conditional_trap);
}

// A page of a file mapped beyond the file's end: touching it is a bus error.
void in_page_error() {
    char name[] = "/tmp/quabel-probe-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        std::abort();
    (void)unlink(name);
    // A page of the system's size: 8 KiB on alpha and sparc64.
    const auto size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    auto* page = static_cast<volatile char*>(mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    if (page == MAP_FAILED)
        std::abort();
    page[0] = 1;
}

#endif

// The cases, by the name that QUABEL_PROBE gives.
struct probe_case {
    const char* name;
    void (*cause)();
};
const probe_case cases[] = {
    {.name = "divide", .cause = [] { zero = dividend / zero; }},
    {.name = "null", .cause = [] { *nowhere = 1; }},
    {.name = "recurse", .cause = [] { zero = descend(0); }},
    {.name = "calls", .cause = [] { zero = descend_by_calls(0); }},
    {.name = "large_frames", .cause = [] { zero = descend_in_large_frames(0); }},
    {.name = "illegal_instruction", .cause = illegal_instruction},
    {.name = "trap_instruction", .cause = trap_instruction},
    {.name = "float", .cause = invalid_operation},
    {.name = "integer_overflow", .cause = integer_overflow},
    {.name = "bus", .cause = in_page_error},
#ifdef _WIN32
    // Raises an exception that the platform handles itself: nothing to report.
    {.name = "debug_output", .cause = [] { OutputDebugStringA("quabel fault probe\n"); }},
#else
    {.name = "far_from_stack", .cause = fault_far_from_stack},
    {.name = "beyond_stack_limit", .cause = fault_beyond_stack_limit},
    {.name = "conditional_trap", .cause = a_conditional_trap},
    // The line stays unfinished: it must already be on standard output.
    {.name = "killed", .cause = [] { (void)kill(getpid(), SIGKILL); }},
#endif
};

}  // namespace

void quabel() {
    const char* probe = std::getenv("QUABEL_PROBE");
    write_text(standard_out, "partial");
    // Without a case the line stays unfinished: main's shut-down ends it.
    if (probe == nullptr)
        return;
    for (const probe_case& c : cases)
        if (std::strcmp(probe, c.name) == 0)
            c.cause();
    end_line(standard_out);
}
