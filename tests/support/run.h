// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// Runs a built program as a child process, with its standard files set up as
// a test asks, and collects what it wrote and how it ended.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>

enum class sink {
    capture,              // a file, read back afterwards
    full_device,          // /dev/full: every write refused
    closed,               // no open descriptor at all
    pipe_without_reader,  // a pipe whose read end is already closed
    pipe,                 // a pipe, read back as the program writes: no file-size limit applies
    file_end,             // appended to the existing file run_options::file; what it gains is read back
    full_pipe,            // a pipe with room for run_options::room bytes only, read once the program waits
};

// The call that sends a signal: kill, sigqueue, or tgkill to the process's
// thread, as raise and pthread_kill send one.
enum class sending_call { kill, sigqueue, tgkill };

// A signal that the runner sends the program.
struct sent_signal {
    int signal;
    sending_call by;
};

struct run_options {
    std::vector<std::string> args;  // after the program name
    std::vector<std::string> env;   // NAME=value entries
    bool inherit_env = true;        // env is added to the test's own
    sink out = sink::capture;
    sink err = sink::capture;
    std::optional<std::string> input;  // standard input's contents; none: closed
    std::string file;                  // the file of sink::file_end
    // A file-size limit in bytes (RLIMIT_FSIZE), with SIGXFSZ at its default
    // action, as a shell's `ulimit -f` leaves them.
    std::optional<rlim_t> file_size_limit;
    // A limit on the process's address space in bytes (RLIMIT_AS).
    std::optional<rlim_t> address_space_limit;
    // A limit on the size of its stack in bytes (RLIMIT_STACK), or
    // RLIM_INFINITY for none.
    std::optional<rlim_t> stack_limit;
    // A limit on the size of a core file in bytes (RLIMIT_CORE).
    std::optional<rlim_t> core_limit;
    // The room of a sink::full_pipe: the program writes that many bytes, then
    // waits in its next write to standard output until the runner reads.
    std::size_t room = 0;
    // Sent once the program waits on its full pipe, before anything is read.
    std::optional<sent_signal> send;
};

struct run_result {
    std::string out;
    std::string err;
    int exit_code = -1;  // -1 unless the process exited
    int signal = 0;      // the signal that ended it, if one did
};

// Whether the build's programs run under an emulator (qemu-user), which
// then stands between them and the processor.
bool under_emulator();

// What a program wrote on standard error, without what an emulator adds
// there: qemu-user's line for a signal that ended its program ("qemu:
// uncaught target signal 11 (Segmentation fault) - core dumped"), and the
// register dump with which qemu-hppa 7.2 announces an illegal or a trap
// instruction ("qemu: EXCP_ILL exception 0x8", then the registers and the
// memory map), before the program's own report.
std::string without_emulator_notices(const std::string& err);

// Why the child of a run cannot have the limits that options ask for: one
// lies beyond the caller's own hard limit on its resource, which only a
// privileged process may raise, and this one may not. Nothing where each is
// within reach; a test asks first, and skips a run that would be refused.
std::optional<std::string> limits_out_of_reach(const run_options& options);

// Runs the program at path, through the build's emulator where it has one.
// A program that cannot be executed at all ends with 127, as in a shell.
run_result run_program(const std::string& path, const run_options& options = {});

// Runs a program built with the platform seam, logging its calls; gives the
// log, a line a call, and leaves the outcome in result.
std::vector<std::string> calls_made(const std::string& path, run_options options, run_result& result);

// The calls of a log made to the functions named, in their order.
std::vector<std::string> calls_to(const std::vector<std::string>& calls,
                                  const std::vector<std::string>& functions);

// Runs body in a forked copy of this process and returns the text it gives
// back, so that once-only state of the code under test starts fresh.
std::string in_child(std::string (*body)());

// A file's whole contents.
std::string read_file(const std::string& path);
