// Edge cases of the 68000 instructions as tables: each row is one instruction at 0x1000 with
// its input registers, flags and memory, and the expected registers, flags, data accesses
// (in order, as the callbacks see them) and cycles of m68k_execute(1).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "interp_stop.h"
#include "m68k.h"
#include "m68k_test_bus.h"

namespace {

// Table values depend on this address: a pushed return address of 1004 is this base plus a
// two-word instruction, and 4(pc) means 0x1002 + 4 = 0x1006.
const uint32_t code_base = 0x1000;

// Exception vector n points at 0x100000 + 16 n, so the PC after an exception names it.
uint32_t handler_of(uint32_t vector)
{
    // Divide by zero, vector 5, gives 0x100050; trap #9, vector 32 + 9 = 41 = 0x29, gives
    // 0x100290. The step of 16 keeps the vector number readable in the hex digits.
    return 0x100000 + 16 * vector;
}

// The first row, traced: word 30c0 goes to 0x1000, D0 holds 12348001 and A0 holds 2000. The low
// word 8001 is stored at 2000, A0 becomes 2002, and N is set because bit 15 of 8001 is 1. The row
// names no PC, so 0x1002 is expected.
struct edge_row {
    const char *text;      // the instruction (for messages)
    // Four digits per word with one space between them, since code_end works out the length from
    // the number of characters.
    const char *code;      // its words in hex
    // What is not named keeps set_up_machine's defaults: registers 0, A7 8000, the inactive stack
    // pointer 7000, SR 2700. mADDR sets a whole word, so a byte at an odd address is given as the
    // low half: m3000=0012 puts 12 at 3001.
    const char *in;        // Dn=, An=, USP=, ISP=, SR= (hex), mADDR=WORD, and flag letters XNZVC
    // Only what is named here is compared, so a row that must prove a register unchanged has to
    // list it, as the odd-address move does with A0=2001. PC is the exception: when absent, it
    // must equal the end of the instruction.
    const char *out;       // expected Dn=, An=, USP=, ISP=, PC=, SR=, mADDR=WORD
    // The complete set of five flags: a letter left out must be clear afterwards, so a row where X
    // survives needs X both in the input and here.
    const char *ccr;       // expected flags set, as letters
    // An empty string demands that there be no data access. Size and grouping count: move.l
    // d0,-(a7) expects two word writes, low word first, but move.l d0,16(a0) one long write.
    const char *accesses;  // expected data accesses "r2:ADDR=VALUE ...", or "*" for unchecked
    int cycles;
};

// Divides leave the remainder in the high word and the quotient in the low word: -7/2 gives -1
// (ffff) and -3 (fffd), hence fffffffd. Register shift counts are taken modulo 64. Byte and word
// shifts cost 6 + 2n cycles, so count 63 takes 132, while count 64 acts as 0 and takes 6; long
// shifts cost 8 + 2n, so count 33 takes 74. dbf counts in the low word only, so D2=10000 becomes
// 1ffff and the loop ends.
const edge_row rows[] = {
    // Moves, address modes and access order.
    {"move.w d0,(a0)+", "30c0", "D0=12348001 A0=2000", "A0=2002 m2000=8001", "N", "w2:2000=8001", 8},
    {"move.b (a4)+,-(a6)", "1d1c", "A4=3001 A6=4001 m3000=0012", "A4=3002 A6=4000", "", "r1:3001=12 w1:4000=12", 12},
    {"move.b (a7)+,d1", "121f", "A7=8000 D1=ffffffff m8000=ab00", "A7=8002 D1=ffffffab", "N", "r1:8000=ab", 8},
    {"move.l d0,-(a7)", "2f00", "D0=11223344 A7=8000", "A7=7ffc", "", "w2:7ffe=3344 w2:7ffc=1122", 12},
    {"move.l d0,16(a0)", "2140 0010", "D0=11223344 A0=2000", "", "", "w4:2010=11223344", 16},
    {"move.w d0,(a0) odd", "3080", "D0=beef A0=2001", "A0=2001 m2000=beef", "N", "w2:2001=beef", 8},
    {"move.b (a0),d0 bits 24-31", "1010", "A0=01abcdef", "D0=0", "Z", "r1:abcdef=0", 8},
    {"movea.w #$8000,a0", "307c 8000", "", "A0=ffff8000", "", "", 8},
    {"move.l 4(pc),d0", "203a 0004", "m1006=dead m1008=beef", "D0=deadbeef", "N", "r4:1006=deadbeef", 16},
    {"clr.w (a0)", "4250", "A0=2000 m2000=ffff NC", "m2000=0", "Z", "w2:2000=0", 12},
    {"tas (a0) bit 7 set", "4ad0", "A0=2000 m2000=8000", "m2000=8000", "N", "r1:2000=80 w1:2000=80", 14},
    {"tas (a0)", "4ad0", "A0=2000 m2000=0000 VC", "m2000=8000", "Z", "r1:2000=0 w1:2000=80", 14},
    {"pea (a0)", "4850", "A0=12345678 A7=8000", "A7=7ffc", "", "w4:7ffc=12345678", 12},
    {"link a6,#-8", "4e56 fff8", "A6=11112222 A7=8000", "A6=7ffc A7=7ff4", "", "w4:7ffc=11112222", 16},
    {"unlk a6", "4e5e", "A6=7ffc m7ffc=1111 m7ffe=2222", "A6=11112222 A7=8000", "", "r4:7ffc=11112222", 12},
    {"movem.l d6-d7,-(a0)", "48e0 0300", "D6=60616263 D7=70717273 A0=3000", "A0=2ff8", "",
     "w2:2ffe=7273 w2:2ffc=7071 w2:2ffa=6263 w2:2ff8=6061", 24},
    {"movem.l a0/d1,-(a0)", "48e0 4080", "D1=11112222 A0=3000", "A0=2ff8 m2ffc=0 m2ffe=3000", "",
     "w2:2ffe=3000 w2:2ffc=0 w2:2ffa=2222 w2:2ff8=1111", 24},
    {"movem.l (a7)+,d0/a7", "4cdf 8001", "A7=8000 m8000=1111 m8002=2222 m8004=3333 m8006=4444", "D0=11112222 A7=8008",
     "", "r4:8000=11112222 r4:8004=33334444", 28},
    {"movem.w (a0)+,d0/a1", "4c98 0201", "A0=2000 m2000=8001 m2002=7fff", "D0=ffff8001 A1=7fff A0=2004", "",
     "r2:2000=8001 r2:2002=7fff", 20},
    {"movem.l abs.l,d0-d7/a0-a6", "4cf9 7fff 0001 2340", "D0=1", "D0=0 A6=0", "", "*", 140},
    {"movep.l d1,0(a0)", "03c8 0000", "D1=11223344 A0=2000", "", "", "w1:2000=11 w1:2002=22 w1:2004=33 w1:2006=44", 24},
    {"movep.w 2(a0),d1", "0308 0002", "D1=ffffffff A0=2000 m2002=1200 m2004=3400", "D1=ffff1234", "",
     "r1:2002=12 r1:2004=34", 16},
    {"move.w -(a2),-(a6)", "3d22", "A2=3002 A6=4002 m3000=1234", "A2=3000 A6=4000 m4000=1234", "",
     "r2:3000=1234 w2:4000=1234", 14},
    {"clr.l (a0)", "4290", "A0=2000 m2000=ffff m2002=ffff NC", "m2000=0 m2002=0", "Z", "w4:2000=0", 20},
    {"st (a0)", "50d0", "A0=2000 m2000=1234", "m2000=ff34", "", "w1:2000=ff", 12},
    {"ori.l #$55,-(a0)", "00a0 0000 0055", "A0=2004 m2000=1111 m2002=2222", "A0=2000 m2002=2277", "",
     "r4:2000=11112222 w4:2000=11112277", 30},
    {"movem.w d0-d1,-(a0)", "48a0 c000", "D0=1111 D1=2222 A0=3000", "A0=2ffc", "", "w2:2ffe=2222 w2:2ffc=1111",
     16},
    {"movem.l d0-d7,-(a0)", "48e0 ff00", "D0=10203 D7=70717273 A0=3000", "A0=2fe0", "",
     "w2:2ffe=7273 w2:2ffc=7071 w2:2ffa=0 w2:2ff8=0 w2:2ff6=0 w2:2ff4=0 w2:2ff2=0 w2:2ff0=0 w2:2fee=0 w2:2fec=0 "
     "w2:2fea=0 w2:2fe8=0 w2:2fe6=0 w2:2fe4=0 w2:2fe2=203 w2:2fe0=1",
     72},

    // Arithmetic and logic flags.
    {"add.b d1,d0 carry", "d001", "D0=ff D1=1", "D0=0", "XZC", "", 4},
    {"add.b d1,d0 overflow", "d001", "D0=7f D1=1", "D0=80", "NV", "", 4},
    {"add.w d1,d0", "d041", "D0=8000 D1=8000", "D0=0", "XZVC", "", 4},
    {"sub.b d1,d0 borrow", "9001", "D0=0 D1=1", "D0=ff", "XNC", "", 4},
    {"sub.b d1,d0 overflow", "9001", "D0=80 D1=1", "D0=7f", "V", "", 4},
    {"subx.b d1,d0 keeps Z=0", "9101", "D0=1 D1=0 X", "D0=0", "", "", 4},
    {"subx.b d1,d0 keeps Z=1", "9101", "D0=1 D1=0 XZ", "D0=0", "Z", "", 4},
    {"subx.l d1,d0", "9181", "D0=ffffffff D1=ffffffff XZ", "D0=ffffffff", "XNC", "", 8},
    {"addx.b d1,d0", "d101", "D0=0 D1=ff X", "D0=0", "XC", "", 4},
    {"addx.l -(a1),-(a0)", "d189", "A0=3008 A1=2008 m2006=0001 m3006=0002 Z", "A0=3004 A1=2004 m3006=3", "",
     "r4:2004=1 r4:3004=2 w4:3004=3", 30},
    {"negx.l d0 zero", "4080", "D0=0 Z", "D0=0", "Z", "", 6},
    {"negx.l d0 zero, X", "4080", "D0=0 XZ", "D0=ffffffff", "XNC", "", 6},
    {"neg.b d0 $80", "4400", "D0=80", "D0=80", "XNVC", "", 4},
    {"neg.b d0 0", "4400", "D0=0 XC", "D0=0", "Z", "", 4},
    {"cmpa.w #-1,a0", "b0fc ffff", "A0=ffffffff X", "", "XZ", "", 10},
    {"cmpm.b (a0)+,(a0)+", "b108", "A0=2000 m2000=0510", "A0=2002", "", "r1:2000=5 r1:2001=10", 12},
    {"cmpm.w (a1)+,(a0)+", "b149", "A0=3000 A1=2000 m2000=5 m3000=3", "A0=3002 A1=2002", "NC",
     "r2:2000=5 r2:3000=3", 12},
    {"cmp.w #5,d0 keeps X", "b07c 0005", "D0=5 X", "", "XZ", "", 8},
    {"tst.l d0 keeps X", "4a80", "D0=0 XNVC", "", "XZ", "", 4},
    {"negx.b d0 zero, X", "4000", "D0=0 XZ", "D0=ff", "XNC", "", 4},
    {"addq.w #1,a0", "5248", "A0=ffff XNZVC", "A0=10000", "XNZVC", "", 8},
    {"ori.l #$55,(a0)", "0090 0000 0055", "A0=2000 m2000=1111 m2002=2222", "m2002=2277", "",
     "r4:2000=11112222 w4:2000=11112277", 28},
    {"ext.w d0", "4880", "D0=12345680", "D0=1234ff80", "N", "", 4},
    {"ext.l d0", "48c0", "D0=12348000", "D0=ffff8000", "N", "", 4},
    {"swap d0", "4840", "D0=12348000", "D0=80001234", "N", "", 4},

    // Bits, Scc, decimal.
    {"btst #33,d0", "0800 0021", "D0=2 Z", "", "", "", 10},
    {"bset d1,(a0)", "03d0", "D1=9 A0=2000", "m2000=0200", "Z", "r1:2000=0 w1:2000=2", 12},
    {"btst d0,#$88", "013c 0088", "D0=3 Z", "", "", "", 10},
    {"sle d0 true", "5fc0", "D0=0 Z", "D0=ff", "Z", "", 6},
    {"sle d0 false", "5fc0", "D0=ffffffff NV", "D0=ffffff00", "NV", "", 4},
    {"st d0", "50c0", "D0=0", "D0=ff", "", "", 6},
    {"sf d0", "51c0", "D0=ffffffff", "D0=ffffff00", "", "", 4},
    {"sne (a0)", "56d0", "A0=2000", "m2000=ff00", "", "w1:2000=ff", 12},
    {"nbcd d0 of 0", "4800", "D0=12345600 Z", "D0=12345600", "NZ", "", 6},
    {"nbcd (a0) of $ff, X", "4810", "A0=2000 m2000=ff00 X", "m2000=ff00", "N", "r1:2000=ff", 12},
    {"nbcd d0 of 1", "4800", "D0=1 Z", "D0=99", "XNC", "", 6},
    {"nbcd d0 of $20", "4800", "D0=20", "D0=80", "XNVC", "", 6},
    {"abcd d1,d0 $99+1", "c101", "D0=99 D1=1 Z", "D0=0", "XZC", "", 6},
    {"abcd d1,d0 $45+$45", "c101", "D0=45 D1=45", "D0=90", "NV", "", 6},
    {"abcd d1,d0 $80+0", "c101", "D0=80 D1=0", "D0=80", "NV", "", 6},
    {"abcd d1,d0 $0f+0", "c101", "D0=0 D1=f", "D0=15", "", "", 6},
    {"sbcd d1,d0 0-1", "8101", "D0=0 D1=1", "D0=99", "XNC", "", 6},
    {"sbcd d1,d0 $10-$20", "8101", "D0=10 D1=20", "D0=90", "XNVC", "", 6},
    {"sbcd d1,d0 non-decimal $0f", "8101", "D0=0 D1=f Z", "D0=8b", "XNC", "", 6},
    {"nbcd d0 non-decimal $0f", "4800", "D0=f Z", "D0=8b", "XNC", "", 6},
    {"nbcd d0 of $10", "4800", "D0=10", "D0=90", "XNC", "", 6},
    {"nbcd (a0) of 1", "4810", "A0=2000 m2000=0100", "m2000=9900", "XNC", "r1:2000=1 w1:2000=99", 12},
    {"abcd -(a1),-(a0)", "c109", "A0=3001 A1=2001 m2000=1500 m3000=2700", "A0=3000 A1=2000 m3000=4200", "",
     "r1:2000=15 r1:3000=27 w1:3000=42", 18},

    // Multiply and divide.
    {"mulu.w d1,d0", "c0c1", "D0=ffff D1=ffff", "D0=fffe0001", "N", "", 38},
    {"divu.w #1,d0 overflow", "80fc 0001", "D0=10000 ZC", "D0=10000", "ZVC", "", 144},
    {"divu.w #0,d0", "80fc 0000", "D0=1234 NZ A7=8000", "D0=1234 A7=7ffa PC=100050", "NZ",
     "w2:7ffc=0 w2:7ffe=1004 w2:7ffa=270c r2:14=10 r2:16=50", 182},
    {"divs.w d1,d0 $80000000/-1", "81c1", "D0=80000000 D1=ffff NVC", "D0=0", "Z", "", 158},
    {"divs.w d1,d0 overflow", "81c1", "D0=186a0 D1=2 C", "D0=186a0", "VC", "", 158},
    {"divs.w d1,d0 -7/2", "81c1", "D0=fffffff9 D1=2", "D0=fffffffd", "N", "", 158},
    {"divs.w d1,d0 -65536/2", "81c1", "D0=ffff0000 D1=2", "D0=8000", "N", "", 158},
    {"divs.w d1,d0 65536/2 overflow", "81c1", "D0=10000 D1=2 NZ", "D0=10000", "NZV", "", 158},
    {"divs.w #0,d0", "81fc 0000", "D0=1234 NZ A7=8000", "D0=1234 A7=7ffa PC=100050", "NZ",
     "w2:7ffc=0 w2:7ffe=1004 w2:7ffa=270c r2:14=10 r2:16=50", 200},
    {"divu.w d1,d0", "80c1", "D0=10001 D1=2 VC", "D0=18000", "N", "", 140},
    {"muls.w d1,d0", "c1c1", "D0=ffff D1=2", "D0=fffffffe", "N", "", 38},

    // Shifts and rotates with a register count.
    {"lsl.w d1,d0 count 64", "e368", "D0=8000 D1=40 XC", "D0=8000", "XN", "", 6},
    {"lsl.w d1,d0 count 63", "e368", "D0=ffff D1=3f X", "D0=0", "Z", "", 132},
    {"lsl.l d1,d0 count 33", "e3a8", "D0=ffffffff D1=21", "D0=0", "Z", "", 74},
    {"lsr.w #8,d1", "e049", "D1=8100", "D1=81", "", "", 22},
    {"asr.w d0,d0", "e060", "D0=43", "D0=8", "", "", 12},
    {"lsr.b d1,d0 count 8", "e228", "D0=81 D1=8", "D0=0", "XZC", "", 22},
    {"lsr.b d1,d0 count 9", "e228", "D0=81 D1=9 X", "D0=0", "Z", "", 24},
    {"asr.b d1,d0 count 8", "e220", "D0=80 D1=8", "D0=ff", "XNC", "", 22},
    {"asr.b d1,d0 count 40", "e220", "D0=80 D1=28", "D0=ff", "XNC", "", 86},
    {"asl.b d1,d0 $40", "e320", "D0=40 D1=1", "D0=80", "NV", "", 8},
    {"asl.b d1,d0 $c0", "e320", "D0=c0 D1=1", "D0=80", "XNC", "", 8},
    {"asl.w d1,d0 count 16", "e360", "D0=1 D1=10", "D0=0", "XZVC", "", 38},
    {"asl.w d1,d0 0 by 20", "e360", "D0=0 D1=14 X", "D0=0", "Z", "", 46},
    {"rol.b d1,d0 count 8", "e338", "D0=81 D1=8", "D0=81", "NC", "", 22},
    {"ror.w d1,d0", "e278", "D0=1 D1=1", "D0=8000", "NC", "", 8},
    {"roxr.b d1,d0 count 9", "e230", "D0=5a D1=9 X", "D0=5a", "XC", "", 24},
    {"roxl.w d1,d0", "e370", "D0=8000 D1=1", "D0=0", "XZC", "", 8},
    {"roxl.l d1,d0 count 33", "e3b0", "D0=12345678 D1=21", "D0=12345678", "", "", 74},
    {"roxl.w d1,d0 count 0", "e370", "D0=1 D1=0 X", "D0=1", "XC", "", 6},
    {"ror.l #1,d0", "e298", "D0=1", "D0=80000000", "NC", "", 10},
    {"asr.w d1,d0 $4000 by 16", "e260", "D0=4000 D1=10 XC", "D0=0", "Z", "", 38},
    {"lsl.w d1,d0 $8001 by 16", "e368", "D0=8001 D1=10", "D0=0", "XZC", "", 38},
    {"roxl.w d1,d0 count 17", "e370", "D0=1234 D1=11 X", "D0=1234", "XC", "", 40},
    {"asr.w d1,d0 count 64", "e260", "D0=8000 D1=40 XC", "D0=8000", "XN", "", 6},
    {"rol.w d1,d0 count 64", "e378", "D0=8001 D1=40 XC", "D0=8001", "XN", "", 6},
    {"roxr.w d1,d0 count 64", "e270", "D0=0 D1=40 X", "D0=0", "XZC", "", 6},
    {"asl.b #2,d0 sign changes", "e500", "D0=20", "D0=80", "NV", "", 10},
    {"asl.l d1,d0 count 32", "e3a0", "D0=1 D1=20", "D0=0", "XZVC", "", 72},
    {"lsr.l d1,d0 count 32", "e2a8", "D0=80000001 D1=20", "D0=0", "XZC", "", 72},
    {"asr.l d1,d0 count 32", "e2a0", "D0=80000000 D1=20", "D0=ffffffff", "XNC", "", 72},
    {"roxr.l d1,d0 count 33", "e2b0", "D0=12345678 D1=21", "D0=12345678", "", "", 74},
    {"ror.l d1,d0 count 32", "e2b8", "D0=80000001 D1=20 X", "D0=80000001", "XNC", "", 72},
    {"lsl.b d1,d0 count 8", "e328", "D0=ff01 D1=8", "D0=ff00", "XZC", "", 22},
    {"asl.w (a0)", "e1d0", "A0=2000 m2000=c000", "m2000=8000", "XNC", "r2:2000=c000 w2:2000=8000", 12},

    // Branches, calls, returns.
    {"beq.s not taken", "6702", "", "PC=1002", "", "", 8},
    {"beq.s taken", "6702", "Z", "PC=1004", "Z", "", 10},
    {"beq.w not taken", "6700 0004", "", "PC=1004", "", "", 12},
    {"beq.w taken", "6700 0004", "Z", "PC=1006", "Z", "", 10},
    {"dbf d2 expires", "51ca fffc", "D2=10000", "D2=1ffff PC=1004", "", "", 14},
    {"dbf d2 loops", "51ca fffc", "D2=3", "D2=2 PC=ffe", "", "", 10},
    {"dbgt d2 true", "5eca fffc", "D2=5", "D2=5 PC=1004", "", "", 12},
    {"bsr.w", "6100 00fe", "A7=8000", "A7=7ffc PC=1100", "", "w4:7ffc=1004", 18},
    {"jsr 8(a0)", "4ea8 0008", "A0=2000 A7=8000", "A7=7ffc PC=2008", "", "w4:7ffc=1004", 18},
    {"jmp (a0)", "4ed0", "A0=1c155f0", "PC=1c155f0", "", "", 8},
    {"rts", "4e75", "A7=8000 m8000=0001 m8002=2346", "A7=8004 PC=12346", "", "r4:8000=12346", 16},
    {"rtr", "4e77", "A7=8000 m8000=ff1f m8002=0 m8004=3000", "A7=8006 PC=3000 SR=271f", "XNZVC",
     "r2:8000=ff1f r4:8002=3000", 20},
    {"rte to user state", "4e73", "A7=8000 USP=7000 m8000=0015 m8002=0 m8004=2000",
     "A7=7000 ISP=8006 PC=2000 SR=15", "XZC", "r2:8000=15 r4:8002=2000", 20},
    {"move.w #$2700,sr", "46fc 2700", "SR=2000", "SR=2700", "", "", 16},
    {"move.w #$0000,sr to user", "46fc 0000", "A7=8000 USP=7000", "A7=7000 ISP=8000 SR=0", "", "", 16},
    {"move #4,ccr", "44fc 0004", "XNVC", "SR=2704", "Z", "", 16},
    {"move usp,a0", "4e68", "USP=1234", "A0=1234", "", "", 4},

    // Exceptions: the frame is the return PC (high word, then low word), then the status word.
    {"chk.w #100,d0 negative", "41bc 0064", "D0=ffff A7=8000 ZVC", "A7=7ffa PC=100060", "N",
     "w2:7ffc=0 w2:7ffe=1004 w2:7ffa=2708 r2:18=10 r2:1a=60", 54},
    {"chk.w #100,d0 above", "41bc 0064", "D0=65 N", "PC=100060", "", "*", 54},
    {"chk.w #100,d0 in range", "41bc 0064", "D0=0 NVC", "PC=1004", "NZ", "", 14},
    {"trap #9", "4e49", "A7=8000", "A7=7ffa PC=100290", "", "w2:7ffc=0 w2:7ffe=1002 w2:7ffa=2700 r2:a4=10 r2:a6=290", 38},
    {"trapv taken", "4e76", "V", "PC=100070", "V", "*", 38},
    {"trapv not taken", "4e76", "", "PC=1002", "", "", 4},
    {"line 1010", "a123", "A7=8000", "PC=1000a0 m7ffe=1000", "", "*", 38},
    {"line 1111 coprocessor pattern", "f200", "", "PC=1000b0 m7ffe=1000", "", "*", 34},
    {"line 1111 other", "f1c0", "", "PC=1000b0 m7ffe=1000", "", "*", 38},
    {"illegal", "4afc", "", "PC=100040 m7ffe=1000", "", "*", 34},
    {"undecodable word (movec)", "4e7a", "", "PC=100040 m7ffe=1000", "", "*", 34},
    {"exception from user state", "4e49", "SR=0 A7=7000 ISP=8000", "A7=7ffa USP=7000 PC=100290 SR=2000 m7ffa=0000", "",
     "*", 38},
    {"exception with T set", "4e49", "SR=a700 A7=8000", "PC=100290 SR=2700 m7ffa=a700", "", "*", 38},
    {"exception with an odd stack pointer", "4e49", "A7=8001", "A7=7ffb PC=100290", "",
     "w2:7ffd=0 w2:7fff=1002 w2:7ffb=2700 r2:a4=10 r2:a6=290", 38},
    {"privilege: move to sr in user state", "46fc 2700", "SR=0 A7=7000 ISP=8000", "A7=7ffa USP=7000 PC=100080 m7ffe=1000", "",
     "w2:7ffc=0 w2:7ffe=1000 w2:7ffa=0 r2:20=10 r2:22=80", 34},
    {"privilege: rte in user state", "4e73", "SR=0 A7=7000 ISP=8000", "PC=100080", "", "*", 34},
    {"stop in user state", "4e72 2000", "SR=0 A7=7000 ISP=8000", "PC=100080", "", "*", 34},
    {"reset", "4e70", "", "PC=1002", "", "", 132},
    {"nop", "4e71", "", "PC=1002", "", "", 4},
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in edge_row's namespace.
// Failures then show the instruction text in place of the struct's raw bytes.
void PrintTo(const edge_row &row, std::ostream *os)
{
    *os << row.text;
}

// One side of a row, input or expected. SR is kept apart from regs because set_up_machine must
// write it before the stack pointers and the test compares it separately.
struct parsed {
    std::vector<std::pair<std::string, uint32_t>> regs;  // name -> value
    std::vector<std::pair<uint32_t, uint32_t>> words;    // address -> word
    uint32_t flags = 0;
    // Tells SR=0, which is user state, from no SR at all, which means 0x2700 on input and no
    // whole-register check on output.
    bool has_sr = false;
    uint32_t sr = 0;
};

// A letter's position in CVZNX is its bit number in the status register, from C at bit 0 to X at
// bit 4: XNC gives 0x10 + 0x08 + 0x01 = 0x19. Other characters add nothing.
uint32_t flag_bits(const std::string &letters)
{
    uint32_t f = 0;
    for (char ch : letters) {
        const char *p = std::strchr("CVZNX", ch);
        // strchr also matches the terminating null, at position 5, so ch is tested too; a null
        // character would otherwise set bit 5.
        if (p && ch)
            f |= 1u << (p - "CVZNX");
    }
    return f;
}

// Splits at white space; a token without an equals sign is a group of flag letters. "A0=2000
// m2000=ffff NC" yields register A0 = 0x2000, the word 0xffff at 0x2000 and flags 0x09. Register
// names are checked later, by reg_of.
parsed parse(const char *text)
{
    parsed p;
    std::istringstream in(text);
    std::string tok;
    while (in >> tok) {
        size_t eq = tok.find('=');
        if (eq == std::string::npos) {
            p.flags |= flag_bits(tok);
            continue;
        }
        std::string name = tok.substr(0, eq);
        uint32_t value = (uint32_t)std::stoul(tok.substr(eq + 1), nullptr, 16);
        if (name[0] == 'm')
            p.words.push_back({(uint32_t)std::stoul(name.substr(1), nullptr, 16), value});
        else if (name == "SR") {
            p.has_sr = true;
            p.sr = value;
        } else
            p.regs.push_back({name, value});
    }
    return p;
}

// Returns false and leaves *reg untouched for a name it does not know; SR is one of these, since
// parse takes it out beforehand. Adding the digit relies on consecutive register numbers: A6 is
// M68K_REG_A0 + 6.
bool reg_of(const std::string &name, m68k_register_t *reg)
{
    if (name.size() == 2 && (name[0] == 'D' || name[0] == 'A') && name[1] >= '0' && name[1] <= '7') {
        *reg = (m68k_register_t)((name[0] == 'D' ? M68K_REG_D0 : M68K_REG_A0) + (name[1] - '0'));
        return true;
    }
    if (name == "USP") {
        *reg = M68K_REG_USP;
        return true;
    }
    if (name == "ISP") {
        *reg = M68K_REG_ISP;
        return true;
    }
    if (name == "PC") {
        *reg = M68K_REG_PC;
        return true;
    }
    return false;
}

// Turns "w2:7ffe=3344" into kind w, size 2, address 0x7ffe and value 0x3344. The order of the text
// is kept, because the log is compared entry by entry. A lone * has none of these parts, so the
// test must catch it before calling this.
std::vector<test_access> parse_accesses(const char *text)
{
    std::vector<test_access> v;
    std::istringstream in(text);
    std::string tok;
    while (in >> tok) {
        test_access a;
        a.kind = tok[0];
        a.size = tok[1] - '0';
        size_t colon = tok.find(':'), eq = tok.find('=');
        a.address = (uint32_t)std::stoul(tok.substr(colon + 1, eq - colon - 1), nullptr, 16);
        a.value = (uint32_t)std::stoul(tok.substr(eq + 1), nullptr, 16);
        v.push_back(a);
    }
    return v;
}

class M68kEdges : public ::testing::TestWithParam<edge_row> {
protected:
    // Runs once for the suite, not before each row, so interpreter state carries over between rows
    // and set_up_machine has to reset what a row depends on.
    static void SetUpTestSuite()
    {
        m68k_init();
        m68k_set_cpu_type(M68K_CPU_TYPE_68000);
    }
};

// Order counts here: memory defaults before the row's words, SR before the stack pointers,
// register defaults before the row's registers. ASSERT_TRUE returns without a value, so the
// function must stay void.
void set_up_machine(const edge_row &row, const parsed &in)
{
    // Earlier rows leave data behind, and some rows expect zeros: the move.b from 01abcdef must
    // read 0 at abcdef.
    std::memset(test_mem, 0, sizeof test_mem);
    // Fills 0x000 to 0x0FF. Trap #9 fetches its handler from 4 * 41 = 0xa4, seen in its row as
    // r2:a4=10 r2:a6=290.
    for (uint32_t v = 0; v < 64; v++)
        test_bus_write32(4 * v, handler_of(v));
    std::istringstream code(row.code);
    std::string w;
    uint32_t a = code_base;
    while (code >> w) {
        test_bus_write16(a, (uint32_t)std::stoul(w, nullptr, 16));
        a += 2;
    }
    for (auto &m : in.words)
        test_bus_write16(m.first, m.second);
    // Must precede the stack pointers: the S bit (0x2000) decides which of them A7 stands for, and
    // changing it later would leave the value in A7 but make it the other pointer. The default
    // 0x2700 is supervisor state with interrupt mask 7.
    m68k_set_reg(M68K_REG_SR, (in.has_sr ? in.sr : 0x2700) | in.flags);
    // Relies on numbers 0 to 15 being D0 to D7 and A0 to A7. A7 is zeroed too, so its default has
    // to follow.
    for (int i = 0; i < 16; i++)
        m68k_set_reg((m68k_register_t)i, 0);
    m68k_set_reg(M68K_REG_A7, 0x8000);
    // Sets the stack pointer not in use: ISP when the row starts in user state, otherwise USP.
    // Naming the active one would overwrite the 0x8000 just put in A7.
    m68k_set_reg((in.has_sr && !(in.sr & 0x2000)) ? M68K_REG_ISP : M68K_REG_USP, 0x7000);
    for (auto &r : in.regs) {
        m68k_register_t reg;
        ASSERT_TRUE(reg_of(r.first, &reg)) << r.first;
        m68k_set_reg(reg, r.second);
    }
    // Comes after the row's registers, so a PC= in the input has no effect.
    m68k_set_reg(M68K_REG_PC, code_base);
    // Stop state and pending interrupt level outlast a row as well. A stopped core would not run
    // the instruction, and a pending level could be taken when a row lowers the mask, as move.w
    // #$0000,sr does.
    interp_clear_stopped();
    m68k_set_irq(0);
}

// Expected PC of a row that names none. n words of four digits with n - 1 spaces make 5n - 1
// characters, so adding 1 and dividing by 5 gives n: "4cf9 7fff 0001 2340" has 19 characters,
// hence 4 words and 0x1008.
uint32_t code_end(const edge_row &row)
{
    return code_base + 2 * (uint32_t)((std::strlen(row.code) + 1) / 5);
}

// Value comparisons use EXPECT, so one run reports each mismatch of a row; an unknown register
// name in the expected side ends the test at once.
TEST_P(M68kEdges, GivesResultFlagsAccessesAndCycles)
{
    const edge_row &row = GetParam();
    parsed in = parse(row.in), out = parse(row.out);
    set_up_machine(row, in);
    test_log.clear();
    test_log_on = true;
    // The interpreter runs whole instructions until the count is reached, so a count of 1 runs
    // just one. After a trap, PC is at the handler's first address and the handler has not run;
    // the cycles include the exception entry.
    int cycles = m68k_execute(1);
    test_log_on = false;

    bool pc_given = false;
    for (auto &r : out.regs) {
        m68k_register_t reg;
        ASSERT_TRUE(reg_of(r.first, &reg)) << r.first;
        pc_given |= reg == M68K_REG_PC;
        // A7 is read in the state the instruction leaves: after rte to user state it is the user
        // pointer, 7000, and the supervisor pointer, 8000 plus 6 bytes popped, is checked as
        // ISP=8006.
        EXPECT_EQ(m68k_get_reg(nullptr, reg), r.second) << row.text << ": " << r.first;
    }
    if (!pc_given) {
        EXPECT_EQ(m68k_get_reg(nullptr, M68K_REG_PC), code_end(row)) << row.text << ": PC";
    }
    for (auto &m : out.words)
        EXPECT_EQ(test_bus_read16(m.first), m.second) << row.text << std::hex << ": word at " << m.first;
    uint32_t sr = m68k_get_reg(nullptr, M68K_REG_SR);
    // Checks the five flags in every row. The interrupt mask and the S and T bits count only where
    // the row gives SR=, as when an exception from user state must end with 2000.
    EXPECT_EQ(sr & 0x1F, flag_bits(row.ccr)) << row.text << ": flags, SR " << std::hex << sr;
    if (out.has_sr) {
        EXPECT_EQ(sr, out.sr) << row.text << ": SR";
    }
    // Kind, size, address, value and order must all match. Rows with a star rely on PC, registers
    // and memory words instead, such as m7ffe=1000 for the pushed PC.
    if (std::strcmp(row.accesses, "*") != 0) {
        std::vector<test_access> want = parse_accesses(row.accesses);
        EXPECT_TRUE(test_log == want) << row.text << ": accesses " << test_access_text(test_log) << " want "
                                      << test_access_text(want);
    }
    EXPECT_EQ(cycles, row.cycles) << row.text << ": cycles";
}

INSTANTIATE_TEST_SUITE_P(m68k_edges, M68kEdges, ::testing::ValuesIn(rows),
                         [](const ::testing::TestParamInfo<edge_row> &info) {
                             // Test names must be unique and hold only letters, digits and
                             // underscores, which rules out the instruction texts. Inserting a row
                             // renumbers the tests after it; row.text in the messages still
                             // identifies the case.
                             return "row" + std::to_string(info.index);
                         });

}  // namespace
