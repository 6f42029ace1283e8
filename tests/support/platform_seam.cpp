// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// Test-only link seam: linked with --wrap for fwrite, fputc, malloc and the
// start-up's setvbuf, sigaltstack and sigaction, the program's own calls of
// those come here first. Each call can be logged, and a chosen write to
// standard output, allocation or start-up call refused, as the environment
// of the test run says:
//   QUABEL_SEAM_LOG=path          log every call to path, a line each
//   QUABEL_SEAM_FAIL_WRITE=n      refuse the n-th write to standard output
//   QUABEL_SEAM_PERSIST=1         ... and every later one
//   QUABEL_SEAM_TAKE=k            a refused fwrite first hands its first k
//                                 characters on, as a platform that takes part
//                                 of a write does, and returns k
//   QUABEL_SEAM_FAIL_ALLOC=n      refuse the program's n-th allocation
//   QUABEL_SEAM_FAIL_SETUP=n      refuse the n-th start-up call, whichever
//                                 of setvbuf, sigaltstack and sigaction it is
#include <fcntl.h>
#include <unistd.h>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "seam_log.h"

// The names are the linker's: --wrap=f sends calls of f to __wrap_f, and
// __real_f reaches the original.
// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
extern "C" {
std::size_t __real_fwrite(const void* data, std::size_t size, std::size_t count, std::FILE* stream);
int __real_fputc(int c, std::FILE* stream);
void* __real_malloc(std::size_t size);
int __real_setvbuf(std::FILE* stream, char* buffer, int mode, std::size_t size);
int __real_sigaltstack(const stack_t* stack, stack_t* old);
int __real_sigaction(int signal, const struct sigaction* action, struct sigaction* old);
}

namespace {

struct seam_plan {
    bool loaded = false;
    int log = -1;
    long fail_write = 0;
    bool persist = false;
    std::size_t take = 0;
    long fail_alloc = 0;
    long fail_setup = 0;
};

seam_plan plan;
long writes = 0;
long allocations = 0;
// Set by the program's first start-up call. A statically linked C library
// allocates for itself before main; only the program's allocations count.
bool started = false;

long number(const char* name) {
    const char* text = std::getenv(name);
    return text != nullptr ? std::strtol(text, nullptr, 10) : 0;
}

const seam_plan& the_plan() {
    if (!plan.loaded) {
        plan.loaded = true;
        if (const char* path = std::getenv("QUABEL_SEAM_LOG"))
            plan.log = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
        plan.fail_write = number("QUABEL_SEAM_FAIL_WRITE");
        plan.persist = number("QUABEL_SEAM_PERSIST") != 0;
        plan.take = static_cast<std::size_t>(number("QUABEL_SEAM_TAKE"));
        plan.fail_alloc = number("QUABEL_SEAM_FAIL_ALLOC");
        plan.fail_setup = number("QUABEL_SEAM_FAIL_SETUP");
    }
    return plan;
}

// Counts a write to standard output and tells whether it is to be refused.
bool refuse(const std::FILE* stream) {
    if (stream != stdout)
        return false;
    const long n = ++writes;
    const long chosen = the_plan().fail_write;
    return chosen > 0 && (n == chosen || (the_plan().persist && n > chosen));
}

void emit(const char* text, std::size_t length) {
    if (the_plan().log >= 0)
        (void)!write(the_plan().log, text, length);
}

void emit_line(const char* line, int length) {
    emit(line, static_cast<std::size_t>(length));
    emit("\n", 1);
}

// One write's line, its characters shown as the log shows them.
void log_call(bool fputc, const std::FILE* stream, const char* data, std::size_t size, std::size_t count,
              bool refused, std::size_t taken) {
    if (the_plan().log < 0)
        return;
#ifdef QUABEL_COVERAGE
    // The coverage run-time writes its profile through the same calls.
    if (stream != stdout && stream != stderr)
        return;
#endif
    char part[96];
    const int head =
        seam_log::write_head(part, sizeof part, fputc, seam_log::stream_name(stream), size, count);
    emit(part, static_cast<std::size_t>(head));
    for (std::size_t i = 0; i < size * count; ++i) {
        const std::string_view shown = seam_log::shown(data[i]);
        emit(shown.data(), shown.size());
    }
    const int tail = seam_log::write_tail(part, sizeof part, refused, taken);
    emit_line(part, tail);
}

}  // namespace

extern "C" std::size_t __wrap_fwrite(const void* data, std::size_t size, std::size_t count,
                                     std::FILE* stream) {
    const bool refused = refuse(stream);
    if (!refused) {
        log_call(false, stream, static_cast<const char*>(data), size, count, false, 0);
        return __real_fwrite(data, size, count, stream);
    }
    // The first part of the elements goes through; the rest is refused.
    const std::size_t part = the_plan().take < count ? the_plan().take : count;
    const std::size_t taken = part > 0 ? __real_fwrite(data, size, part, stream) : 0;
    log_call(false, stream, static_cast<const char*>(data), size, count, true, taken * size);
    return taken;
}

extern "C" int __wrap_fputc(int c, std::FILE* stream) {
    const bool refused = refuse(stream);
    const char ch = static_cast<char>(c);
    log_call(true, stream, &ch, 1, 1, refused, 0);
    return refused ? EOF : __real_fputc(c, stream);
}

namespace {

// A line of the log for a call that writes nothing.
void log_line(const char* function, const char* detail, bool refused) {
    if (the_plan().log < 0)
        return;
    char line[96];
    const int length = seam_log::call_line(line, sizeof line, function, detail, refused);
    emit_line(line, length);
}

}  // namespace

extern "C" void* __wrap_malloc(std::size_t size) {
    if (!started)
        return __real_malloc(size);
    const long n = ++allocations;
    const bool refused = n == the_plan().fail_alloc;
    char detail[32];
    (void)std::snprintf(detail, sizeof detail, "%zu", size);
    log_line("malloc", detail, refused);
    return refused ? nullptr : __real_malloc(size);
}

namespace {

long setup_calls = 0;

// Counts a start-up call, logs it, and tells whether it is the one to refuse.
bool refuse_setup(const char* function, const char* detail) {
    started = true;
    const bool refused = ++setup_calls == the_plan().fail_setup;
    log_line(function, detail, refused);
    return refused;
}

// What the program's sigaction sets: its handler, that the signal is
// ignored or takes its default action, or nothing (a call that only asks).
const char* what_is_set(const struct sigaction* action) {
    if (action == nullptr)
        return "nothing";
    if (action->sa_handler == SIG_IGN)
        return "ignore";
    return action->sa_handler == SIG_DFL ? "default" : "handler";
}

}  // namespace

// The program makes standard output and standard error unbuffered; that
// they are is tested by what they hand on.
extern "C" int __wrap_setvbuf(std::FILE* stream, char* buffer, int mode, std::size_t size) {
    return refuse_setup("setvbuf", seam_log::stream_name(stream))
               ? -1
               : __real_setvbuf(stream, buffer, mode, size);
}

// The program sets its alternate stack, and asks nothing.
extern "C" int __wrap_sigaltstack(const stack_t* stack, stack_t* old) {
    return refuse_setup("sigaltstack", "set") ? -1 : __real_sigaltstack(stack, old);
}

extern "C" int __wrap_sigaction(int signal, const struct sigaction* action, struct sigaction* old) {
    char detail[32];
    (void)std::snprintf(detail, sizeof detail, "%d %s", signal, what_is_set(action));
    return refuse_setup("sigaction", detail) ? -1 : __real_sigaction(signal, action, old);
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
