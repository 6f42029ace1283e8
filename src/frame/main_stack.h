// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// The main stack's place in the address space: which way it grows, and
// whether an address belongs to it or to the guard region beyond it. The
// fault handler judges its faults by these, and the tests and the fault
// probe place their addresses by the same code.
#pragma once

#include <cstdint>
#include <limits>

// The frame of a function called for it; kept a call of its own.
[[gnu::noinline]] inline std::uintptr_t frame_of_a_call() {
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
}

// Whether the stack grows up (PA-RISC) rather than down (elsewhere): a
// called function's frame lies above its caller's. The caller compares the
// two after the call has returned, so the call is never a tail call that
// could reuse the caller's frame: the frames always differ. Frames, not
// locals, are compared: a sanitizer may keep a local elsewhere.
[[gnu::noinline]] inline bool stack_grows_up() {
    const auto own = reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));
    return frame_of_a_call() > own;
}

// The smallest page of any processor: the null page spans at least this
// much.
inline constexpr std::uintptr_t null_page_size = 4096;

// Whether an address lies in the stack or its guard region, by its distance
// from the stack's origin along the way the stack grows (an address behind
// the origin wraps round to a distance larger than any span): within the
// stack's size and the reach beyond it, and within the room that the address
// space leaves beyond the origin, less its last page. Where the stack grows
// down, that page is the null page, which no stack reaches whatever its
// limit; where it grows up, it is the top of the address space. No sum
// wraps round, however large the size or small the room.
constexpr bool lies_in_stack(std::uintptr_t distance, std::uintptr_t room, std::uintptr_t size,
                             std::uintptr_t reach) {
    constexpr std::uintptr_t most = std::numeric_limits<std::uintptr_t>::max();
    const std::uintptr_t extent = size < most - reach ? size + reach : most;
    const std::uintptr_t last_before_the_end = room >= null_page_size ? room - null_page_size : 0;
    return distance < extent && distance <= last_before_the_end;
}
