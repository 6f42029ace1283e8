// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// An unbuffered stream on a fresh temporary file, read back by its path.
#pragma once

#include <unistd.h>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "run.h"

struct temp_stream {
    std::string path;
    std::FILE* stream = nullptr;

    explicit temp_stream(int buffering = _IONBF) {
        char name[] = "/tmp/quabel-stream-XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0)
            throw std::runtime_error("mkstemp failed");
        path = name;
        stream = fdopen(fd, "w");
        if (stream == nullptr ||
            std::setvbuf(stream, nullptr, buffering, buffering == _IONBF ? 0 : 4096) != 0)
            throw std::runtime_error("temporary stream not set up");
    }
    ~temp_stream() {
        (void)std::fclose(stream);
        unlink(path.c_str());
    }
    temp_stream(const temp_stream&) = delete;
    temp_stream& operator=(const temp_stream&) = delete;

    [[nodiscard]] std::string text() const { return read_file(path); }
};

// A stream that refuses every write: /dev/full, unbuffered.
inline std::FILE* refusing_stream() {
    std::FILE* full = std::fopen("/dev/full", "w");
    if (full == nullptr)
        throw std::runtime_error("no /dev/full");
    (void)std::setvbuf(full, nullptr, _IONBF, 0);
    return full;
}
