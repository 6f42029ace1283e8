/* The floor for quabel's job: the same six lines through the same platform
 * calls and nothing more. Standard output and standard error unbuffered,
 * three cells from malloc, eleven fwrite and two fputc calls on standard
 * output, every result checked, and a failure reported in one line. */
#include <stdio.h>
#include <stdlib.h>

struct cell {
    int value;
    struct cell* next;
};

static void fail(void) {
    fputs("\nraised failure\n", stderr);
    exit(1);
}

static void put(const char* text, size_t length) {
    if (fwrite(text, length, 1, stdout) != 1)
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
    put(field, sizeof field);
}

static void put_line_end(void) {
    if (fputc('\n', stdout) == EOF)
        fail();
}

static struct cell* create(int value) {
    struct cell* c = malloc(sizeof *c);
    if (c == NULL)
        fail();
    c->value = value;
    c->next = NULL;
    return c;
}

#define PUT(literal) put(literal, sizeof literal - 1)

int main(void) {
    setvbuf(stdout, NULL, _IONBF, 0);
    setvbuf(stderr, NULL, _IONBF, 0);

    PUT("This program will create a cell with value 37 and\n");
    PUT("link it to another cell with value 27. It will then\n");
    PUT("put a cell with value 4 at the end.\n");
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
    PUT("This program has ended successfully.\n");
    return 0;
}
