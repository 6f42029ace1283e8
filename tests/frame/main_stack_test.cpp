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

#include "processor_quirks.h"

namespace {

constexpr std::uintptr_t most = std::numeric_limits<std::uintptr_t>::max();
constexpr std::uintptr_t kib = 1024;
constexpr std::uintptr_t reach = 256 * kib;
constexpr std::uintptr_t mib = 1024 * kib;
constexpr std::uintptr_t usual = 8 * mib;
// Room for a stack that grows down from the middle of the address space.
constexpr std::uintptr_t half = most / 2;
// Room for a stack less than the reach from the address space's end.
constexpr std::uintptr_t little = 100 * kib;

struct span_case {
    const char* name;
    std::uintptr_t distance;
    std::uintptr_t room;
    std::uintptr_t size;
    bool in_stack;
};

// Distances past the room wrap round: they lie behind the origin.
const span_case cases[] = {
    {.name = "the origin", .distance = 0, .room = half, .size = usual, .in_stack = true},
    {.name = "the last address within the reach",
     .distance = usual + reach - 1,
     .room = half,
     .size = usual,
     .in_stack = true},
    {.name = "the first address beyond the reach",
     .distance = usual + reach,
     .room = half,
     .size = usual,
     .in_stack = false},
    {.name = "just behind the origin", .distance = most, .room = half, .size = usual, .in_stack = false},
    // A limit as large as the address space: the stack reaches the null
    // page's edge and no further.
    {.name = "the null page's last address, under the largest limit",
     .distance = half,
     .room = half,
     .size = most,
     .in_stack = false},
    {.name = "the null page's first address, under the largest limit",
     .distance = half - (null_page_size - 1),
     .room = half,
     .size = most,
     .in_stack = false},
    {.name = "the address before the null page, under the largest limit",
     .distance = half - null_page_size,
     .room = half,
     .size = most,
     .in_stack = true},
    {.name = "the null page's first address, under a limit that reaches past it",
     .distance = half - (null_page_size - 1),
     .room = half,
     .size = half + reach,
     .in_stack = false},
    // Less room beyond the origin than the reach: nothing wraps round into
    // the addresses on the origin's other side.
    {.name = "within a room smaller than the reach",
     .distance = little / 2,
     .room = little,
     .size = usual,
     .in_stack = true},
    {.name = "the address space's last address, with a room smaller than the reach",
     .distance = little,
     .room = little,
     .size = usual,
     .in_stack = false},
    {.name = "the address space's first address, with a room smaller than the reach",
     .distance = little + 1,
     .room = little,
     .size = usual,
     .in_stack = false},
    {.name = "a page into the address space, with a room smaller than the reach",
     .distance = little + 4097,
     .room = little,
     .size = usual,
     .in_stack = false},
    {.name = "less room than a page: only the origin",
     .distance = 0,
     .room = 100,
     .size = usual,
     .in_stack = true},
    {.name = "less room than a page: the address beyond the origin",
     .distance = 1,
     .room = 100,
     .size = usual,
     .in_stack = false},
};

TEST(MainStack, SpanAtItsEdges) {
    for (const span_case& c : cases)
        EXPECT_EQ(lies_in_stack(c.distance, c.room, c.size, reach), c.in_stack) << c.name;
}

TEST(MainStack, GrowsTheProcessorsWay) {
    EXPECT_EQ(stack_grows_up(), quirks::stack_grows_up)
        << quirks::table << ": the stack of " << quirks::processor << " grows "
        << (stack_grows_up() ? "up: add it to" : "down: take it out of") << " the row stack_grows_up";
}

}  // namespace
