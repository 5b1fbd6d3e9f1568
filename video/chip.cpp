// The video chip as the 68000 sees it in 0x3C0000-0x3DFFFF: the video RAM ports, the mode
// register, the raster timer, the interrupt acknowledge, the line counter and vertical blank.
//
// The chip decodes address bits 1-3 on writes and bits 1-2 on reads:
//
//   offset  read                  write
//   0x0     VRAM word at address  VRAM address
//   0x2     VRAM word at address  data port: store, then address += modulo
//   0x4     modulo                modulo
//   0x6     line counter          mode
//   0x8     VRAM word at address  timer reload, bits 16-31
//   0xA     VRAM word at address  timer reload, bits 0-15 (may arm the timer)
//   0xC     modulo                interrupt acknowledge
//   0xE     line counter          ignored
//
// Mode register:
//   15..8  animation speed (steps every speed + 1 vertical blanks)
//   7      expiry re-arms the timer from its old deadline
//   6      vertical blank arms the timer
//   5      a write of the low reload word arms the timer
//   4      expiry raises the timer interrupt
//   3      auto-animation stopped
//   2..0   ignored
//
// Line counter (read):
//   15..7  line number: scanline + 256 for scanlines 0-255, scanline - 8 for the rest
//   6..3   0
//   2..0   auto-animation counter, low bits
#include <cstring>

#include "exec/exec.h"
#include "startup/runtime.h"
#include "video/video.h"

uint16_t video_vram[VIDEO_VRAM_WORDS];
video_chip_regs_type video_chip_regs = {0, 0, 0, 1, 0, 0, 0};
int64_t video_timer_deadline = VIDEO_TIMER_OFF;
uint8_t video_anim_counter;

enum : uint32_t { TIMER_NEVER = 0xFFFFFFFFu };

// Addresses with bit 15 set reach only words 0x8000-0x87FF.
static uint32_t vram_index(uint16_t address) {
    return (address & 0x8000) ? (0x8000u | (address & 0x7FFu)) : address;
}

static int64_t timer_period(void) {
    return 2 * static_cast<int64_t>(video_chip_regs.timer_reload) + 2;
}

// Arms the timer from the cycle count start, or turns it off when the reload means never.
static void timer_arm(int64_t start) {
    if (video_chip_regs.timer_reload == TIMER_NEVER) {
        video_timer_deadline = VIDEO_TIMER_OFF;
        return;
    }
    video_timer_deadline = start + timer_period();
    exec_lower_limit(video_timer_deadline);
}

static uint16_t line_counter(void) {
    int64_t elapsed = cpu_state.cycles - frame_base_cycles;
    int32_t line = static_cast<int32_t>(elapsed / RUNTIME_LINE_CYCLES); // truncates toward zero
    uint32_t v = static_cast<uint32_t>(line < 256 ? line + 256 : line - 8);
    return static_cast<uint16_t>(((v << 7) & 0xFFFFu) | (video_anim_counter & 7u));
}

static void data_port_write(uint16_t value) {
    uint16_t a = video_chip_regs.vram_addr;
    video_vram[vram_index(a)] = value;
    video_chip_regs.vram_addr =
        static_cast<uint16_t>(((a + video_chip_regs.vram_modulo) & 0x7FFF) | (a & 0x8000));
}

static void mode_write(uint16_t value) {
    video_chip_regs.anim_speed = static_cast<uint8_t>(value >> 8);
    video_chip_regs.anim_disabled = (value >> 3) & 1;
    video_chip_regs.timer_control = value & 0xF0;
}

static void irq_acknowledge(uint16_t value) {
    if (value & 1) irq_pending &= static_cast<uint8_t>(~IRQ_RESET);
    if (value & 2) irq_pending &= static_cast<uint8_t>(~IRQ_TIMER);
    if (value & 4) irq_pending &= static_cast<uint8_t>(~IRQ_VBLANK);
    exec_update_irq();
}

uint16_t video_chip_read(uint32_t address) {
    switch (address & 6) {
    case 4:
        return video_chip_regs.vram_modulo;
    case 6:
        return line_counter();
    default:
        return video_vram[vram_index(video_chip_regs.vram_addr)];
    }
}

void video_chip_write(uint32_t address, uint16_t value) {
    video_chip_regs_type* r = &video_chip_regs;
    switch (address & 0xE) {
    case 0x0:
        r->vram_addr = value;
        break;
    case 0x2:
        data_port_write(value);
        break;
    case 0x4:
        r->vram_modulo = value;
        break;
    case 0x6:
        mode_write(value);
        break;
    case 0x8:
        r->timer_reload = (r->timer_reload & 0xFFFFu) | (static_cast<uint32_t>(value) << 16);
        break;
    case 0xA:
        r->timer_reload = (r->timer_reload & 0xFFFF0000u) | value;
        if (r->timer_control & VIDEO_TIMER_ARM_ON_LOAD) timer_arm(cpu_state.cycles);
        break;
    case 0xC:
        irq_acknowledge(value);
        break;
    default:
        break;
    }
}

void video_chip_reset(void) {
    memset(video_vram, 0, sizeof video_vram);
    video_chip_regs = video_chip_regs_type{0, 0, 0, 1, 0, 0, 0};
    video_anim_counter = 0;
    video_timer_deadline = VIDEO_TIMER_OFF;
}

int64_t video_get_timer_deadline(void) {
    return video_timer_deadline;
}

void video_timer_fire(void) {
    int64_t old = video_timer_deadline;
    video_timer_deadline = VIDEO_TIMER_OFF;
    if (video_chip_regs.timer_control & VIDEO_TIMER_IRQ) irq_pending |= IRQ_TIMER;
    // The period counts from the old deadline, so a timer the CPU overran does not drift.
    if ((video_chip_regs.timer_control & VIDEO_TIMER_PERIODIC) &&
        video_chip_regs.timer_reload != TIMER_NEVER)
        timer_arm(old);
}

void video_vblank(void) {
    video_chip_regs_type* r = &video_chip_regs;
    irq_pending |= IRQ_VBLANK;
    if (!r->anim_disabled) {
        if (r->anim_countdown != 0) {
            r->anim_countdown--;
        } else {
            r->anim_countdown = r->anim_speed;
            video_anim_counter++;
        }
    }
    if (r->timer_control & VIDEO_TIMER_ARM_ON_VBLANK) timer_arm(cpu_state.cycles);
}
