// The input script: frame ranges and button names, one event a line, ORed into the input
// record of every frame the event covers.
#include "startup/script.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

script_event* script_events = nullptr;
int script_event_count = 0;
static int script_event_capacity = 0;

enum {
    BUTTON_P1 = 1, BUTTON_P2, BUTTON_START1, BUTTON_START2, BUTTON_SELECT1,
    BUTTON_COIN1, BUTTON_COIN2, BUTTON_SERVICE, BUTTON_TEST,
};

static const script_button script_buttons[] = {
    {"up", BUTTON_P1, 0x01},    {"down", BUTTON_P1, 0x02},    {"left", BUTTON_P1, 0x04},
    {"right", BUTTON_P1, 0x08}, {"a", BUTTON_P1, 0x10},       {"b", BUTTON_P1, 0x20},
    {"c", BUTTON_P1, 0x40},     {"d", BUTTON_P1, 0x80},       {"p2up", BUTTON_P2, 0x01},
    {"p2down", BUTTON_P2, 0x02}, {"p2left", BUTTON_P2, 0x04}, {"p2right", BUTTON_P2, 0x08},
    {"p2a", BUTTON_P2, 0x10},   {"p2b", BUTTON_P2, 0x20},     {"p2c", BUTTON_P2, 0x40},
    {"p2d", BUTTON_P2, 0x80},   {"start", BUTTON_START1, 0},  {"start2", BUTTON_START2, 0},
    {"select", BUTTON_SELECT1, 0}, {"coin", BUTTON_COIN1, 0}, {"coin2", BUTTON_COIN2, 0},
    {"service", BUTTON_SERVICE, 0}, {"test", BUTTON_TEST, 0},
};

static const script_button* find_button(const char* name)
{
    for (const script_button& b : script_buttons)
        if (strcmp(b.name, name) == 0)
            return &b;
    return nullptr;
}

static void apply_button(const script_button* b, input_state* s)
{
    switch (b->kind) {
    case BUTTON_P1: s->p1 |= b->mask; break;
    case BUTTON_P2: s->p2 |= b->mask; break;
    case BUTTON_START1: s->start1 = 1; break;
    case BUTTON_START2: s->start2 = 1; break;
    case BUTTON_SELECT1: s->select1 = 1; break;
    case BUTTON_COIN1: s->coin1 = 1; break;
    case BUTTON_COIN2: s->coin2 = 1; break;
    case BUTTON_SERVICE: s->service = 1; break;
    case BUTTON_TEST: s->test = 1; break;
    }
}

static int append_event(const script_event* e)
{
    if (script_event_count == script_event_capacity) {
        int capacity = script_event_capacity ? script_event_capacity * 2 : 64;
        void* grown = realloc(script_events, (size_t)capacity * sizeof(script_event));
        if (!grown)
            return -1;
        script_events = (script_event*)grown;
        script_event_capacity = capacity;
    }
    script_events[script_event_count++] = *e;
    return 0;
}

// Fills the event's buttons from a word of names joined with "+". Returns the first unknown
// name (pointing into word), or null when every name was found.
static const char* parse_buttons(char* word, input_state* buttons)
{
    memset(buttons, 0, sizeof *buttons);
    for (char* name = strtok(word, "+"); name; name = strtok(nullptr, "+")) {
        const script_button* b = find_button(name);
        if (!b)
            return name;
        apply_button(b, buttons);
    }
    return nullptr;
}

// Opens path for reading only when it is a regular file: a directory would read as an empty
// script, and a FIFO or a device could block start-up or never end. O_NONBLOCK keeps the open
// of a FIFO from waiting for a writer.
static FILE* open_regular_file(const char* path)
{
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    FILE* f = nullptr;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        f = fdopen(fd, "r");
    if (!f)
        close(fd);
    return f;
}

// A frame number read as a long, held at the 32-bit limits instead of wrapping.
static int32_t frame_number(long value)
{
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return (int32_t)value;
}

int script_load(const char* path)
{
    FILE* f = open_regular_file(path);
    if (!f) {
        fprintf(stderr, "error: cannot open %s\n", path);
        return -1;
    }
    char piece[256]; // 255 characters and the terminator: longer lines arrive as several pieces
    int line = 0;
    while (fgets(piece, sizeof piece, f)) {
        line++;
        // An editor may start the file with a UTF-8 byte-order mark; it is no part of the line.
        char* text = piece;
        if (line == 1 && memcmp(piece, "\xEF\xBB\xBF", 3) == 0)
            text += 3;
        char* hash = strchr(text, '#');
        if (hash)
            *hash = '\0';
        long first = 0, last = 0;
        char word[200];
        script_event e;
        if (sscanf(text, "%ld-%ld %199s", &first, &last, word) == 3) {
            e.first_frame = frame_number(first);
            e.last_frame = frame_number(last);
        } else if (sscanf(text, "%ld %199s", &first, word) == 2) {
            e.first_frame = frame_number(first);
            int64_t end = (int64_t)e.first_frame + 5;
            e.last_frame = end > INT32_MAX ? INT32_MAX : (int32_t)end;
        } else {
            continue;
        }
        const char* unknown = parse_buttons(word, &e.buttons);
        if (unknown) {
            fprintf(stderr, "%s:%d: unknown button '%s'\n", path, line, unknown);
            fclose(f);
            return -1;
        }
        if (append_event(&e) != 0) {
            fprintf(stderr, "error: out of memory reading %s\n", path);
            fclose(f);
            return -1;
        }
    }
    fclose(f);
    return 0;
}
