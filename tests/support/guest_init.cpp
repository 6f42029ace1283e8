// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The first process of a test guest: a Linux kernel of the build's processor,
// booted under qemu-system, runs the build's programs for the tests on the
// host, which hand them over through a folder that both see (tests/drivers/
// guest.sh is the host's half).
//
// It loads the modules that the initramfs holds (modules/order names them,
// dependencies first), mounts devtmpfs, proc, a tmpfs at /tmp and the
// host's root folder (9p, tag "host") at /host, and makes the host's
// folders its own, by the same names, but for those of a system's own:
// /dev, /proc, /etc and /tmp (fast where 9p is slow; the host's entries of
// /tmp at the guest's start are linked into it) are the guest's, /sys is
// left out (no program of the tests reads it, and nothing is mounted there),
// and so are /lib, /lib64 ..., which the initramfs brings: the cross C
// library's shared objects, where a program's loader and libraries are on a
// system of its processor. Then it serves the spool folder (argv[1], the
// host's path; 9p, tag "spool"): a request is one file, ID.request, that the
// host renames into place whole, and the guest claims it by renaming it to
// ID.taken, so that a name alone tells a new request from one taken. It
// holds strings that each end in NUL: "one" where the program's standard
// output and error are one stream (in ID.out), else "two" (in ID.out and
// ID.err); the name of a device that the guest has too (/dev/full) where
// standard output is that device, else nothing; the file-size limit in
// bytes, or nothing; the folder to run in; the number of arguments, the
// arguments; then the environment. The program runs with /dev/null as its
// standard input in a process group of its own; its end is written to
// ID.status ("exited S" or "signal S") once its output is complete.
// ID.cancel, which the host writes when its test is stopped, kills the
// program's process group; the file `power-off` ends the guest. A failure
// of the guest's own ends it, with a line on the console.
//
// Statically linked, with no library but the C library, so that the
// initramfs needs nothing else.
#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/reboot.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

const char* spool = nullptr;

// Says what failed, with the system's words, and powers the guest off: the
// host sees the guest end and shows the console.
[[noreturn]] void die(const char* what, const char* name) {
    (void)std::fprintf(stderr, "guest: %s %s: %s\n", what, name, std::strerror(errno));
    sync();
    reboot(RB_POWER_OFF);
    _exit(1);
}

void pause_briefly() {
    const timespec wait{.tv_sec = 0, .tv_nsec = 10'000'000};
    nanosleep(&wait, nullptr);
}

// Between two looks at the spool. A request is a test that ctest runs (a
// dozen or two for a processor's suite: its GoogleTest programs run in
// shards, and start their programs in the guest themselves); each look costs
// the guest's emulated processor, and the guest looks all the time it is up.
void pause_between_looks() {
    const timespec wait{.tv_sec = 0, .tv_nsec = 50'000'000};
    nanosleep(&wait, nullptr);
}

// Two names joined by a character: a path of a folder and a name in it, or
// a name and its ending. One too long for the buffer ends the guest.
struct path_text {
    char text[1024];
};
path_text joined_by(const char* first, char separator, const char* second) {
    path_text path;
    const int length = std::snprintf(path.text, sizeof path.text, "%s%c%s", first, separator, second);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof path.text) {
        errno = ENAMETOOLONG;
        die("cannot name", second);
    }
    return path;
}
path_text joined(const char* folder, const char* name) {
    return joined_by(folder, '/', name);
}

// Reads a whole file into a buffer on the heap, ending in a NUL; size is
// what it read. Null where there is no such file; any other failure ends
// the guest.
char* read_file(const char* path, std::size_t& size) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        return nullptr;
    if (fd < 0)
        die("cannot open", path);
    std::size_t room = 4096;
    size = 0;
    char* data = static_cast<char*>(std::malloc(room + 1));
    for (;;) {
        if (data == nullptr)
            die("no memory for", path);
        if (size == room) {
            room *= 2;
            char* larger = static_cast<char*>(std::realloc(data, room + 1));
            if (larger == nullptr)
                die("no memory for", path);
            data = larger;
            continue;
        }
        const ssize_t got = read(fd, data + size, room - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            die("cannot read", path);
        if (got == 0)
            break;
        size += static_cast<std::size_t>(got);
    }
    close(fd);
    data[size] = '\0';
    return data;
}

// The strings of a file of strings that each end in NUL, as a list that
// ends in a null pointer.
char** strings_of(char* data, std::size_t size) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < size; ++i)
        count += data[i] == '\0';
    char** list = static_cast<char**>(std::calloc(count + 1, sizeof(char*)));
    if (list == nullptr)
        die("no memory for", "a request");
    std::size_t index = 0;
    for (std::size_t start = 0; start < size; start += std::strlen(data + start) + 1)
        list[index++] = data + start;
    list[index] = nullptr;
    return list;
}

void load_modules() {
    std::size_t size = 0;
    char* order = read_file("/modules/order", size);
    if (order == nullptr)
        return;
    for (const char* name = std::strtok(order, "\n"); name != nullptr; name = std::strtok(nullptr, "\n")) {
        const path_text path = joined("/modules", name);
        const int fd = open(path.text, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            die("cannot open", path.text);
        if (syscall(SYS_finit_module, fd, "", 0) != 0 && errno != EEXIST)
            die("cannot load", path.text);
        close(fd);
    }
}

void make_folder(const char* path) {
    if (mkdir(path, 0755) != 0 && errno != EEXIST)
        die("cannot make", path);
}

// The next entry of an open folder, null at its end. A folder that cannot
// be read whole ends the guest: a name left out would be a folder missing
// from its own, or a request never served.
const dirent* next_entry(DIR* entries, const char* folder) {
    errno = 0;
    const dirent* entry = readdir(entries);
    if (entry == nullptr && errno != 0)
        die("cannot read", folder);
    return entry;
}

// Links INTO/NAME to FOLDER/NAME for each entry of folder that keep() takes.
template <typename Keep>
void link_entries(const char* folder, const char* into, Keep keep) {
    DIR* entries = opendir(folder);
    if (entries == nullptr)
        die("cannot read", folder);
    while (const dirent* entry = next_entry(entries, folder)) {
        const char* name = entry->d_name;
        if (name[0] == '.' || !keep(name))
            continue;
        const path_text from = joined(folder, name);
        const path_text to = joined(into, name);
        // An empty folder of the kernel's own initramfs (/root) gives way.
        if (symlink(from.text, to.text) != 0 &&
            (errno != EEXIST || rmdir(to.text) != 0 || symlink(from.text, to.text) != 0))
            die("cannot link", to.text);
    }
    closedir(entries);
}

bool is_library_folder(const char* name) {
    return std::strncmp(name, "lib", 3) == 0;
}

// Mounts the host's folder that qemu exports with a tag.
void mount_9p(const char* tag, const char* at, const char* cache) {
    char options[128];
    (void)std::snprintf(options, sizeof options, "trans=virtio,version=9p2000.L,msize=262144,cache=%s",
                        cache);
    // The transport's device may come up just after its driver's module.
    int tries = 0;
    while (mount(tag, at, "9p", 0, options) != 0) {
        if (++tries == 500)
            die("cannot mount the host's folder of the tag", tag);
        pause_briefly();
    }
}

// The host's root at /host, its folders as the guest's own. The guest
// keeps what it read of them (cache=loose): the programs that it starts
// again and again are read once. What it writes reaches the host by the
// time a request ends (sync). The spool, where the host writes while the
// guest runs, is read anew each time (cache=none).
void mount_host() {
    make_folder("/host");
    mount_9p("host", "/host", "loose");
    mount_9p("spool", spool, "none");
    link_entries("/host", "", [](const char* name) {
        static const char* const own[] = {"dev", "proc", "sys", "etc", "tmp", "host", "lost+found"};
        for (const char* mine : own)
            if (std::strcmp(name, mine) == 0)
                return false;
        return !is_library_folder(name);
    });
    // The guest's /tmp is its own, but what the host's held when the guest
    // came up (a build there, a project cloned there) is reached by its name.
    link_entries("/host/tmp", "/tmp", [](const char*) { return true; });
}

// Writes a file through a temporary name, so that the host never reads half
// of it.
void write_atomically(const char* folder, const char* name, const char* text) {
    const path_text path = joined(folder, name);
    const path_text part = joined(folder, joined_by(name, '.', "part").text);
    const int fd = open(part.text, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        die("cannot write", part.text);
    const std::size_t length = std::strlen(text);
    if (write(fd, text, length) != static_cast<ssize_t>(length) || fsync(fd) != 0 || close(fd) != 0)
        die("cannot write", part.text);
    if (rename(part.text, path.text) != 0)
        die("cannot rename", part.text);
}

// A file of the spool that belongs to a request: ID and its ending.
path_text request_file(const char* id, const char* ending) {
    return joined(spool, joined_by(id, '.', ending).text);
}

// A request, as its file gives it.
struct request {
    const char* streams;
    const char* device;  // empty where standard output is ID.out
    const char* file_size_limit;
    const char* cwd;
    char* const* argv;
    char* const* env;
};

request read_request(const char* id) {
    const path_text path = request_file(id, "taken");
    std::size_t size = 0;
    char* data = read_file(path.text, size);
    if (data == nullptr)
        die("cannot open", path.text);
    char** strings = strings_of(data, size);
    std::size_t count = 0;
    while (strings[count] != nullptr)
        ++count;
    if (count < 5)
        die("too few fields in", path.text);
    const std::size_t arguments = std::strtoul(strings[4], nullptr, 10);
    if (arguments == 0 || arguments > count - 5)
        die("no program, or too few arguments, in", path.text);
    // The arguments end where the environment begins.
    char** env = static_cast<char**>(std::calloc(count - 5 - arguments + 1, sizeof(char*)));
    if (env == nullptr)
        die("no memory for", path.text);
    for (std::size_t i = 5 + arguments; i < count; ++i)
        env[i - 5 - arguments] = strings[i];
    strings[5 + arguments] = nullptr;
    return {.streams = strings[0],
            .device = strings[1],
            .file_size_limit = strings[2],
            .cwd = strings[3],
            .argv = strings + 5,
            .env = env};
}

int open_output(const char* id, const char* ending) {
    return open(request_file(id, ending).text, O_WRONLY | O_CREAT | O_TRUNC, 0644);
}

// In the request's child: its standard files, its folder and its program.
[[noreturn]] void start_program(const char* id, const request& asked) {
    setpgid(0, 0);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    const int in = open("/dev/null", O_RDONLY);
    const int out = asked.device[0] != '\0' ? open(asked.device, O_WRONLY) : open_output(id, "out");
    const int err = std::strcmp(asked.streams, "one") == 0 ? dup(out) : open_output(id, "err");
    if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
        die("cannot open the standard files of", id);
    close(in);
    close(out);
    close(err);
    if (asked.file_size_limit[0] != '\0') {
        const rlim_t most = std::strtoull(asked.file_size_limit, nullptr, 10);
        const rlimit bytes{.rlim_cur = most, .rlim_max = most};
        if (setrlimit(RLIMIT_FSIZE, &bytes) != 0)
            die("cannot limit the size of the files of", id);
    }
    if (chdir(asked.cwd) != 0) {
        (void)std::fprintf(stderr, "guest: cannot enter %s: %s\n", asked.cwd, std::strerror(errno));
        _exit(127);
    }
    execve(asked.argv[0], asked.argv, asked.env);
    (void)std::fprintf(stderr, "guest: cannot run %s: %s\n", asked.argv[0], std::strerror(errno));
    _exit(errno == ENOENT ? 127 : 126);
}

// Runs one request and writes its end; the process that does so is the
// request's own, forked from the server.
[[noreturn]] void serve(const char* id) {
    const request asked = read_request(id);
    // The program's end is awaited as a signal, seen at once, and the
    // host's cancel looked for ten times a second: each look is a question
    // through 9p, which a guest asks slowly.
    sigset_t child_ended;
    sigemptyset(&child_ended);
    sigaddset(&child_ended, SIGCHLD);
    sigprocmask(SIG_BLOCK, &child_ended, nullptr);
    const pid_t child = fork();
    if (child < 0)
        die("cannot fork for", id);
    if (child == 0)
        start_program(id, asked);
    setpgid(child, child);
    const path_text cancel = request_file(id, "cancel");
    int status = 0;
    const timespec look_again{.tv_sec = 0, .tv_nsec = 100'000'000};
    for (;;) {
        const pid_t ended = waitpid(child, &status, WNOHANG);
        if (ended == child)
            break;
        if (ended < 0 && errno != EINTR)
            die("cannot wait for", id);
        if (sigtimedwait(&child_ended, nullptr, &look_again) < 0 && errno == EAGAIN &&
            access(cancel.text, F_OK) == 0)
            kill(-child, SIGKILL);
    }
    char end[64];
    if (WIFSIGNALED(status))
        (void)std::snprintf(end, sizeof end, "signal %d\n", WTERMSIG(status));
    else
        (void)std::snprintf(end, sizeof end, "exited %d\n", WEXITSTATUS(status));
    // The output reaches the host's files before the end does.
    sync();
    write_atomically(spool, joined_by(id, '.', "status").text, end);
    _exit(0);
}

// Claims each new request with one reading of the spool, and starts it;
// true where the host asks the guest to power off. A request is new while
// its name ends in ".request": the claim renames it.
bool take_requests() {
    DIR* requests = opendir(spool);
    if (requests == nullptr)
        die("cannot read", spool);
    bool power_off = false;
    const char ending[] = ".request";
    while (const dirent* entry = next_entry(requests, spool)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, "power-off") == 0)
            power_off = true;
        const std::size_t length = std::strlen(name);
        if (length <= sizeof ending - 1 || std::strcmp(name + length - (sizeof ending - 1), ending) != 0)
            continue;
        char id[64];
        if (length - (sizeof ending - 1) >= sizeof id)
            die("cannot name the request", name);
        std::memcpy(id, name, length - (sizeof ending - 1));
        id[length - (sizeof ending - 1)] = '\0';
        if (rename(request_file(id, "request").text, request_file(id, "taken").text) != 0)
            die("cannot take", name);
        const pid_t server = fork();
        if (server < 0)
            die("cannot fork for", id);
        if (server == 0)
            serve(id);
    }
    closedir(requests);
    return power_off;
}

path_text spool_in_host;

}  // namespace

int main(int argc, char** argv) {
    // qemu, starting a kernel that is an EFI program (loong64's) through its
    // firmware, adds initrd=NAME to the kernel's command line, after the
    // spool, and the kernel passes it on.
    if (argc == 3 && std::strncmp(argv[2], "initrd=", std::strlen("initrd=")) == 0)
        argc = 2;
    if (argc != 2) {
        (void)std::fprintf(stderr, "guest: usage: init SPOOL\n");
        return 2;
    }
    // Reached through /host, wherever it is: /tmp is not the host's.
    spool_in_host = joined("/host", argv[1] + (argv[1][0] == '/'));
    spool = spool_in_host.text;
    make_folder("/dev");
    make_folder("/proc");
    if (mount("devtmpfs", "/dev", "devtmpfs", 0, nullptr) != 0 && errno != EBUSY)
        die("cannot mount", "/dev");
    if (mount("proc", "/proc", "proc", 0, nullptr) != 0)
        die("cannot mount", "/proc");
    make_folder("/tmp");
    if (mount("tmpfs", "/tmp", "tmpfs", 0, "mode=1777") != 0)
        die("cannot mount", "/tmp");
    load_modules();
    mount_host();
    write_atomically(spool, "booted", "");
    for (;;) {
        if (take_requests()) {
            sync();
            reboot(RB_POWER_OFF);
        }
        // The first process reaps every orphan.
        while (waitpid(-1, nullptr, WNOHANG) > 0) {
        }
        pause_between_looks();
    }
}
