// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// Test-only program for the process runner: fills its standard files in the
// order its arguments give, "err 200000 out 10" writing 200,000 bytes to
// standard error before 10 to standard output. A reader that took one pipe
// to its end before the other would wait on it for ever.
#include <unistd.h>

#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    char chunk[4096];
    for (int i = 1; i + 1 < argc; i += 2) {
        const int fd = std::strcmp(argv[i], "err") == 0 ? 2 : 1;
        std::memset(chunk, fd == 2 ? 'e' : 'o', sizeof chunk);
        for (long left = std::strtol(argv[i + 1], nullptr, 10); left > 0;) {
            const auto n = static_cast<size_t>(left < 4096 ? left : 4096);
            const ssize_t written = write(fd, chunk, n);
            if (written <= 0)
                return 1;
            left -= written;
        }
    }
    return 0;
}
