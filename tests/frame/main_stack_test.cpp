// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The main stack's span, as the fault handler judges an address by it, at
// its edges: the sizes and rooms that no machine here gives a process, and
// the null page under any limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "frame/main_stack.h"

namespace {

constexpr std::uintptr_t most = std::numeric_limits<std::uintptr_t>::max();
constexpr std::uintptr_t kib = 1024;
constexpr std::uintptr_t reach = 256 * kib;
constexpr std::uintptr_t mib = 1024 * kib;
constexpr std::uintptr_t usual = 8 * mib;
// Room for a stack that grows down from the middle of the address space.
constexpr std::uintptr_t half = most / 2;

struct span_case {
    const char* name;
    std::uintptr_t distance;
    std::uintptr_t room;
    std::uintptr_t size;
    bool in_stack;
};

// Distances past the room wrap round: they lie behind the origin.
const span_case cases[] = {
    {"the origin", 0, half, usual, true},
    {"the last address within the reach", usual + reach - 1, half, usual, true},
    {"the first address beyond the reach", usual + reach, half, usual, false},
    {"just behind the origin", most, half, usual, false},
    // A limit as large as the address space: the stack reaches the null
    // page's edge and no further.
    {"the null page's last address, under the largest limit", half, half, most, false},
    {"the null page's first address, under the largest limit", half - (null_page_size - 1), half, most,
     false},
    {"the address before the null page, under the largest limit", half - null_page_size, half, most, true},
    {"the null page's first address, under a limit that reaches past it", half - (null_page_size - 1), half,
     half + reach, false},
    // Less room beyond the origin than the reach: nothing wraps round into
    // the addresses on the origin's other side.
    {"within a room smaller than the reach", 50 * kib, 100 * kib, usual, true},
    {"the address space's last address, with a room smaller than the reach", 100 * kib, 100 * kib, usual,
     false},
    {"the address space's first address, with a room smaller than the reach", 100 * kib + 1, 100 * kib, usual,
     false},
    {"a page into the address space, with a room smaller than the reach", 100 * kib + 4097, 100 * kib, usual,
     false},
    {"less room than a page: only the origin", 0, 100, usual, true},
    {"less room than a page: the address beyond the origin", 1, 100, usual, false},
};

TEST(MainStack, SpanAtItsEdges) {
    for (const span_case& c : cases)
        EXPECT_EQ(lies_in_stack(c.distance, c.room, c.size, reach), c.in_stack) << c.name;
}

// The stack grows up on PA-RISC alone.
TEST(MainStack, GrowsTheProcessorsWay) {
#if defined(__hppa__)
    EXPECT_TRUE(stack_grows_up());
#else
    EXPECT_FALSE(stack_grows_up());
#endif
}

}  // namespace
