// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// Test-only program, compiled with the shipped program's own options: a copy
// into a heap block whose size is known only at run time. Level 3
// fortification checks it (the program then calls __memcpy_chk); level 2
// cannot see the block's size and leaves a plain memcpy.
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const auto size = static_cast<std::size_t>(argc);
    auto* block = static_cast<char*>(std::malloc(size));
    if (block == nullptr)
        return 1;
    std::memcpy(block, argv[0], size);
    const int first = static_cast<unsigned char>(block[0]);
    std::free(block);
    return first;
}
