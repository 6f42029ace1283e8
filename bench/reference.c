// SPDX-FileCopyrightText: The quabel authors
//
// SPDX-License-Identifier: MIT

/* The C reference for quabel's job: the same six lines through the same platform
 * calls, under the same contract, and nothing more. Standard output and
 * standard error unbuffered; processor faults and trap instructions caught
 * on an alternate stack, the same signals sent by a process left to their
 * default action; a broken pipe and a file-size limit turned into
 * refused writes; three cells from malloc; the same fwrite and fputc calls
 * on standard output, each knowing how much the platform took; and on a
 * failure, an unfinished line ended and one report. */
#define _XOPEN_SOURCE 700
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

struct cell {
    int value;
    struct cell* next;
};

/* The column of standard output: 1 at the start of a line. */
static size_t col = 1;
static char alternate_stack[64 * 1024];

static void fail(void) {
    if (col != 1 && fputc('\n', stdout) != EOF)
        col = 1;
    fputs("\nraised failure\n", stderr);
    exit(1);
}

/* A fault signal that a process sent is none of the program's: the signal's
 * default action ends the process once the handler returns. */
static void on_fault(int number, siginfo_t* info, void* context) {
    (void)context;
    if (info->si_code <= 0) {
        signal(number, SIG_DFL);
        raise(number);
        return;
    }
    fail();
}

static void catch_faults(void) {
    static const int faults[] = {SIGFPE, SIGSEGV, SIGBUS, SIGILL, SIGTRAP};
    static const int refusals[] = {SIGPIPE, SIGXFSZ};
    struct sigaction action = {0};
    stack_t alternate = {0};
    size_t i;
    alternate.ss_sp = alternate_stack;
    alternate.ss_size = sizeof alternate_stack;
    if (sigaltstack(&alternate, NULL) != 0)
        fail();
    action.sa_sigaction = on_fault;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (i = 0; i < sizeof faults / sizeof faults[0]; ++i)
        if (sigaction(faults[i], &action, NULL) != 0)
            fail();
    action.sa_handler = SIG_IGN;
    action.sa_flags = 0;
    for (i = 0; i < sizeof refusals / sizeof refusals[0]; ++i)
        if (sigaction(refusals[i], &action, NULL) != 0)
            fail();
}

static void put(const char* text, size_t length, int ends_line) {
    size_t taken = fwrite(text, 1, length, stdout);
    col = taken == length && ends_line ? 1 : col + taken;
    if (taken != length)
        fail();
}

/* The value in decimal, right-aligned in 11 characters, built from the end. */
static void put_field(int value) {
    char field[11];
    unsigned magnitude = value < 0 ? 0u - (unsigned)value : (unsigned)value;
    size_t at = sizeof field;
    do {
        field[--at] = (char)('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        field[--at] = '-';
    while (at > 0)
        field[--at] = ' ';
    put(field, sizeof field, 0);
}

static void put_line_end(void) {
    if (fputc('\n', stdout) == EOF)
        fail();
    col = 1;
}

static struct cell* create(int value) {
    struct cell* c = malloc(sizeof *c);
    if (c == NULL)
        fail();
    c->value = value;
    c->next = NULL;
    return c;
}

#define PUT(literal) put(literal, sizeof literal - 1, 0)
#define PUT_LINE(literal) put(literal, sizeof literal - 1, 1)

int main(void) {
    catch_faults();
    if (setvbuf(stdout, NULL, _IONBF, 0) != 0 || setvbuf(stderr, NULL, _IONBF, 0) != 0)
        fail();

    PUT_LINE("This program will create a cell with value 37 and\n");
    PUT_LINE("link it to another cell with value 27. It will then\n");
    PUT_LINE("put a cell with value 4 at the end.\n");
    struct cell* head = create(37);
    head->next = create(27);
    PUT(" Here's the two element list ");
    struct cell* tail = head;
    for (struct cell* c = head; c != NULL; c = c->next) {
        put_field(c->value);
        tail = c;
    }
    put_line_end();
    tail->next = create(4);
    PUT(" Here's the list with the newest cell at the end ");
    for (struct cell* c = head; c != NULL; c = c->next)
        put_field(c->value);
    put_line_end();
    PUT_LINE("This program has ended successfully.\n");
    return 0;
}
