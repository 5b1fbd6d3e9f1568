// The sound side under test: ROM images holding the mailbox program, and helpers that run the
// Z80 through the real catch-up and hand it requests through its RAM.
#ifndef QUILLON_TESTS_AUDIO_HARNESS_H
#define QUILLON_TESTS_AUDIO_HARNESS_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/audio_internal.h"
#include "fakes.h"
#include "generated/native_contract.h"

// Mailbox RAM (see programs/mailbox.asm) as offsets into audio_ram.
enum {
    MB_REQUEST = 0x00,
    MB_ARG1 = 0x01,
    MB_ARG2 = 0x02,
    MB_RESULT = 0x03,
    MB_IRQ_ACK = 0x04,
    MB_NMI_COUNT = 0x10,
    MB_LAST_CMD = 0x11,
    MB_IRQ_COUNT = 0x12,
};

// Mailbox requests.
enum {
    REQ_NMI_ON = 1,
    REQ_NMI_OFF = 2,
    REQ_CLEAR_CMD = 3,
    REQ_CLEAR_CMD_ALIAS = 4,
    REQ_BANK_A_0B = 5,
    REQ_BANK_C = 6,
    REQ_YM_WRITE0 = 7,
    REQ_YM_WRITE1 = 8,
    REQ_YM_READ5 = 9,
    REQ_YM_READ4 = 10,
    REQ_YM_READ6 = 11,
    REQ_IRQ_ON = 12,
    REQ_PEEK = 13,
    REQ_BANK_A_08 = 14,
    REQ_BANK_A_09 = 15,
    REQ_BANK_A_0A = 16,
    REQ_BANK_A_FB = 17,
    REQ_REPLY = 18,
    REQ_BUSY = 19,
};

inline std::vector<uint8_t> read_program(const char* name)
{
    std::string path = std::string(AUDIO_TEST_PROGRAMS) + "/" + name + ".bin";
    std::vector<uint8_t> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return bytes;
    int c;
    while ((c = std::fgetc(f)) != EOF)
        bytes.push_back(static_cast<uint8_t>(c));
    std::fclose(f);
    return bytes;
}

// A ROM of the given size: the program at its start, varied filler after it.
inline std::vector<uint8_t> make_rom(size_t size, const std::vector<uint8_t>& program, uint32_t seed)
{
    std::vector<uint8_t> rom(size);
    uint32_t x = seed;
    for (size_t i = 0; i < size; i++) {
        x = x * 1103515245u + 12345u;
        rom[i] = static_cast<uint8_t>(x >> 16);
    }
    for (size_t i = 0; i < program.size() && i < size; i++)
        rom[i] = program[i];
    return rom;
}

class SoundSide : public ::testing::Test {
protected:
    std::vector<uint8_t> game;
    std::vector<uint8_t> system;
    std::vector<uint8_t> sample_a;
    std::vector<uint8_t> sample_b;

    // Starts the sound side at 68000 cycle 0 with the program (by default the mailbox) in both
    // ROMs.
    void start(size_t game_size = 0x40000, bool system_mapped = false,
               const char* program_name = "mailbox")
    {
        std::vector<uint8_t> program = read_program(program_name);
        ASSERT_FALSE(program.empty());
        game = make_rom(game_size, program, 1);
        system = make_rom(AUDIO_SYSTEM_ROM_BYTES, program, 2);
        sample_a = make_rom(0x100, {}, 3);
        sample_b = make_rom(0x80, {}, 4);
        const uint8_t* roms[8] = {sample_a.data(), sample_b.data()};
        const size_t sizes[8] = {sample_a.size(), sample_b.size()};
        cpu_state.cycles = 0;
        fake_ym_clear();
        fake_queued.clear();
        audio_ring_read = 0;
        audio_ring_count = 0;
        audio_trace_commands = 0;
        audio_trace_last_frame = -1;
        audio_init(game_size ? game.data() : nullptr, game_size, system.data(), roms, sizes, 2);
        audio_select_rom(system_mapped ? 1 : 0);
        fake_ym_clear();
    }

    // Advances the 68000 clock by the time of n Z80 cycles and catches up.
    void run_z80(int64_t n)
    {
        cpu_state.cycles += 3 * n;
        audio_catch_up();
    }

    // Exactly one Z80 step (with its interrupt entry, if any).
    void step_once()
    {
        cpu_state.cycles = (audio_clock + 1) * 3;
        audio_catch_up();
    }

    // Hands the program a request and runs it until the program reports it done.
    void request(uint8_t code, uint8_t arg1 = 0, uint8_t arg2 = 0)
    {
        audio_ram[MB_ARG1] = arg1;
        audio_ram[MB_ARG2] = arg2;
        audio_ram[MB_REQUEST] = code;
        for (int i = 0; i < 1000 && audio_ram[MB_REQUEST] != 0; i++)
            run_z80(50);
        ASSERT_EQ(audio_ram[MB_REQUEST], 0) << "request " << int(code) << " not done";
    }

    // The same, one step at a time: returns the clock at the start of the step after which pred
    // first holds, or -1.
    template <typename P> int64_t step_until(P pred, int limit = 100000)
    {
        for (int i = 0; i < limit; i++) {
            int64_t before = audio_clock;
            step_once();
            if (pred())
                return before;
        }
        return -1;
    }
};

#endif
