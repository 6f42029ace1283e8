// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// Test-only program: the real frame with a stand-in main procedure that
// writes part of a line and then raises the failure QUABEL_PROBE names.
// It replaces the process's heap: once the heap is exhausted, every
// allocation is refused and leaves the mark "{malloc}" on standard error,
// so any allocation made while a failure is raised or reported shows.
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "demo/cell.h"
#include "frame/failure.h"
#include "frame/main_procedure.h"
#include "frame/text_file.h"

namespace {
bool exhausted = false;
}  // namespace

#ifndef QUABEL_SANITIZED  // a sanitizer brings a heap of its own

namespace {

alignas(16) char arena[4 << 20];
std::size_t used = 0;

struct block_head {
    std::size_t size;
    std::size_t pad;
};

void* take(std::size_t size) {
    if (exhausted) {
        (void)!write(2, "{malloc}", 8);
        return nullptr;
    }
    const std::size_t need = sizeof(block_head) + ((size + 15) & ~std::size_t{15});
    if (used + need > sizeof arena)
        return nullptr;
    auto* head = reinterpret_cast<block_head*>(arena + used);
    used += need;
    head->size = size;
    return head + 1;
}

}  // namespace

// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name)
extern "C" {
void* malloc(std::size_t size) {
    return take(size);
}
void free(void* /*block*/) {}
void* calloc(std::size_t count, std::size_t size) {
    void* p = take(count * size);
    if (p != nullptr)
        std::memset(p, 0, count * size);
    return p;
}
void* realloc(void* old, std::size_t size) {
    void* p = take(size);
    if (p != nullptr && old != nullptr) {
        const std::size_t had = (static_cast<block_head*>(old) - 1)->size;
        std::memcpy(p, old, had < size ? had : size);
    }
    return p;
}
}
// NOLINTEND(readability-inconsistent-declaration-parameter-name)

#endif

void quabel() {
    const char* probe = std::getenv("QUABEL_PROBE");
    const char* which = probe != nullptr ? probe : "";
    const auto is = [which](const char* name) { return std::strcmp(which, name) == 0; };
    // A message of the length asked for, made before anything is raised.
    static char message[1001];
    const bool long_message = std::strncmp(which, "length=", 7) == 0;
    if (long_message) {
        const std::size_t length = std::strtoul(which + 7, nullptr, 10);
        for (std::size_t i = 0; i < length && i + 1 < sizeof message; ++i)
            message[i] = static_cast<char>('a' + (i % 26));
    }

    write_text(standard_out, "partial");
    if (is("empty"))
        raise_failure(named_error::PROGRAM_ERROR, "");
    if (is("carriage_return"))
        raise_failure(named_error::CONSTRAINT_ERROR, "one\r\ntwo\r");
    if (long_message)
        raise_failure(named_error::CONSTRAINT_ERROR, message);
    if (is("replaced")) {
        // The shut-down's line end is refused: its failure, whose message is
        // shorter, takes the place of this one.
        std::FILE* full = std::fopen("/dev/full", "w");
        if (full == nullptr || std::setvbuf(full, nullptr, _IONBF, 0) != 0)
            std::abort();
        standard_out.stream = full;
        raise_failure(named_error::CONSTRAINT_ERROR,
                      "a message longer than the location of the line-end check that replaces it");
    }
    if (is("heap_exhausted")) {
        exhausted = true;
        (void)create_cell();
    }
    end_line(standard_out);
}
