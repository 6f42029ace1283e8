// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// Child processes for the tests: fork, standard files, exec, wait.
#include "run.h"

#include "fixture_texts.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>

extern char**
    environ;  // NOLINT(readability-redundant-declaration): unistd.h declares it only for _GNU_SOURCE

namespace {

// The program's process is its one thread's too.
int send(pid_t child, const sent_signal& s) {
    switch (s.by) {
    case sending_call::kill:
        return kill(child, s.signal);
    case sending_call::sigqueue:
        return sigqueue(child, s.signal, sigval{});
    case sending_call::tgkill:
        return static_cast<int>(syscall(SYS_tgkill, child, child, s.signal));
    }
    return -1;
}

// A fresh, empty file of the runner's own, in TMPDIR or else /tmp, removed
// when it goes out of scope: also where a run throws, as the runner's own
// failures do.
class temp_file {
  public:
    temp_file() {
        const char* folder = std::getenv("TMPDIR");
        std::string name =
            std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/quabel-test-XXXXXX";
        const int fd = mkstemp(name.data());
        if (fd < 0)
            throw std::runtime_error("mkstemp failed in " + name.substr(0, name.rfind('/')) + ": " +
                                     std::strerror(errno));
        close(fd);
        path_ = std::move(name);
    }
    ~temp_file() { unlink(path_.c_str()); }
    temp_file(const temp_file&) = delete;
    temp_file& operator=(const temp_file&) = delete;
    temp_file(temp_file&&) = delete;
    temp_file& operator=(temp_file&&) = delete;
    [[nodiscard]] const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Moves a descriptor out of the way of the standard ones, which the test
// process itself may have had closed.
int above_standard(int fd) {
    if (fd < 0 || fd > 2)
        return fd;
    const int moved = fcntl(fd, F_DUPFD, 3);
    close(fd);
    return moved;
}

// In the child: a step of its setting up that failed, told the parent
// through the report pipe as the step and the system's words, so that the
// runner's own failure is never taken for a status of the program's.
[[noreturn]] void child_fails(int report, const char* step) {
    const int error = errno;
    std::array<char, 256> text{};
    const int length = std::snprintf(text.data(), text.size(), "%s: %s", step, std::strerror(error));
    if (length > 0)
        (void)!write(report, text.data(), std::min(static_cast<size_t>(length), text.size() - 1));
    _exit(127);
}

// In the child: a limit on its resources, soft and hard alike (beyond a
// hard limit that the caller may not raise, which a test asks about first,
// the runner fails).
void limit(int report, decltype(RLIMIT_AS) resource, const std::optional<rlim_t>& value) {
    if (!value)
        return;
    const rlimit set{.rlim_cur = *value, .rlim_max = *value};
    if (setrlimit(resource, &set) != 0)
        child_fails(report, "setrlimit");
}

// A command's words, for a message.
std::string argv_text(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

// The size of a file, 0 if there is none.
off_t size_of(const std::string& path) {
    struct stat st = {};
    return stat(path.c_str(), &st) == 0 ? st.st_size : 0;
}

// One of the child's standard files, set up as its kind of sink says: made
// ready in the parent before the fork, opened in the child, read in the
// parent while the child runs, collected once it has ended.
class sink_file {
  public:
    virtual ~sink_file() = default;
    // In the child: the descriptor its standard file gets, or -1 for none.
    virtual int open_in_child() = 0;
    // In the parent, after the fork: what to read while the child runs, or -1.
    virtual int reader() { return -1; }
    // In the parent, once the child has ended: what it wrote here.
    virtual std::string collect(std::string read) { return read; }
    // In the parent, after the fork and before anything is read: returns
    // once the child can go no further without a reader.
    virtual void await_writer(pid_t /*child*/) {}
};

// A fresh file, read back afterwards.
class capture_file final : public sink_file {
  public:
    int open_in_child() override { return above_standard(open(file_.path().c_str(), O_WRONLY | O_TRUNC)); }
    std::string collect(std::string /*read*/) override { return read_file(file_.path()); }

  private:
    temp_file file_;
};

// The end of an existing file, to which the child appends.
class file_end final : public sink_file {
  public:
    explicit file_end(std::string path) : path_(std::move(path)), start_(size_of(path_)) {}
    int open_in_child() override { return above_standard(open(path_.c_str(), O_WRONLY | O_APPEND)); }
    std::string collect(std::string /*read*/) override {
        return read_file(path_).substr(static_cast<size_t>(start_));
    }

  private:
    std::string path_;
    off_t start_;
};

// A pipe, read while the child writes, so that a full one never stalls it.
class pipe_file : public sink_file {
  public:
    pipe_file() {
        if (::pipe(ends_) != 0)
            throw std::runtime_error("pipe failed");
    }
    int open_in_child() override {
        close(ends_[0]);
        return above_standard(ends_[1]);
    }
    int reader() override {
        close(ends_[1]);
        return ends_[0];
    }

  protected:
    int ends_[2] = {-1, -1};
};

// Whether the child is in a system call whose first argument is its
// standard output: a write that waits, once nothing runs. The numbers of the
// system calls are the machine's, not an emulated processor's: only the
// descriptor is read.
bool waits_on_standard_output(pid_t child) {
    std::istringstream call(read_file("/proc/" + std::to_string(child) + "/syscall"));
    std::string number;
    std::string descriptor;
    return call >> number >> descriptor && number != "running" && number != "-1" && descriptor == "0x1";
}

// A pipe of one page, filled before the child starts but for `room` bytes:
// the child's writes that fit go in, and the next one waits, whole, since a
// write of up to a page to a pipe is never split. The filling is taken off
// what is read.
class full_pipe final : public pipe_file {
  public:
    explicit full_pipe(std::size_t room) {
        (void)fcntl(ends_[1], F_SETPIPE_SZ, 4096);
        const int capacity = fcntl(ends_[1], F_GETPIPE_SZ);
        if (capacity < 0 || static_cast<std::size_t>(capacity) < room)
            throw std::runtime_error("the pipe's size cannot be known or is too small");
        capacity_ = static_cast<std::size_t>(capacity);
        filling_ = std::string(capacity_ - room, '#');
        if (write(ends_[1], filling_.data(), filling_.size()) != static_cast<ssize_t>(filling_.size()))
            throw std::runtime_error("the pipe could not be filled");
    }
    // The pipe full, and the child in a write to it.
    void await_writer(pid_t child) override {
        for (int tries = 0; tries < 30000; ++tries) {
            int held = 0;
            if (ioctl(ends_[0], FIONREAD, &held) == 0 && static_cast<std::size_t>(held) == capacity_ &&
                waits_on_standard_output(child))
                return;
            usleep(1000);
        }
        throw std::runtime_error("the program never waited on its full pipe");
    }
    std::string collect(std::string read) override {
        if (!read.starts_with(filling_))
            throw std::runtime_error("the pipe's filling was not read back first");
        return read.substr(filling_.size());
    }

  private:
    std::size_t capacity_ = 0;
    std::string filling_;
};

// A device that refuses every write.
class full_device final : public sink_file {
  public:
    int open_in_child() override { return above_standard(open("/dev/full", O_WRONLY)); }
};

// No open descriptor at all.
class closed_file final : public sink_file {
  public:
    int open_in_child() override { return -1; }
};

// A pipe whose read end is closed before the child starts.
class pipe_without_reader final : public sink_file {
  public:
    int open_in_child() override {
        int ends[2];
        if (::pipe(ends) != 0)
            return -1;
        close(ends[0]);
        return above_standard(ends[1]);
    }
};

std::unique_ptr<sink_file> make_sink(sink kind, const run_options& options) {
    switch (kind) {
    case sink::capture:
        return std::make_unique<capture_file>();
    case sink::file_end:
        return std::make_unique<file_end>(options.file);
    case sink::pipe:
        return std::make_unique<pipe_file>();
    case sink::full_device:
        return std::make_unique<full_device>();
    case sink::closed:
        return std::make_unique<closed_file>();
    case sink::pipe_without_reader:
        return std::make_unique<pipe_without_reader>();
    case sink::full_pipe:
        return std::make_unique<full_pipe>(options.room);
    }
    throw std::logic_error("no such sink");
}

// Reads every descriptor given to its end, all of them together, whatever
// order the child writes them in; each is closed. poll passes over a
// negative descriptor: one that is not read, or has ended, is -1.
std::vector<std::string> read_together(const std::vector<int>& fds) {
    std::vector<std::string> texts(fds.size());
    std::vector<pollfd> polled(fds.size());
    for (size_t i = 0; i < fds.size(); ++i)
        polled[i] = {.fd = fds[i], .events = POLLIN, .revents = 0};
    while (std::ranges::any_of(polled, [](const pollfd& p) { return p.fd >= 0; })) {
        if (poll(polled.data(), polled.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error("poll failed");
        }
        for (size_t i = 0; i < polled.size(); ++i) {
            if (polled[i].fd < 0 || polled[i].revents == 0)
                continue;
            char chunk[4096];
            const ssize_t n = read(polled[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                texts[i].append(chunk, static_cast<size_t>(n));
            } else {
                close(polled[i].fd);
                polled[i].fd = -1;
            }
        }
    }
    return texts;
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

// Whether this process may give a child the limit: within its own hard
// limit, or beyond it where a forked copy of it may raise that.
bool may_limit(decltype(RLIMIT_AS) resource, rlim_t value) {
    rlimit own{};
    if (getrlimit(resource, &own) != 0)
        throw std::runtime_error("getrlimit failed");
    if (own.rlim_max == RLIM_INFINITY || value <= own.rlim_max)
        return true;
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        const rlimit raised{.rlim_cur = value, .rlim_max = value};
        _exit(setrlimit(resource, &raised) == 0 ? 0 : 1);
    }
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            throw std::runtime_error("waitpid failed");
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The limits that a run may ask for, each with its resource and its name.
struct asked_limit {
    decltype(RLIMIT_AS) resource;
    const char* name = nullptr;
    // A reference member has no default: every initialization of the
    // aggregate binds it, or does not compile.
    // cppcheck-suppress uninitMemberVarNoCtor
    const std::optional<rlim_t>& value;
};

std::array<asked_limit, 4> asked_limits(const run_options& options) {
    return {{
        {.resource = RLIMIT_FSIZE, .name = "file size", .value = options.file_size_limit},
        {.resource = RLIMIT_AS, .name = "address space", .value = options.address_space_limit},
        {.resource = RLIMIT_STACK, .name = "stack size", .value = options.stack_limit},
        {.resource = RLIMIT_CORE, .name = "core file size", .value = options.core_limit},
    }};
}

std::string bytes(rlim_t value) {
    return value == RLIM_INFINITY ? std::string("no limit") : std::to_string(value) + " bytes";
}

}  // namespace

std::optional<std::string> limits_out_of_reach(const run_options& options) {
    for (const asked_limit& l : asked_limits(options)) {
        if (!l.value || may_limit(l.resource, *l.value))
            continue;
        rlimit own{};
        (void)getrlimit(l.resource, &own);
        return std::string("the run's ") + l.name + " limit (" + bytes(*l.value) +
               ") lies beyond this process's hard limit (" + bytes(own.rlim_max) +
               "), which it may not raise";
    }
    return std::nullopt;
}

bool under_emulator() {
    return !std::string(QUABEL_EMULATOR).empty();
}

std::string without_emulator_notices(const std::string& err) {
    if (!under_emulator())
        return err;
    // A line of its own, first.
    const std::size_t end = err.find('\n');
    if (err.starts_with("qemu: uncaught target signal ") && end != std::string::npos)
        return err.substr(end + 1);
    // Everything before the report.
    const std::size_t report = err.rfind(report_form.substr(0, report_form.find("NAME")));
    if (err.starts_with("qemu: EXCP_") && report != std::string::npos)
        return err.substr(report);
    return err;
}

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
    const temp_file input;
    const std::string& in_path = input.path();
    if (options.input) {
        FILE* f = std::fopen(in_path.c_str(), "wb");
        if (f == nullptr ||
            std::fwrite(options.input->data(), 1, options.input->size(), f) != options.input->size() ||
            std::fclose(f) != 0)
            throw std::runtime_error("standard input file not written");
    }
    const std::unique_ptr<sink_file> out = make_sink(options.out, options);
    const std::unique_ptr<sink_file> err = make_sink(options.err, options);

    // Where the build has an emulator, it runs the program: its words come
    // first. qemu-user answers a program that sets a limit on its stack,
    // its address space or its data, and applies none of them, so the
    // stack limit that the child is to have is set by the system's prlimit,
    // which then starts the emulator.
    std::vector<std::string> args;
    if (under_emulator() && options.stack_limit)
        args = {"prlimit",
                "--stack=" + (*options.stack_limit == RLIM_INFINITY ? std::string("unlimited")
                                                                    : std::to_string(*options.stack_limit)),
                "--"};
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
    // execve takes char*, which only a string that is not const gives.
    for (auto& a : args)  // cppcheck-suppress constVariableReference
        argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env)  // cppcheck-suppress constVariableReference
        envp.push_back(e.data());
    envp.push_back(nullptr);

    // The child's report of a step that failed before its program started;
    // closed by the exec, above the standard descriptors.
    std::array<int, 2> report{};
    if (pipe2(report.data(), O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");
    for (int& end : report)
        if (end <= 2) {
            const int moved = fcntl(end, F_DUPFD_CLOEXEC, 3);
            close(end);
            end = moved;
        }
    const pid_t child = fork();
    if (child < 0)
        throw std::runtime_error("fork failed");
    if (child == 0) {
        close(report[0]);
        const int in = options.input ? above_standard(open(in_path.c_str(), O_RDONLY)) : -1;
        const int out_fd = out->open_in_child();
        const int err_fd = err->open_in_child();
        place(in, 0);
        place(out_fd, 1);
        place(err_fd, 2);
        if (options.file_size_limit)
            (void)std::signal(SIGXFSZ, SIG_DFL);
        for (const asked_limit& l : asked_limits(options))
            limit(report[1], l.resource, l.value);
        execvpe(argv[0], argv.data(), envp.data());  // prlimit is found on the PATH
        child_fails(report[1], "exec");
    }
    close(report[1]);
    std::string failed;
    std::array<char, 256> chunk{};
    for (ssize_t n = 0; (n = read(report[0], chunk.data(), chunk.size())) != 0;) {
        if (n > 0)
            failed.append(chunk.data(), static_cast<size_t>(n));
        else if (errno != EINTR)
            break;
    }
    close(report[0]);
    if (!failed.empty()) {
        while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        throw std::runtime_error("the runner could not start " + argv_text(args) + ": " + failed);
    }
    try {
        out->await_writer(child);
    } catch (const std::runtime_error&) {
        // Not left waiting on a pipe that nobody reads.
        (void)kill(child, SIGKILL);
        (void)waitpid(child, nullptr, 0);
        throw;
    }
    int status = 0;
    bool ended = false;
    if (options.send) {
        if (send(child, *options.send) != 0)
            throw std::runtime_error("the signal could not be sent");
        // Nothing is read until the child has ended, for ten seconds at most:
        // a reader would make room for the write that the signal interrupted,
        // which would then go on and complete before the signal is handled.
        for (int tries = 0; tries < 10000 && !ended; ++tries) {
            ended = waitpid(child, &status, WNOHANG) == child;
            if (!ended)
                usleep(1000);
        }
    }
    std::vector<std::string> read = read_together({out->reader(), err->reader()});
    while (!ended && waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    run_result result;
    result.out = out->collect(std::move(read[0]));
    result.err = err->collect(std::move(read[1]));
    if (WIFEXITED(status))
        result.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

std::vector<std::string> calls_made(const std::string& path, run_options options, run_result& result) {
    const temp_file log_file;
    options.env.push_back("QUABEL_SEAM_LOG=" + log_file.path());
    result = run_program(path, options);
    std::vector<std::string> calls;
    const std::string log = read_file(log_file.path());
    size_t at = 0;
    for (size_t end; (end = log.find('\n', at)) != std::string::npos; at = end + 1)
        calls.push_back(log.substr(at, end - at));
    return calls;
}

std::vector<std::string> calls_to(const std::vector<std::string>& calls,
                                  const std::vector<std::string>& functions) {
    std::vector<std::string> chosen;
    for (const std::string& call : calls)
        if (std::ranges::any_of(functions,
                                [&call](const std::string& f) { return call.starts_with(f + " "); }))
            chosen.push_back(call);
    return chosen;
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
    std::string text = std::move(read_together({ends[0]})[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        text += "<child did not finish: status " + std::to_string(status) + ">";
    return text;
}
