// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

/* The physical floor for quabel's job on x86-64 Linux: no C library and no
 * start-up of one, only the same writes of the same bytes to
 * standard output and the end of the process. Built with -nostdlib -static;
 * the benchmark measures quabel and the C reference against it. */

static long system_call(long number, long a, long b, long c) {
    long result;
    __asm__ volatile("syscall" : "=a"(result) : "a"(number), "D"(a), "S"(b), "d"(c) : "rcx", "r11", "memory");
    return result;
}

#define PIECE(text) text, sizeof text - 1

static const struct piece {
    const char* text;
    long length;
} pieces[] = {
    {PIECE("This program will create a cell with value 37 and\n")},
    {PIECE("link it to another cell with value 27. It will then\n")},
    {PIECE("put a cell with value 4 at the end.\n")},
    {PIECE(" Here's the two element list ")},
    {PIECE("         37")},
    {PIECE("         27")},
    {PIECE("\n")},
    {PIECE(" Here's the list with the newest cell at the end ")},
    {PIECE("         37")},
    {PIECE("         27")},
    {PIECE("          4")},
    {PIECE("\n")},
    {PIECE("This program has ended successfully.\n")},
};

enum { write_call = 1, exit_group_call = 231 };

void _start(void) {
    int status = 0;
    for (unsigned i = 0; i < sizeof pieces / sizeof pieces[0]; ++i)
        if (system_call(write_call, 1, (long)pieces[i].text, pieces[i].length) != pieces[i].length)
            status = 1;
    system_call(exit_group_call, status, 0, 0);
    __builtin_unreachable();
}
