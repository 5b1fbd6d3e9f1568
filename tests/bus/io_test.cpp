// The input/output ports: every port with its active-low bits, the watchdog-kick decode, the
// sound latches, the clock pins and the system latches with their address decoding.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "bus/bus.h"
#include "bus/bus_internal.h"
#include "bus/io.h"
#include "bus/rtc.h"
#include "tests/bus/fakes.h"
#include "tests/bus/machine.h"

namespace {

// Drives the port code with a latched input state or a single write, then checks the byte read,
// the device calls recorded, or the bus and clock state left behind. Set-up maps a 0x300000-byte
// program image, selects cabinet mode 1 and only then empties the call list, so a test sees just
// its own calls. Some accesses call io_read8 and io_write8 directly, others go through the test_
// accessors to cover the bus's routing as well.
class BusIo : public bus_machine {
protected:
    void SetUp() override
    {
        bus_machine::SetUp();
        start(0x300000);
        io_init(1);
        fake_calls.clear();
    }
};

// Builds an input state with everything released except what the callback sets. The lambdas passed
// in must capture nothing, since they convert to a plain function pointer.
input_state pressed(void (*set)(input_state*))
{
    input_state in;
    memset(&in, 0, sizeof in);
    set(&in);
    return in;
}

struct read_case {
    const char* what;
    input_state in;
    int cabinet;
    uint32_t address;
    uint8_t value;
};

TEST_F(BusIo, PortsReadActiveLow)
{
    const input_state none = pressed([](input_state*) {});
    // Pressed controls read as 0: right is 0x08 and A is 0x10, so together they turn 0xFF into
    // 0xE7. Mirror rows repeat a port at the far end of its block, and odd rows show which byte
    // lane answers.
    const read_case cases[] = {
        {"p1 right+A", pressed([](input_state* s) { s->p1 = INPUT_RIGHT | INPUT_A; }), 1, 0x300000, 0xE7},
        {"p1 mirror", pressed([](input_state* s) { s->p1 = INPUT_UP; }), 1, 0x31FFFE, 0xFE},
        {"p1 odd, bit 7 clear", none, 1, 0x300001, 0xFF},
        {"test released", none, 1, 0x300081, 0xBF},
        {"test held", pressed([](input_state* s) { s->test = 1; }), 1, 0x300081, 0x3F},
        {"test held, bit 7 clear", pressed([](input_state* s) { s->test = 1; }), 1, 0x300001, 0xFF},
        {"test held, mirror", pressed([](input_state* s) { s->test = 1; }), 1, 0x31FF83, 0x3F},
        {"coins released", none, 1, 0x320001, 0x3F},
        {"coin1+service", pressed([](input_state* s) { s->coin1 = s->service = 1; }), 1, 0x320001, 0x3A},
        {"coin2", pressed([](input_state* s) { s->coin2 = 1; }), 1, 0x33FFFF, 0x3D},
        {"p2 all", pressed([](input_state* s) { s->p2 = 0xFF; }), 1, 0x340000, 0x00},
        {"p2 down+C", pressed([](input_state* s) { s->p2 = INPUT_DOWN | INPUT_C; }), 1, 0x35FFFE, 0xBD},
        {"p2 odd", pressed([](input_state* s) { s->p2 = 0xFF; }), 1, 0x340001, 0xFF},
        {"start2, cabinet", pressed([](input_state* s) { s->start2 = 1; }), 1, 0x380000, 0xFB},
        {"start2, odd", pressed([](input_state* s) { s->start2 = 1; }), 1, 0x380001, 0xFF},
        {"start1+select1+select2", pressed([](input_state* s) { s->start1 = s->select1 = s->select2 = 1; }), 1,
         0x39FFFE, 0xF4},
        {"nothing, no cabinet", none, 0, 0x380000, 0x7F},
        {"nothing, cabinet", none, 1, 0x380000, 0xFF},
        {"0x360000", pressed([](input_state* s) { s->p1 = s->p2 = 0xFF; }), 1, 0x360000, 0xFF},
        {"0x3A0001", none, 1, 0x3A0001, 0xFF},
        {"0x3FFFFF", none, 1, 0x3FFFFF, 0xFF},
        {"0x3E0000", none, 1, 0x3E0000, 0xFF},
    };
    for (const read_case& c : cases) {
        // io_init clears the latched inputs, so it must come before io_set_inputs; the other way
        // round every case would read as nothing pressed.
        io_init(c.cabinet);
        io_set_inputs(&c.in);
        EXPECT_EQ(io_read8(c.address), c.value) << c.what;
        EXPECT_EQ(test_read8(c.address), c.value) << c.what << " through the bus";
    }
    // No row reads an even address in the 0x320000 block, the one that would fetch a sound reply,
    // so the list must still be empty.
    EXPECT_TRUE(fake_calls.empty());
}

// Each control alone, read on every port: it clears its own bit and no other.
TEST_F(BusIo, EachControlHasItsOwnBit)
{
    struct control_case {
        const char* what;
        // A pointer to member lets each row name the one field it sets.
        uint8_t input_state::*field;
        uint8_t value;
        uint8_t ports[5];  // 0x300000, 0x300081, 0x320001, 0x340000, 0x380000
    };
    // The order here must match the columns of control_case::ports.
    const uint32_t ports[5] = {0x300000, 0x300081, 0x320001, 0x340000, 0x380000};
    // The first row gives the idle bytes, and later rows differ from it in one bit of one column.
    // The last row stores 0x80 in start1 and still expects only bit 0 to clear, so flags count as
    // pressed for nonzero values, not just 1.
    const control_case cases[] = {
        {"nothing", &input_state::test, 0, {0xFF, 0xBF, 0x3F, 0xFF, 0xFF}},
        {"p1 up", &input_state::p1, INPUT_UP, {0xFE, 0xBF, 0x3F, 0xFF, 0xFF}},
        {"p1 down", &input_state::p1, INPUT_DOWN, {0xFD, 0xBF, 0x3F, 0xFF, 0xFF}},
        {"p1 left", &input_state::p1, INPUT_LEFT, {0xFB, 0xBF, 0x3F, 0xFF, 0xFF}},
        {"p1 right", &input_state::p1, INPUT_RIGHT, {0xF7, 0xBF, 0x3F, 0xFF, 0xFF}},
        {"p1 A", &input_state::p1, INPUT_A, {0xEF, 0xBF, 0x3F, 0xFF, 0xFF}},
        {"p1 B", &input_state::p1, INPUT_B, {0xDF, 0xBF, 0x3F, 0xFF, 0xFF}},
        {"p1 C", &input_state::p1, INPUT_C, {0xBF, 0xBF, 0x3F, 0xFF, 0xFF}},
        {"p1 D", &input_state::p1, INPUT_D, {0x7F, 0xBF, 0x3F, 0xFF, 0xFF}},
        {"p2 up", &input_state::p2, INPUT_UP, {0xFF, 0xBF, 0x3F, 0xFE, 0xFF}},
        {"p2 right", &input_state::p2, INPUT_RIGHT, {0xFF, 0xBF, 0x3F, 0xF7, 0xFF}},
        {"p2 D", &input_state::p2, INPUT_D, {0xFF, 0xBF, 0x3F, 0x7F, 0xFF}},
        {"start1", &input_state::start1, 1, {0xFF, 0xBF, 0x3F, 0xFF, 0xFE}},
        {"select1", &input_state::select1, 1, {0xFF, 0xBF, 0x3F, 0xFF, 0xFD}},
        {"start2", &input_state::start2, 1, {0xFF, 0xBF, 0x3F, 0xFF, 0xFB}},
        {"select2", &input_state::select2, 1, {0xFF, 0xBF, 0x3F, 0xFF, 0xF7}},
        {"coin1", &input_state::coin1, 1, {0xFF, 0xBF, 0x3E, 0xFF, 0xFF}},
        {"coin2", &input_state::coin2, 1, {0xFF, 0xBF, 0x3D, 0xFF, 0xFF}},
        {"service", &input_state::service, 1, {0xFF, 0xBF, 0x3B, 0xFF, 0xFF}},
        {"test", &input_state::test, 1, {0xFF, 0x3F, 0x3F, 0xFF, 0xFF}},
        {"start1 as any nonzero byte", &input_state::start1, 0x80, {0xFF, 0xBF, 0x3F, 0xFF, 0xFE}},
    };
    for (const control_case& c : cases) {
        input_state in;
        // Starting from zero for each row keeps the previous row's control from showing up in this
        // one.
        memset(&in, 0, sizeof in);
        in.*c.field = c.value;
        io_set_inputs(&in);
        for (int i = 0; i < 5; i++)
            EXPECT_EQ(io_read8(ports[i]), c.ports[i]) << c.what << std::hex << ", port 0x" << ports[i];
    }
}

TEST_F(BusIo, SoundReplyIsTheEvenByteOfItsBlock)
{
    fake_audio_reply = 0x5A;
    EXPECT_EQ(io_read8(0x320000), 0x5A);
    EXPECT_EQ(io_read8(0x33FFFE), 0x5A);
    // Two reads, two calls: the reply is fetched from the audio side each time, not kept by the
    // port.
    EXPECT_EQ(fake_calls.size(), 2u);
}

struct write_case {
    uint32_t address;
    uint8_t value;
    // The complete list expected, in order; empty means the write reaches no recorded device.
    std::vector<fake_call> calls;
};

TEST_F(BusIo, WritesReachTheirDevices)
{
    // For the system latches the address carries the setting: the low four bits choose the latch
    // and bit 4 its state. 0x3BFFEF ends in F with bit 4 clear, so it selects palette bank 1 just
    // as 0x3A000F does, while 0x3A001F selects bank 0.
    const write_case cases[] = {
        {0x300000, 0x00, {}},
        {0x300001, 0x00, {{"watchdog_kick", 0, 0}}},
        {0x31FFFF, 0xA5, {{"watchdog_kick", 0, 0}}},
        {0x300081, 0xFF, {{"watchdog_kick", 0, 0}}},
        {0x320000, 0x42, {{"audio_write_command", 0, 0x42}}},
        {0x33FFFE, 0x43, {{"audio_write_command", 0, 0x43}}},
        {0x320001, 0x44, {}},
        {0x340000, 0x01, {}},
        {0x340001, 0x01, {}},
        {0x380000, 0x02, {}},
        {0x3A0000, 0x00, {}},
        {0x3A000A, 0x00, {}},
        {0x3A000B, 0x00, {{"video_set_fix_source", 0, 1}, {"audio_select_rom", 0, 1}}},
        {0x3A001B, 0xFF, {{"video_set_fix_source", 0, 0}, {"audio_select_rom", 0, 0}}},
        {0x3A000F, 0x00, {{"video_set_palette_bank", 0, 1}}},
        {0x3A001F, 0x00, {{"video_set_palette_bank", 0, 0}}},
        {0x3BFFEF, 0x00, {{"video_set_palette_bank", 0, 1}}},
        {0x3A0001, 0x00, {}},
        {0x3A0015, 0x00, {}},
        {0x3A0017, 0x00, {}},
        {0x3A0009, 0x00, {}},
        {0x360001, 0x00, {}},
        {0x3E0001, 0x00, {}},
    };
    for (const write_case& c : cases) {
        fake_calls.clear();
        io_write8(c.address, c.value);
        EXPECT_EQ(fake_calls, c.calls) << std::hex << c.address;
    }
}

TEST_F(BusIo, VectorAndBackupLatches)
{
    struct latch_case {
        uint32_t address;
        int size;
        bool system_vectors;
        bool backup_writable;
    };
    // The latches keep their state from row to row, so each row lists both after its write and the
    // order matters. Bit 4 clear selects the system vectors but locks the backup RAM. The word at
    // 0x3AFFEC puts its low byte on 0x3AFFED, which ends in D with bit 4 clear, so it locks.
    const latch_case sequence[] = {
        {0x3A0003, 1, true, false},
        {0x3A0013, 1, false, false},
        {0x3A0023, 1, true, false},
        {0x3B0013, 1, false, false},
        {0x3A0002, 1, false, false},  // even: nothing
        {0x3A0002, 2, true, false},   // word: the low byte reaches 0x3A0003
        {0x3A001D, 1, true, true},
        {0x3A000D, 1, true, false},
        {0x3A003D, 1, true, true},
        {0x3AFFEC, 2, true, false},
    };
    for (const latch_case& c : sequence) {
        if (c.size == 1)
            test_write8(c.address, 0x00);
        else
            test_write16(c.address, 0x0000);
        // Compares page pointers, not contents: switching vectors swaps the whole first page
        // between bus_vector_page and the program image.
        EXPECT_EQ(bus_read_pages[0], c.system_vectors ? bus_vector_page : prom.data()) << std::hex << c.address;
        // Locked backup RAM shows up as a null write page, which sends writes to the slow path.
        EXPECT_EQ(bus_write_pages[0xD3], c.backup_writable ? bus_backup_ram : nullptr) << std::hex << c.address;
    }
    EXPECT_TRUE(fake_calls.empty());
}

TEST_F(BusIo, ClockPinsAreEveryOddAddressWithLowBits0x51)
{
    struct pin_case {
        uint32_t address;
        int size;
        uint16_t value;
        uint32_t prev_clock;
    };
    // Bit 1 of the byte that lands on the odd address becomes prev_clock. Word 0x0002 at 0x380050
    // puts 0x02 on 0x380051 and gives 1; word 0x0200 puts 0x00 there and gives 0.
    const pin_case cases[] = {
        {0x380051, 1, 0x02, 1},
        {0x380053, 1, 0x02, 0},
        {0x3800D1, 1, 0x02, 1},
        {0x39FFD1, 1, 0x02, 1},
        {0x380050, 1, 0x02, 0},
        {0x380050, 2, 0x0002, 1},  // the word's low byte
        {0x380050, 2, 0x0200, 0},
    };
    for (const pin_case& c : cases) {
        // Set low before each row, so a 1 can only come from this row's write.
        rtc_state.prev_clock = 0;
        if (c.size == 1)
            test_write8(c.address, (uint8_t)c.value);
        else
            test_write16(c.address, c.value);
        EXPECT_EQ(rtc_state.prev_clock, c.prev_clock) << std::hex << c.address;
    }
}

TEST_F(BusIo, InputsAreLatchedWholeAndClearedByInit)
{
    input_state in;
    memset(&in, 1, sizeof in);
    // Different values for the two players make a swap visible in the comparison below.
    in.p1 = 0x81;
    in.p2 = 0x42;
    io_set_inputs(&in);
    EXPECT_EQ(memcmp(&io_inputs, &in, sizeof in), 0);
    // Both start and both select flags are set, which clears the low four bits.
    EXPECT_EQ(io_read8(0x380000), 0xF0);
    // Both coins and service clear bits 0 to 2, so 0x3F becomes 0x38.
    EXPECT_EQ(io_read8(0x320001) & 0x3F, 0x38);

    // Runs while inputs and cabinet mode are still nonzero, so the zeros checked below must come
    // from io_init itself.
    io_init(0);
    input_state zero;
    memset(&zero, 0, sizeof zero);
    EXPECT_EQ(memcmp(&io_inputs, &zero, sizeof zero), 0);
    EXPECT_EQ(io_cabinet_mode, 0);
}

} // namespace
