// The table of loop shapes: generated from the addressing modes, sizes, tests and branch
// conditions where they combine freely, written out where a shape needs a state of its own
// (lists, chains, writes, devices).
#include "wait_shapes.h"

#include <cstdio>

namespace {

const uint32_t VALUE = WAIT_RAM + 0x100;    // the word or long the simple loops read
const uint32_t POINTERS = WAIT_RAM + 0x200; // pointer cells
const uint32_t WORDS = WAIT_RAM + 0x300;    // 0x1234, 0x5678, 0 at WORDS, +2, +4
const uint32_t NODES = WAIT_RAM + 0x400;    // list nodes, 8 bytes apart: next, then a word
const uint32_t TABLE = WAIT_RAM + 0x800;    // word tables indexed by a register
const uint32_t ARRAY = WAIT_RAM + 0xC00;    // arrays walked with a stepping mode
const uint32_t NONZERO = 0x898A8B8C; // its bytes have bits 7 and 3 set

uint32_t sized(uint32_t v, int size)
{
    return size == 4 ? v : size == 2 ? (v >> 16) : (v >> 24);
}

std::string hex(uint32_t v)
{
    char b[16];
    std::snprintf(b, sizeof b, "0x%X", v);
    return b;
}

char suffix(int size)
{
    return size == 1 ? 'b' : size == 2 ? 'w' : 'l';
}

wait_setup base_setup(void)
{
    wait_setup s{};
    for (int i = 0; i < 8; i++)
        s.d[i] = 0x10203040u + 0x01010101u * (uint32_t)i;
    for (int i = 0; i < 7; i++)
        s.a[i] = WAIT_RAM + 0x8000 + 0x100 * (uint32_t)i;
    s.ccr = 0x10;
    s.busy_until = 0;
    return s;
}

void poke(wait_setup* s, uint32_t a, int size, uint32_t v)
{
    s->memory.push_back({a, size, v});
}

// Node k of a list at NODES + 8k points at node next[k], or holds 0 for -1.
void nodes(wait_setup* s, const std::vector<int>& next)
{
    for (size_t k = 0; k < next.size(); k++)
        poke(s, NODES + 8 * (uint32_t)k, 4, next[k] < 0 ? 0 : NODES + 8 * (uint32_t)next[k]);
}

uint32_t node(int k)
{
    return NODES + 8 * (uint32_t)k;
}

struct table_builder {
    std::vector<wait_shape>* shapes;
    size_t branch_turn = 0;

    void add(const char* family, const std::string& text, bool both_ways,
             const std::vector<wait_setup>& setups)
    {
        shapes->push_back({family, text, setups, both_ways});
    }
    uint32_t next_slot(void) const { return wait_slot(shapes->size()); }
    // bne and beq by turns, so that each combination is seen spinning on either outcome.
    const char* alternate_branch(void) { return (branch_turn++ & 1) ? "beq.s 1b" : "bne.s 1b"; }
};

// The effective address of addressing mode m for the reads of the simple loops: its text, the
// registers it needs, and where it reads.
struct mode_form {
    const char* name;
    bool pc_relative;
};
const mode_form modes[] = {
    {"(An)", false},        {"d16(An)", false}, {"d8(An,Dn.w)", false}, {"d8(An,An.l)", false},
    {"abs.w", false},       {"abs.l", false},   {"d16(PC)", true},      {"d8(PC,Dn.w)", true},
};

std::string mode_text(int m, wait_setup* s, uint32_t slot, uint32_t* where)
{
    switch (m) {
    case 0:
        s->a[0] = VALUE;
        *where = VALUE;
        return "(%a0)";
    case 1:
        s->a[0] = VALUE - 0x10;
        *where = VALUE;
        return "0x10(%a0)";
    case 2:
        s->a[0] = VALUE - 12;
        s->d[1] = 0xFFFF0008; // the high word does not take part
        *where = VALUE;
        return "4(%a0,%d1.w)";
    case 3:
        s->a[0] = VALUE + 2 - 0x100;
        s->a[1] = 0x100;
        *where = VALUE;
        return "-2(%a0,%a1.l)";
    case 4:
        *where = WAIT_ROM_SHORT;
        return "(" + hex(WAIT_ROM_SHORT) + ").w";
    case 5:
        *where = VALUE;
        return "(" + hex(VALUE) + ").l";
    case 6:
        *where = slot + WAIT_SLOT_DATA;
        return "2f(%pc)";
    default:
        s->d[1] = 0xABCD0004;
        *where = slot + WAIT_SLOT_DATA + 4;
        return "2f(%pc,%d1.w)";
    }
}

// Reads that only test plain memory, in every mode, size and test instruction; each is seen
// with the value that keeps it turning and with 0.
void simple_reads(table_builder* t)
{
    struct test_form {
        const char* text; // S stands for the size, @ for the operand, V for the value
        int sizes;        // bit 0 byte, bit 1 word, bit 2 long
        bool pc_modes;    // the 68000 allows the PC-relative modes
        bool sets_flags;
    };
    const test_form tests[] = {
        {"tst.S @", 7, false, true},        {"cmp.S @,%d2", 7, true, true},
        {"cmpi.S #V,@", 7, false, true},    {"cmpa.S @,%a2", 6, true, true},
        {"btst #3,@", 1, true, true},       {"btst %d3,@", 1, true, true},
        {"move.S @,%d0", 7, true, true},    {"movea.S @,%a3", 6, true, false},
    };
    for (int m = 0; m < 8; m++)
        for (int size : {1, 2, 4})
            for (const test_form& f : tests) {
                if (!(f.sizes & (size == 4 ? 4 : size)) || (modes[m].pc_relative && !f.pc_modes))
                    continue;
                wait_setup s = base_setup();
                uint32_t where = 0;
                std::string ea = mode_text(m, &s, t->next_slot(), &where);
                uint32_t v = sized(NONZERO, size);
                uint32_t mask = size == 4 ? 0xFFFFFFFFu : (1u << (8 * size)) - 1;
                s.d[2] = (s.d[2] & ~mask) | v; // equal to the value in the operation's size
                s.a[2] = size == 2 ? (uint32_t)(int32_t)(int16_t)v : v;
                s.d[3] = 0x103; // bit 3, taken modulo 8 for a memory operand
                std::string text;
                for (const char* c = f.text; *c; c++) {
                    if (*c == 'S')
                        text += suffix(size);
                    else if (*c == '@')
                        text += ea;
                    else if (*c == 'V')
                        text += hex(v);
                    else
                        text += *c;
                }
                text += std::string("\n") + t->alternate_branch();
                wait_setup turning = s, zero = s;
                poke(&turning, where, size, v);
                poke(&zero, where, size, 0);
                if (!f.sets_flags) {
                    turning.ccr = 0x10; // Z clear
                    zero.ccr = 0x14;    // Z set
                }
                t->add(("simple " + std::string(modes[m].name)).c_str(), text, true,
                       {turning, zero});
            }
}

// (D2, memory) pairs whose comparison gives each flag combination: r = 2, -2 (N, C),
// 0x7FFF (V), 0 (Z), 0x8000 (N, V, C).
const uint32_t compare_pairs[5][2] = {
    {5, 3}, {3, 5}, {0x8000, 1}, {5, 5}, {0x7FFF, 0xFFFF},
};

std::vector<wait_setup> compare_setups(int count)
{
    std::vector<wait_setup> out;
    for (int i = 0; i < count; i++) {
        wait_setup s = base_setup();
        s.a[0] = VALUE;
        s.d[2] = 0xABCD0000 | compare_pairs[i][0];
        poke(&s, VALUE, 2, compare_pairs[i][1]);
        out.push_back(s);
    }
    return out;
}

const char* const conditions[16] = {"t",  "f",  "hi", "ls", "cc", "cs", "ne", "eq",
                                    "vc", "vs", "pl", "mi", "ge", "lt", "gt", "le"};

// Every branch condition after a compare, as Bcc.B and Bcc.W, BRA, and DBcc with counters that
// run out, do not, and have a high word that must survive.
void branches(table_builder* t)
{
    for (int cc = 2; cc < 16; cc++)
        for (const char* width : {".s", ".w"})
            t->add("condition", std::string("cmp.w (%a0),%d2\nb") + conditions[cc] + width +
                                    " 1b",
                   true, compare_setups(5));
    for (const char* width : {".s", ".w"})
        t->add("bra", std::string("cmp.w (%a0),%d2\nbra") + width + " 1b", false,
               compare_setups(2));
    for (int cc = 0; cc < 16; cc++) {
        std::vector<wait_setup> setups;
        for (uint32_t count : {3u, 0xABCD0000u, 0x00010040u})
            for (int pair : {0, 1, 2, 3}) {
                wait_setup s = compare_setups(5)[pair];
                s.d[4] = count;
                setups.push_back(s);
            }
        t->add("dbcc", std::string("cmp.w (%a0),%d2\ndb") + conditions[cc] + " %d4,1b", cc != 0,
               setups);
    }
}

// Loops whose turn writes a register that an address is formed from, or that a later turn
// reads again: turns that converge to a fixed point after some turns, and ones that never do.
void changing_registers(table_builder* t)
{
    auto words = [](wait_setup* s) {
        poke(s, WORDS, 2, 0x1234);
        poke(s, WORDS + 2, 2, 0x5678);
        poke(s, WORDS + 4, 2, 0);
    };
    {
        // The base written later in the turn: the next turn reads through the new A0.
        std::vector<wait_setup> v;
        for (uint32_t first : {WORDS, WORDS + 4})
            for (uint32_t then : {WORDS + 4, WORDS + 2, WORDS}) {
                wait_setup s = base_setup();
                words(&s);
                s.a[0] = first;
                s.d[1] = then;
                v.push_back(s);
            }
        t->add("base written later", "move.w (%a0),%d0\nmovea.l %d1,%a0\ntst.w %d0\nbne.s 1b",
               true, v);
        t->add("base written later", "move.b (%a0),%d0\nmovea.l %d1,%a0\ntst.b %d0\nbne.s 1b",
               true, v);
        t->add("base written later", "tst.w (%a0)\nmovea.l %d1,%a0\nbne.s 1b", true, v);
        for (wait_setup& s : v)
            s.d[2] = 0x12345678; // the long at the first word
        t->add("base written later", "cmp.l (%a0),%d2\nmovea.l %d1,%a0\nbeq.s 1b", true, v);
    }
    {
        // The base loaded from memory later in the turn.
        std::vector<wait_setup> v;
        for (uint32_t cell : {WORDS + 4, WORDS + 2}) {
            wait_setup s = base_setup();
            words(&s);
            s.a[0] = WORDS;
            s.a[1] = POINTERS;
            poke(&s, POINTERS, 4, cell);
            v.push_back(s);
        }
        t->add("base loaded later", "tst.w (%a0)\nmovea.l (%a1),%a0\nbne.s 1b", true, v);
    }
    {
        // An index register written later in the turn, a data register with a word index and
        // an address register with a long one.
        std::vector<wait_setup> v;
        for (uint32_t then : {6u, 4u, 0u}) {
            wait_setup s = base_setup();
            s.a[0] = TABLE;
            s.d[1] = 0x77770002;
            s.d[5] = 0x55550000 | then;
            s.a[4] = then;
            s.a[1] = 2;
            poke(&s, TABLE + 2, 2, 0x0101);
            poke(&s, TABLE + 4, 2, 0x0202);
            v.push_back(s);
        }
        t->add("index written later",
               "move.w 0(%a0,%d1.w),%d0\nmove.w %d5,%d1\ntst.w %d0\nbne.s 1b", true, v);
        t->add("index written later", "tst.b 0(%a0,%a1.l)\nmovea.l %a4,%a1\nbne.s 1b", true, v);
    }
    {
        // The base and the index written earlier in the turn: from the second turn on every
        // turn repeats the first.
        std::vector<wait_setup> v;
        for (uint32_t then : {WORDS, WORDS + 4}) {
            wait_setup s = base_setup();
            words(&s);
            s.a[0] = WORDS + 4;
            s.d[1] = then;
            s.d[5] = then - WORDS;
            v.push_back(s);
        }
        t->add("base written earlier", "movea.l %d1,%a0\nmove.w (%a0),%d0\nbne.s 1b", true, v);
        for (wait_setup& s : v)
            s.a[0] = WORDS;
        t->add("index written earlier", "move.w %d5,%d1\ntst.w 0(%a0,%d1.w)\nbne.s 1b", true, v);
    }
    {
        // Walks of linked lists: to the end (0) after 1 to 6 nodes, into a node that points at
        // itself, round a cycle of two nodes.
        const std::vector<std::vector<int>> lists = {
            {-1}, {1, -1}, {1, 2, -1}, {1, 2, 3, 4, 5, -1}, {1, 2, 2}, {0}, {1, 0},
        };
        std::vector<wait_setup> v;
        for (const std::vector<int>& l : lists) {
            wait_setup s = base_setup();
            nodes(&s, l);
            for (size_t k = 0; k < l.size(); k++)
                poke(&s, node((int)k) + 4, 2, (uint32_t)(k + 1 < l.size() ? 0x100 + k : 0));
            s.a[0] = node(0);
            // The sentinel: the end of a list that has one, else a node that may be off the
            // list's cycle.
            bool ends = false;
            for (int k : l)
                ends = ends || k < 0;
            s.a[1] = ends ? 0 : node(2);
            v.push_back(s);
        }
        t->add("list walk", "movea.l (%a0),%a0\nmove.l %a0,%d0\nbne.s 1b", true, v);
        t->add("list walk", "move.l (%a0),%d0\nmovea.l %d0,%a0\nbne.s 1b", true, v);
        t->add("list walk", "movea.l (%a0),%a0\ncmpa.l %a1,%a0\nbne.s 1b", true, v);
        t->add("list walk", "tst.w 4(%a0)\nmovea.l (%a0),%a0\nbne.s 1b", true, v);
    }
    {
        // A data register that indexes the table it is loaded from: chains that end in 0,
        // that reach an entry holding its own index, and a cycle.
        struct chain {
            uint32_t start;
            std::vector<std::pair<uint32_t, uint32_t>> entries;
        };
        const chain chains[] = {
            {2, {{2, 4}, {4, 8}, {8, 0}}},
            {2, {{2, 4}, {4, 8}, {8, 8}}},
            {6, {{6, 6}}},
            {2, {{2, 4}, {4, 2}}},
        };
        std::vector<wait_setup> v;
        for (const chain& c : chains) {
            wait_setup s = base_setup();
            s.a[0] = TABLE;
            s.d[0] = 0x99990000 | c.start;
            for (const auto& e : c.entries)
                poke(&s, TABLE + e.first, 2, e.second);
            v.push_back(s);
        }
        t->add("index is destination", "move.w 0(%a0,%d0.w),%d0\nbne.s 1b", true, v);
    }
    {
        // A register read before the turn writes it: the first turn compares the old value.
        std::vector<wait_setup> v;
        for (uint32_t old : {0x1234u, 0x4321u}) {
            wait_setup s = base_setup();
            s.a[0] = VALUE;
            s.d[0] = old;
            poke(&s, VALUE, 2, 0x1234);
            v.push_back(s);
        }
        t->add("read before written", "move.w %d0,%d1\nmove.w (%a0),%d0\ncmp.w %d0,%d1\nbne.s 1b",
               true, v);
    }
    {
        // An address register loaded and compared, never used as an address; and one loaded
        // and then used as the base of a read in the same turn.
        std::vector<wait_setup> v;
        for (uint32_t value : {0x8123u, 0x0042u}) {
            wait_setup s = base_setup();
            s.a[0] = VALUE;
            s.a[2] = 0xFFFF8123;
            s.a[1] = WORDS + 4;
            words(&s);
            poke(&s, VALUE, 2, value);
            poke(&s, POINTERS, 4, value == 0x8123 ? WORDS : WORDS + 4);
            v.push_back(s);
        }
        t->add("address register data", "movea.w (%a0),%a3\ncmpa.w %a3,%a2\nbeq.s 1b", true, v);
        for (wait_setup& s : v)
            s.a[0] = POINTERS;
        t->add("base loaded earlier", "movea.l (%a0),%a1\ntst.w (%a1)\nbne.s 1b", true, v);
    }
    {
        // Stepping modes: arrays walked to their zero.
        std::vector<wait_setup> v;
        for (int length : {0, 1, 5}) {
            wait_setup s = base_setup();
            for (int k = 0; k < length; k++)
                poke(&s, ARRAY + 2 * (uint32_t)k, 2, 0x0300 + (uint32_t)k);
            s.a[0] = ARRAY;
            s.a[1] = ARRAY + 2 * (uint32_t)length + 1;
            v.push_back(s);
        }
        t->add("stepping", "tst.w (%a0)+\nbne.s 1b", true, v);
        t->add("stepping", "move.b (%a0)+,%d0\nbne.s 1b", true, v);
        t->add("stepping", "tst.b -(%a1)\nbeq.s 1b", true, v);
    }
}

// Loops that write memory, one of them the word they read.
void writes(table_builder* t)
{
    std::vector<wait_setup> v;
    for (uint32_t other : {0u, 0x10u})
        for (uint32_t d0 : {0u, 0x5555u}) {
            wait_setup s = base_setup();
            s.a[0] = VALUE;
            s.a[1] = VALUE + other;
            s.d[0] = 0xEEEE0000 | d0;
            s.d[2] = 0x1234;
            poke(&s, VALUE, 2, 0x1234);
            v.push_back(s);
        }
    t->add("write", "move.w %d0,(%a1)\ntst.w (%a0)\nbne.s 1b", true, v);
    t->add("write", "move.w (%a0),%d1\nmove.w %d0,(%a1)\ntst.w %d1\nbne.s 1b", true, v);
    t->add("write", "clr.w (%a1)\ntst.w (%a0)\nbne.s 1b", true, v);
    t->add("write", "move.w (%a0),(%a1)\ncmp.w (%a1),%d2\nbeq.s 1b", false, v);
    std::vector<wait_setup> counts;
    for (uint32_t start : {0xFFF0u, 0u, 0xFFFFu}) {
        wait_setup s = base_setup();
        s.a[0] = VALUE;
        s.d[0] = 0x4444FFE0;
        poke(&s, VALUE, 2, start);
        counts.push_back(s);
    }
    t->add("write", "addq.w #1,(%a0)\nbne.s 1b", true, counts);
    t->add("register count", "addq.w #1,%d0\ncmp.w (%a0),%d0\nbne.s 1b", true, counts);
    t->add("moveq", "moveq #0,%d0\ntst.w (%a0)\nbne.s 1b", true, counts);
}

// Reads of the device, whose words change with the cycle count: a loop over them is no wait.
void devices(table_builder* t)
{
    std::vector<wait_setup> v;
    for (int64_t until : {WAIT_START - 1, WAIT_START + 37, WAIT_START + 700, WAIT_START + 100000}) {
        wait_setup s = base_setup();
        s.busy_until = until;
        s.a[2] = WAIT_DEVICE;
        s.d[1] = 8;
        s.a[3] = WAIT_DEVICE - 8;
        // The counter word reaches this about when the device stops being busy.
        s.d[2] = wait_device_word(WAIT_DEVICE_COUNT, until < WAIT_START + 3000 ? until : 0, 0);
        s.d[4] = 0x200;
        v.push_back(s);
    }
    t->add("device", "tst.w (" + hex(WAIT_DEVICE) + ").l\nbne.s 1b", true, v);
    t->add("device", "tst.b (%a2)\nbmi.s 1b", true, v);
    t->add("device", "btst #0,(" + hex(WAIT_DEVICE + 1) + ").l\nbne.s 1b", true, v);
    t->add("device", "cmpi.w #0,(" + hex(WAIT_DEVICE) + ").l\nbne.s 1b", true, v);
    t->add("device", "move.w 0(%a3,%d1.w),%d0\nbne.s 1b", true, v);
    t->add("device", "move.w (" + hex(WAIT_DEVICE_COUNT) + ").l,%d0\ncmp.w %d2,%d0\nbcs.s 1b",
           true, v);
    t->add("device", "tst.w (" + hex(WAIT_DEVICE) + ").l\ndbeq %d4,1b", true, v);
    // A long whose high word is plain memory (the last word of the bank window) and whose low
    // word is the device's first.
    for (wait_setup& s : v) {
        s.a[2] = 0x2FFFFE;
        poke(&s, 0x2FFFFE, 2, 0x1234);
        s.d[2] = 0x12340000 | (s.d[2] & 0xFFFF);
    }
    t->add("device", "cmp.l (%a2),%d2\nbhi.s 1b", true, v);
}

// Reads of the other plain windows, and longs across a page edge.
void windows(table_builder* t)
{
    std::vector<wait_setup> v;
    for (uint32_t value : {0x00C0FFEEu, 0u}) {
        wait_setup s = base_setup();
        poke(&s, 0x200100, 4, value);
        poke(&s, 0xC08000, 4, value);
        poke(&s, 0x0FFFFE, 2, value >> 16);
        poke(&s, 0x100000, 2, value & 0xFFFF);
        poke(&s, 0x10FFFE, 4, value);
        s.a[0] = 0x0FFFFE;
        s.a[1] = 0x10FFFE;
        s.d[0] = 0x00C0FFEE;
        v.push_back(s);
    }
    t->add("window", "tst.l (0x200100).l\nbne.s 1b", true, v);
    t->add("window", "tst.l (0xC08000).l\nbne.s 1b", true, v);
    t->add("window", "tst.l (%a0)\nbne.s 1b", true, v);
    t->add("window", "cmp.l (%a1),%d0\nbne.s 1b", true, v);
}

} // namespace

uint16_t wait_device_word(uint32_t a, int64_t t, int64_t busy_until)
{
    a &= 0xFFFFFE;
    if (a == WAIT_DEVICE)
        return t < busy_until ? 0x8181 : 0;
    return (uint16_t)((t >> 4) + (a & 0xFE));
}

bool wait_plain(uint32_t a)
{
    a &= 0xFFFFFF;
    return a < 0x300000 || (a >= 0xC00000 && a < 0xD00000);
}

uint32_t wait_slot(size_t i)
{
    return WAIT_SLOTS + WAIT_SLOT_SIZE * (uint32_t)i;
}

std::vector<wait_shape> wait_shapes(void)
{
    std::vector<wait_shape> shapes;
    table_builder t;
    t.shapes = &shapes;
    simple_reads(&t);
    branches(&t);
    changing_registers(&t);
    writes(&t);
    devices(&t);
    windows(&t);
    return shapes;
}
