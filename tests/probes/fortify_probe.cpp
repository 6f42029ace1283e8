// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

// Test-only program, compiled with the shipped program's own options: a copy
// of a length known only at run time, which fortification checks (the
// program then calls __memcpy_chk). At level 3 the copy goes into a heap
// block whose size, too, is known only at run time: level 2 cannot see that
// size and leaves a plain memcpy. At level 2 it goes into a local array.
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
    const auto size = static_cast<std::size_t>(argc);
#if FORTIFY_PROBE_LEVEL >= 3
    auto* block = static_cast<char*>(std::malloc(size));
    if (block == nullptr)
        return 1;
    std::memcpy(block, argv[0], size);
    const int first = static_cast<unsigned char>(block[0]);
    std::free(block);
#else
    char block[16];
    std::memcpy(block, argv[0], size);
    const int first = static_cast<unsigned char>(block[0]);
#endif
    return first;
}
