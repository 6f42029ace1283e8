// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// Child processes for the tests: fork, standard files, exec, wait.
#include "run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

extern char**
    environ;  // NOLINT(readability-redundant-declaration): unistd.h declares it only for _GNU_SOURCE

namespace {

std::string temp_path() {
    char name[] = "/tmp/quabel-test-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        throw std::runtime_error("mkstemp failed");
    close(fd);
    return name;
}

// Moves a descriptor out of the way of the standard ones, which the test
// process itself may have had closed.
int above_standard(int fd) {
    if (fd < 0 || fd > 2)
        return fd;
    const int moved = fcntl(fd, F_DUPFD, 3);
    close(fd);
    return moved;
}

// The size of a file, 0 if there is none.
off_t size_of(const std::string& path) {
    struct stat st = {};
    return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// One of the child's standard files, as the parent prepares it: the path of
// a capture, or the read end of a pipe and the size a file had before.
struct sink_state {
    std::string path;
    int pipe_read = -1;
    int pipe_write = -1;
    off_t start = 0;
    std::string piped;  // what came through the pipe
};

sink_state prepare(sink kind, const run_options& options) {
    sink_state state;
    if (kind == sink::capture) {
        state.path = temp_path();
    } else if (kind == sink::file_end) {
        state.path = options.file;
        state.start = size_of(options.file);
    } else if (kind == sink::pipe) {
        int ends[2];
        if (::pipe(ends) != 0)
            throw std::runtime_error("pipe failed");
        state.pipe_read = ends[0];
        state.pipe_write = ends[1];
    }
    return state;
}

// Everything that comes through a descriptor until its end; it is closed.
std::string read_to_end(int fd) {
    std::string text;
    char chunk[4096];
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0)
        text.append(chunk, static_cast<size_t>(n));
    close(fd);
    return text;
}

// Reads a pipe to its end, while the child runs, so that a full one never
// stalls it.
void drain(sink_state& state) {
    if (state.pipe_read < 0)
        return;
    close(state.pipe_write);
    state.piped = read_to_end(state.pipe_read);
}

// What the child wrote to a standard file, once it has ended.
std::string collect(const sink_state& state, sink kind) {
    switch (kind) {
    case sink::capture: {
        std::string text = read_file(state.path);
        unlink(state.path.c_str());
        return text;
    }
    case sink::file_end:
        return read_file(state.path).substr(static_cast<size_t>(state.start));
    case sink::pipe:
        return state.piped;
    default:
        return "";
    }
}

// Opens the descriptor the child's standard file is to get, or -1 for none.
int open_sink(sink kind, const sink_state& state) {
    switch (kind) {
    case sink::capture:
        return above_standard(open(state.path.c_str(), O_WRONLY | O_TRUNC));
    case sink::file_end:
        return above_standard(open(state.path.c_str(), O_WRONLY | O_APPEND));
    case sink::pipe:
        close(state.pipe_read);
        return above_standard(state.pipe_write);
    case sink::full_device:
        return above_standard(open("/dev/full", O_WRONLY));
    case sink::closed:
        return -1;
    case sink::pipe_without_reader: {
        int ends[2];
        if (pipe(ends) != 0)
            return -1;
        close(ends[0]);
        return above_standard(ends[1]);
    }
    }
    return -1;
}

// Gives the child descriptor `target` the open file `fd` (or closes it).
void place(int fd, int target) {
    if (fd < 0) {
        close(target);
    } else if (fd != target) {
        dup2(fd, target);
        close(fd);
    }
}

}  // namespace

std::string read_file(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char chunk[4096];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            text.append(chunk, n);
        (void)std::fclose(f);
    }
    return text;
}

run_result run_program(const std::string& path, const run_options& options) {
    const std::string in_path = temp_path();
    if (options.input) {
        FILE* f = std::fopen(in_path.c_str(), "wb");
        if (f == nullptr ||
            std::fwrite(options.input->data(), 1, options.input->size(), f) != options.input->size() ||
            std::fclose(f) != 0)
            throw std::runtime_error("standard input file not written");
    }
    sink_state out = prepare(options.out, options);
    sink_state err = prepare(options.err, options);

    // Where the build has an emulator, it runs the program: its words come first.
    std::vector<std::string> args;
    std::istringstream emulator(QUABEL_EMULATOR);
    for (std::string word; emulator >> word;)
        args.push_back(word);
    args.push_back(path);
    args.insert(args.end(), options.args.begin(), options.args.end());
    std::vector<std::string> env;
    if (options.inherit_env)
        for (char** e = environ; *e != nullptr; ++e)
            env.emplace_back(*e);
    env.insert(env.end(), options.env.begin(), options.env.end());

    std::vector<char*> argv;
    std::vector<char*> envp;
    argv.reserve(args.size() + 1);
    envp.reserve(env.size() + 1);
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        const int in = options.input ? above_standard(open(in_path.c_str(), O_RDONLY)) : -1;
        const int out_fd = open_sink(options.out, out);
        const int err_fd = open_sink(options.err, err);
        place(in, 0);
        place(out_fd, 1);
        place(err_fd, 2);
        if (options.file_size_limit) {
            const rlimit limit{.rlim_cur = *options.file_size_limit, .rlim_max = *options.file_size_limit};
            (void)std::signal(SIGXFSZ, SIG_DFL);
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(126);
        }
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    drain(out);
    drain(err);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    run_result result;
    result.out = collect(out, options.out);
    result.err = collect(err, options.err);
    if (WIFEXITED(status))
        result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    unlink(in_path.c_str());
    return result;
}

std::vector<std::string> calls_made(const std::string& path, run_options options, run_result& result) {
    const std::string log_path = temp_path();
    options.env.push_back("QUABEL_SEAM_LOG=" + log_path);
    result = run_program(path, options);
    std::vector<std::string> calls;
    const std::string log = read_file(log_path);
    unlink(log_path.c_str());
    size_t at = 0;
    for (size_t end; (end = log.find('\n', at)) != std::string::npos; at = end + 1)
        calls.push_back(log.substr(at, end - at));
    return calls;
}

std::string in_child(std::string (*body)()) {
    int ends[2];
    if (pipe(ends) != 0)
        throw std::runtime_error("pipe failed");
    (void)std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        close(ends[0]);
        const std::string text = body();
        size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = write(ends[1], text.data() + done, text.size() - done);
            if (n <= 0)
                _exit(3);
            done += static_cast<size_t>(n);
        }
        _exit(0);
    }
    close(ends[1]);
    std::string text = read_to_end(ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        text += "<child did not finish: status " + std::to_string(status) + ">";
    return text;
}
