/* Quillon Demo: a small shooter. The ship at the bottom of the sky fires at spinners that drift
 * across the screen and wrap at its edges; gems fall through the picture and wrap from the
 * bottom to the top. Without a player the game plays itself (attract mode); start begins a
 * 30-second game. The screen also shows every input, the calendar clock, the sound latches,
 * the bank window and the fix-tile banks, so that a single picture shows what the machine does. */
#include "hw.h"

const char game_title[] = "QUILLON DEMO";

/* Sprite entries; a later entry covers an earlier one. */
enum {
    SPR_STAR = 1, STAR_COUNT = 8,
    SPR_SHIP = 10,              /* two chained columns */
    SPR_REFLECT = 12,           /* the ship upside down and squashed, in the water */
    SPR_ENEMY = 14, ENEMY_COUNT = 8,
    SPR_GEM = 22, GEM_COUNT = 4,
    SPR_SHOT = 26, SHOT_COUNT = 4,
    SPR_CHAIN = 30,             /* taller than 32 tiles: repeats over all 512 lines */
    SPR_LOGO = 32, LOGO_LETTERS = 7, /* chained big letters */
};

/* Sprite tiles as the data builder draws them. */
enum {
    TILE_SHIP = 0x10, TILE_SPINNER = 0x20, TILE_GEM = 0x28, TILE_SHOT = 0x30,
    TILE_BLAST = 0x31, TILE_STAR = 0x38, TILE_CHAIN = 0x39, TILE_BIG_FONT = 0x1000,
    TILE_RUBY = 0x10000,        /* bits 16-19 go in the attribute word */
};

enum { PAL_TEXT, PAL_SHIP, PAL_ENEMY, PAL_GEM, PAL_SHOT, PAL_BLAST, PAL_LOGO, PAL_COUNT };

enum { MODE_ATTRACT, MODE_PLAY, MODE_OVER };

enum {
    SND_MUSIC = 0x02, SND_MUSIC_STOP = 0x03, SND_COIN = 0x10, SND_SHOT = 0x11,
    SND_BLAST = 0x12, SND_VOICE = 0x13,
};

/* The raster timer, armed by each vertical blank, fires at the start of scanline 159 of the
 * next frame: 202,752 + 159 x 768 - 184,894 cycles = 2 x reload + 2. Its handler (crt0.S)
 * re-arms it for the water's bands. Mode: animation every 6 frames; timer interrupt, arming by
 * the reload's low word and by the vertical blank. */
enum { RASTER_RELOAD = 69984, MODE_WORD = (5 << 8) | 0x70 };

enum { SHIP_TOP = 80, SHIP_LOW = 108, WATER_LINE = 144 };

static const u16 palettes[PAL_COUNT][16] = {
    /* text: white, yellow, cyan, magenta (the four fix banks), black shadow */
    {0, 0x7FFF, 0x7FF0, 0x70FF, 0x7F0F, 0x0888, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x8000},
    {0, 0x0226, 0x046A, 0x0AAB, 0, 0x00CE, 0x0F80, 0x0FE0, 0, 0, 0, 0, 0, 0, 0, 0x8000},
    {0, 0x0600, 0x0E22, 0x0FD0, 0x0F60, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x8000},
    {0, 0x0050, 0x00A0, 0x02C2, 0x0080, 0x0060, 0x0AF8, 0, 0, 0, 0, 0, 0, 0, 0, 0x8000},
    {0, 0x0FA0, 0x0FF4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x8000},
    {0, 0x0F40, 0x0FA0, 0x0C00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x8000},
    {0, 0x0FC0, 0x0FA0, 0x0F80, 0x0F60, 0x0E48, 0x0C2A, 0x0A0C, 0, 0, 0, 0, 0, 0, 0, 0x8000},
};
enum { SKY = 0x0126, WATER = 0x0241 };

struct enemy {
    s16 x;      /* 9-bit sprite position: 320-496 is off screen */
    s16 base_y;
    s16 y;
    s8 dx;
    u8 phase;
    u8 blast;   /* frames into the explosion, 0 = none */
};

struct mover {
    s16 x, y;
    u8 live;
};

static volatile u32 vblank_count;
volatile u16 raster_band; /* the raster handler's band, 0 until it first fires in a frame */
static u8 frame_bcd[4];
static u8 score[3], hi_score[3], credits[1], play_time[1];
static int mode, mode_timer, second_timer;
static int ship_x = 144, ship_y = SHIP_LOW;
static struct enemy enemies[ENEMY_COUNT];
static struct mover shots[SHOT_COUNT], gems[GEM_COUNT], stars[STAR_COUNT];
static u8 in_p1, in_p2, in_start, in_sys, in_test;
static u8 prev_p1, prev_start, prev_sys;
static u8 sound_queue[8];
static int sound_head, sound_tail;
static u8 last_sound, acked_sound, last_reply;
static int kicking = 1;
static u8 clock[6];
static int bank0_tag, bank1_tag_seen, wave;
static int wrap_ok;     /* bank values 2 and 3 show banks 0 and 1 again */
static u32 rng = 0x2545F491;
static int fire_cooldown;
static u8 logo_phase;
static int chain_y;
static u16 end_line;    /* the scanline at which the last frame's work was done */
static const u8 bcd_one[4] = {0, 0, 0, 1};
static const u8* const bcd_one_byte = bcd_one + 3;
static const char logo_text[LOGO_LETTERS + 1] = "QUILLON";

/* Called by the vertical-blank handler, which has just gone back to palette bank 0; the chip
 * has re-armed the raster timer with the frame reload. */
void game_vblank(void)
{
    vblank_count++;
    raster_band = 0;
}

static u32 random_next(void)
{
    rng ^= rng << 13;
    rng ^= rng >> 17;
    rng ^= rng << 5;
    return rng;
}

/* A quarter of a sine wave, copied out of bank 1 at start. */
static s8 quarter_sine[64];

/* Selects bank, checks bank 1's sine table and copies it, selects bank 0 again; returns bank
 * 1's tag when the window showed bank 1's bytes. */
static int read_bank1(int bank)
{
    *reg8(BANK_REG) = (u8)bank;
    int sum = 0;
    for (int i = 0; i < 64; i++) {
        quarter_sine[i] = bank1_quarter_sine[i];
        sum += quarter_sine[i];
    }
    int tag = sum == 5114 ? bank1_tag : 0;
    *reg8(BANK_REG) = 0;
    return tag;
}

/* sin(phase * 2 pi / 256) * 127. */
static int wave_at(int phase)
{
    int p = phase & 255;
    int q = p & 63;
    if (p < 64)
        return quarter_sine[q];
    if (p < 128)
        return q == 0 ? 127 : quarter_sine[64 - q];
    if (p < 192)
        return -quarter_sine[q];
    return q == 0 ? -127 : -quarter_sine[64 - q];
}

static void queue_sound(u8 command)
{
    int next = (sound_tail + 1) & 7;
    if (next == sound_head)
        return;
    sound_queue[sound_tail] = command;
    sound_tail = next;
}

/* One command a frame, so the sound program has taken the last one before the next comes. The
 * reply read first answers the command sent a frame earlier; both are shown side by side. */
static void send_sound(void)
{
    last_reply = *reg8(SOUND);
    acked_sound = last_sound;
    if (sound_head == sound_tail)
        return;
    last_sound = sound_queue[sound_head];
    sound_head = (sound_head + 1) & 7;
    *reg8(SOUND) = last_sound;
}

/* ---- video set-up ---- */

static u16 darker(u16 colour)
{
    u16 r = (colour >> 8) & 15, g = (colour >> 4) & 15, b = colour & 15;
    r >>= 1;
    g >>= 1;
    b = (u16)((b >> 1) + 3);
    return (u16)((colour & 0xF000) | (r << 8) | (g << 4) | b);
}

/* Bank 0 for the sky, bank 1 for the water below the raster line: the same text colours,
 * darker sprites and another backdrop. */
static void load_palettes(void)
{
    volatile u16* pal = reg16(PALETTE);
    for (int bank = 0; bank < 2; bank++) {
        latch(bank ? LATCH_PAL1 : LATCH_PAL0);
        for (int p = 0; p < PAL_COUNT; p++) {
            for (int i = 0; i < 16; i++) {
                u16 c = palettes[p][i];
                pal[16 * p + i] = (bank && p != PAL_TEXT && i != 15) ? darker(c) : c;
            }
        }
        pal[4095] = bank ? WATER : SKY;
    }
    latch(LATCH_PAL0);
}

/* All fix rows in bank 0 (each two-bit field holds the bank XOR 3), then row 25 with its
 * groups of six columns in banks 0 to 3. */
static void set_fix_banks(void)
{
    *reg16(VRAM_MOD) = 1;
    *reg16(VRAM_ADDR) = VR_FIX_BANKS;
    for (int i = 0; i < 7 * 32; i++)
        *reg16(VRAM_DATA) = 0x0FFF;
    for (int g = 1; g < 4; g++)
        vram_write((u16)(VR_FIX_BANKS + 32 * g + 24), (u16)((g ^ 3) * 0x555));
}

static void set_tile(int entry, int t, u16 tile, u16 attr)
{
    vram_write((u16)(64 * entry + 2 * t), tile);
    vram_write((u16)(64 * entry + 2 * t + 1), attr);
}

static void set_tile_maps(void)
{
    u16 ship = PAL_SHIP << 8;
    for (int i = 0; i < STAR_COUNT; i++)
        set_tile(SPR_STAR + i, 0, TILE_STAR, PAL_SHOT << 8);
    set_tile(SPR_SHIP, 0, TILE_SHIP, ship);
    set_tile(SPR_SHIP, 1, TILE_SHIP + 1, ship);
    set_tile(SPR_SHIP + 1, 0, TILE_SHIP + 2, ship);
    set_tile(SPR_SHIP + 1, 1, TILE_SHIP + 3, ship);
    set_tile(SPR_REFLECT, 0, TILE_SHIP + 1, ship | ATTR_VFLIP);
    set_tile(SPR_REFLECT, 1, TILE_SHIP, ship | ATTR_VFLIP);
    set_tile(SPR_REFLECT + 1, 0, TILE_SHIP + 3, ship | ATTR_VFLIP);
    set_tile(SPR_REFLECT + 1, 1, TILE_SHIP + 2, ship | ATTR_VFLIP);
    for (int i = 0; i < GEM_COUNT - 1; i++)
        set_tile(SPR_GEM + i, 0, TILE_GEM, (PAL_GEM << 8) | ATTR_ANIM4);
    set_tile(SPR_GEM + GEM_COUNT - 1, 0, (u16)TILE_RUBY,
             (u16)((PAL_ENEMY << 8) | ((TILE_RUBY >> 16) << 4) | ATTR_ANIM4));
    for (int i = 0; i < SHOT_COUNT; i++)
        set_tile(SPR_SHOT + i, 0, TILE_SHOT, PAL_SHOT << 8);
    for (int i = 0; i < LOGO_LETTERS; i++)
        set_tile(SPR_LOGO + i, 0, (u16)(TILE_BIG_FONT + logo_text[i]), PAL_LOGO << 8);
    for (int t = 0; t < 32; t++)
        set_tile(SPR_CHAIN, t, TILE_CHAIN, PAL_SHIP << 8);
}

static void print_labels(void)
{
    sys_print(1, 2, 0, "FRAME");
    sys_print(17, 2, 0, "HI");
    sys_print(28, 2, 0, "CREDIT");
    sys_print(1, 3, 0, "SCORE");
    sys_print(17, 3, 0, "TIME");
    sys_print(1, 4, 0, "DATE 20");
    sys_print(0, 24, 0, "WINDOW");
    sys_print(0, 25, 0, "BANK0 BANK1 BANK2 BANK3");
    sys_print(0, 26, 0, "SOUND");
    sys_print(9, 26, 0, "REPLY");
}

static void init_video(void)
{
    sys_fill_fix(0x0020);
    set_fix_banks();
    load_palettes();
    set_tile_maps();
    print_labels();
    *reg16(TIMER_HI) = (u16)(RASTER_RELOAD >> 16);
    *reg16(TIMER_LO) = (u16)RASTER_RELOAD;
    *reg16(VID_MODE) = MODE_WORD;
}

/* ---- backup RAM ---- */

static void load_hi_score(void)
{
    volatile u8* b = reg8(BACKUP_RAM);
    if (b[0] == 'Q' && b[1] == 'D' && b[2] == 'H' && b[3] == 'S' &&
        b[7] == (u8)(b[4] ^ b[5] ^ b[6] ^ 0x5A)) {
        hi_score[0] = b[4];
        hi_score[1] = b[5];
        hi_score[2] = b[6];
    } else {
        hi_score[0] = 0x00;
        hi_score[1] = 0x10;
        hi_score[2] = 0x00;
    }
}

/* The backup RAM is write-locked except for the moment of the write. */
static void save_hi_score(void)
{
    volatile u8* b = reg8(BACKUP_RAM);
    latch(LATCH_BKP_OPEN);
    b[0] = 'Q';
    b[1] = 'D';
    b[2] = 'H';
    b[3] = 'S';
    b[4] = hi_score[0];
    b[5] = hi_score[1];
    b[6] = hi_score[2];
    b[7] = (u8)(hi_score[0] ^ hi_score[1] ^ hi_score[2] ^ 0x5A);
    latch(LATCH_BKP_LOCK);
}

/* ---- sprites ---- */

static u16 y_word(int y, int size)
{
    return (u16)((((512 - (y + 16)) & 0x1FF) << 7) | size);
}

static void place(int entry, int x, int y, int size, u16 shrink)
{
    vram_write((u16)(VR_SHRINK + entry), shrink);
    vram_write((u16)(VR_YPOS + entry), y_word(y, size));
    vram_write((u16)(VR_XPOS + entry), (u16)((x & 0x1FF) << 7));
}

static void chain(int entry, u16 shrink)
{
    vram_write((u16)(VR_SHRINK + entry), shrink);
    vram_write((u16)(VR_YPOS + entry), 0x40);
}

static void hide(int entry)
{
    vram_write((u16)(VR_YPOS + entry), 0);
}

static void draw_logo(void)
{
    if (mode == MODE_PLAY) {
        hide(SPR_LOGO);
        for (int i = 1; i < LOGO_LETTERS; i++)
            chain(SPR_LOGO + i, 0x0F00);
        return;
    }
    int h = 11 + (wave_at(logo_phase * 3) * 4) / 127;       /* 7 to 15 */
    int v = 159 + (wave_at(logo_phase * 2 + 64) * 96) / 127; /* 63 to 255 */
    int height = (16 * (v + 1)) >> 8;
    int width = LOGO_LETTERS * (h + 1);
    place(SPR_LOGO, 160 - width / 2, 44 + (16 - height) / 2, 1, (u16)((h << 8) | v));
    for (int i = 1; i < LOGO_LETTERS; i++)
        chain(SPR_LOGO + i, (u16)((h << 8) | v));
}

static void draw_sprites(void)
{
    for (int i = 0; i < STAR_COUNT; i++)
        place(SPR_STAR + i, stars[i].x, stars[i].y, 1, 0x0FFF);
    place(SPR_SHIP, ship_x, ship_y, 2, 0x0FFF);
    chain(SPR_SHIP + 1, 0x0FFF);
    place(SPR_REFLECT, ship_x, WATER_LINE + (SHIP_LOW - ship_y) / 2, 2, 0x0F7F);
    chain(SPR_REFLECT + 1, 0x0F7F);
    for (int i = 0; i < ENEMY_COUNT; i++) {
        const struct enemy* e = &enemies[i];
        if (e->blast)
            set_tile(SPR_ENEMY + i, 0, (u16)(TILE_BLAST + (e->blast - 1) / 6), PAL_BLAST << 8);
        else
            set_tile(SPR_ENEMY + i, 0, TILE_SPINNER,
                     (PAL_ENEMY << 8) | ATTR_ANIM8 | (e->dx < 0 ? ATTR_HFLIP : 0));
        place(SPR_ENEMY + i, e->x, e->y, 1, 0x0FFF);
    }
    for (int i = 0; i < GEM_COUNT; i++)
        place(SPR_GEM + i, gems[i].x, gems[i].y, 1, 0x0FFF);
    for (int i = 0; i < SHOT_COUNT; i++) {
        if (shots[i].live)
            place(SPR_SHOT + i, shots[i].x, shots[i].y, 1, 0x0FFF);
        else
            hide(SPR_SHOT + i);
    }
    draw_logo();
    /* Size 33: the chain hangs over the whole height and scrolls down by moving its top. */
    place(SPR_CHAIN, 304, chain_y, 33, 0x0FFF);
}

/* ---- the fix-layer display ---- */

static char* put_bcd(char* p, u8 v)
{
    *p++ = (char)('0' + (v >> 4));
    *p++ = (char)('0' + (v & 15));
    return p;
}

static u32 bcd_value(const u8* bcd, int bytes)
{
    u32 v = 0;
    for (int i = 0; i < bytes; i++)
        v = (v << 8) | bcd[i];
    return v;
}

static void draw_clock(void)
{
    char text[12];
    char* p = text;
    sys_read_clock(clock);
    p = put_bcd(p, clock[2]);
    *p++ = ':';
    p = put_bcd(p, clock[1]);
    *p++ = ':';
    p = put_bcd(p, clock[0]);
    *p = 0;
    sys_print(22, 3, 0, text);
    int month = clock[4] >> 4;
    p = put_bcd(text, clock[5]);
    *p++ = '-';
    p = put_bcd(p, (u8)(month >= 10 ? 0x10 + month - 10 : month));
    *p++ = '-';
    p = put_bcd(p, clock[3]);
    *p = 0;
    sys_print(8, 4, 0, text);
}

static void draw_inputs(void)
{
    static const char letters[8] = {'U', 'D', 'L', 'R', 'A', 'B', 'C', 'D'};
    char row[41];
    for (int i = 0; i < 40; i++)
        row[i] = ' ';
    row[40] = 0;
    row[0] = '1';
    row[1] = 'P';
    row[20] = '2';
    row[21] = 'P';
    for (int b = 0; b < 8; b++) {
        row[3 + b] = (in_p1 & (1 << b)) ? letters[b] : '.';
        row[23 + b] = (in_p2 & (1 << b)) ? letters[b] : '.';
    }
    row[12] = (in_start & 1) ? 'S' : '.';
    row[13] = (in_start & 2) ? 'E' : '.';
    row[32] = (in_start & 4) ? 'S' : '.';
    row[33] = (in_start & 8) ? 'E' : '.';
    sys_print(0, 27, 0, row);

    static const char template28[] = "COIN .. SERVICE . TEST .";
    for (int i = 0; template28[i]; i++)
        row[i] = template28[i];
    row[24] = 0;
    row[5] = (in_sys & 1) ? '1' : '.';
    row[6] = (in_sys & 2) ? '2' : '.';
    row[16] = (in_sys & 4) ? 'S' : '.';
    row[23] = in_test ? 'T' : '.';
    sys_print(0, 28, 0, row);
}

/* Rows 2-4 come first, since the picture's top is drawn soonest after the vertical blank. */
static void draw_hud_top(void)
{
    static const char* const mode_text[3] = {"ATTRACT  ", "PLAY     ", "GAME OVER"};
    sys_print_hex(7, 2, 0, bcd_value(frame_bcd, 4), 8);
    sys_print_hex(20, 2, 0, bcd_value(hi_score, 3), 6);
    sys_print_hex(35, 2, 0, credits[0], 2);
    sys_print_hex(7, 3, 0, bcd_value(score, 3), 6);
    draw_clock();
    sys_print(20, 4, 0, mode_text[mode]);
    if (mode == MODE_PLAY)
        sys_print_hex(25, 4, 0, play_time[0], 2);
}

static void draw_hud_bottom(void)
{
    sys_print(7, 24, 0, bank0_tag == 0xB0B0 ? "B0 OK" : "B0 NG");
    sys_print(13, 24, 0, bank1_tag_seen == 0xB1B1 ? "B1 OK" : "B1 NG");
    sys_print(19, 24, 0, wrap_ok ? "WRAP OK" : "WRAP NG");
    sys_print(27, 24, 0, "W=");
    sys_print_hex(29, 24, 0, (u32)(wave & 0xFF), 2);
    sys_print_hex(6, 26, 0, acked_sound, 2);
    sys_print_hex(15, 26, 0, last_reply, 2);
    sys_print(20, 26, 0, kicking ? "WATCHDOG ON " : "WATCHDOG OFF");
    sys_print(33, 26, 0, "L=");
    sys_print_hex(35, 26, 0, end_line, 3);
    draw_inputs();
}

/* ---- game logic ---- */

static void read_inputs(void)
{
    prev_p1 = in_p1;
    prev_start = in_start;
    prev_sys = in_sys;
    in_p1 = (u8)~*reg8(IN_P1);
    in_p2 = (u8)~*reg8(IN_P2);
    in_start = (u8)(~*reg8(IN_START) & 0x0F);
    in_sys = (u8)(~*reg8(IN_SYS) & 0x07);
    in_test = (*reg8(IN_TEST) & 0x80) ? 0 : 1;
    /* Player 1 select held with button D stops the watchdog kicks. */
    kicking = !((in_start & 2) && (in_p1 & 0x80));
}

static void add_score(u8 hi, u8 mid, u8 lo)
{
    u8 points[3] = {hi, mid, lo};
    bcd_add(score, points, 3);
}

static void fire(void)
{
    for (int i = 0; i < SHOT_COUNT; i++) {
        if (!shots[i].live) {
            shots[i].live = 1;
            shots[i].x = (s16)(ship_x + 8);
            shots[i].y = (s16)(ship_y - 8);
            queue_sound(SND_SHOT);
            fire_cooldown = 10;
            return;
        }
    }
}

static void player_ship(void)
{
    if ((in_p1 & 4) && ship_x > 8)
        ship_x -= 3;
    if ((in_p1 & 8) && ship_x < 280)
        ship_x += 3;
    if ((in_p1 & 1) && ship_y > SHIP_TOP)
        ship_y -= 2;
    if ((in_p1 & 2) && ship_y < SHIP_LOW)
        ship_y += 2;
    if ((in_p1 & 0x10) && fire_cooldown == 0)
        fire();
}

/* Attract mode: steer under the nearest spinner on screen and fire when below it. */
static void auto_ship(void)
{
    int best = -1, best_d = 1000;
    for (int i = 0; i < ENEMY_COUNT; i++) {
        const struct enemy* e = &enemies[i];
        if (e->blast || e->x >= 300)
            continue;
        int d = e->x - ship_x;
        if (d < 0)
            d = -d;
        if (d < best_d) {
            best_d = d;
            best = i;
        }
    }
    if (best < 0)
        return;
    int target = enemies[best].x - 8;
    if (target < ship_x - 1 && ship_x > 8)
        ship_x -= 2;
    else if (target > ship_x + 1 && ship_x < 280)
        ship_x += 2;
    if (best_d < 20 && fire_cooldown == 0)
        fire();
}

static void begin_play(void)
{
    if (credits[0])
        bcd_sub(credits, bcd_one_byte, 1);
    score[0] = score[1] = score[2] = 0;
    play_time[0] = 0x30;
    second_timer = 60;
    mode = MODE_PLAY;
    queue_sound(SND_VOICE);
}

static int score_beats_hi(void)
{
    for (int i = 0; i < 3; i++) {
        if (score[i] != hi_score[i])
            return score[i] > hi_score[i];
    }
    return 0;
}

static void end_play(void)
{
    if (score_beats_hi()) {
        hi_score[0] = score[0];
        hi_score[1] = score[1];
        hi_score[2] = score[2];
        save_hi_score();
    }
    mode = MODE_OVER;
    mode_timer = 180;
    queue_sound(SND_MUSIC_STOP);
}

static void update_mode(void)
{
    u8 coin = (u8)(in_sys & ~prev_sys);
    if (coin && credits[0] != 0x99) {
        bcd_add(credits, bcd_one_byte, 1);
        queue_sound(SND_COIN);
    }
    int start = (in_start & ~prev_start) & 1;
    switch (mode) {
    case MODE_ATTRACT:
        if (start)
            begin_play();
        else
            auto_ship();
        break;
    case MODE_PLAY:
        player_ship();
        if (--second_timer == 0) {
            second_timer = 60;
            bcd_sub(play_time, bcd_one_byte, 1);
            if (play_time[0] == 0)
                end_play();
        }
        break;
    default:
        if (--mode_timer == 0) {
            mode = MODE_ATTRACT;
            score[0] = score[1] = score[2] = 0;
            queue_sound(SND_MUSIC);
        }
        break;
    }
    if (fire_cooldown)
        fire_cooldown--;
}

static void respawn(struct enemy* e)
{
    e->blast = 0;
    e->x = (s16)(330 + (random_next() & 127));
    e->dx = (s8)((random_next() & 1) ? 1 + (random_next() & 1) : -1 - (random_next() & 1));
}

static void update_enemies(void)
{
    for (int i = 0; i < ENEMY_COUNT; i++) {
        struct enemy* e = &enemies[i];
        if (e->blast) {
            if (++e->blast > 24)
                respawn(e);
            continue;
        }
        e->x = (s16)((e->x + e->dx) & 0x1FF);
        e->phase = (u8)(e->phase + 3);
        e->y = (s16)(e->base_y + (wave_at(e->phase) * 12) / 127);
    }
}

static void update_shots(void)
{
    for (int i = 0; i < SHOT_COUNT; i++) {
        struct mover* s = &shots[i];
        if (!s->live)
            continue;
        s->y -= 5;
        if (s->y < -16) {
            s->live = 0;
            continue;
        }
        for (int k = 0; k < ENEMY_COUNT; k++) {
            struct enemy* e = &enemies[k];
            int dx = e->x - s->x, dy = e->y - s->y;
            if (e->blast || e->x >= 320 || dx <= -12 || dx >= 12 || dy <= -12 || dy >= 12)
                continue;
            e->blast = 1;
            s->live = 0;
            add_score(0x00, 0x01, 0x00);
            queue_sound(SND_BLAST);
            break;
        }
    }
}

static void update_gems(void)
{
    for (int i = 0; i < GEM_COUNT; i++) {
        struct mover* g = &gems[i];
        g->y = (s16)((g->y + 1) & 0x1FF);
        int dx = g->x - (ship_x + 8), dy = g->y - (ship_y + 8);
        if (g->y < 224 && dx > -16 && dx < 16 && dy > -16 && dy < 16) {
            add_score(0x00, 0x00, 0x50);
            queue_sound(SND_COIN);
            g->y = 300;
        }
    }
    for (int i = 0; i < STAR_COUNT; i++) {
        if ((frame_bcd[3] & 1) == 0)
            stars[i].y = (s16)((stars[i].y + 1) & 0x1FF);
    }
}

static void init_actors(void)
{
    for (int i = 0; i < ENEMY_COUNT; i++) {
        struct enemy* e = &enemies[i];
        e->x = (s16)(i * 64);
        e->base_y = (s16)(24 + 9 * i);
        e->y = e->base_y;
        e->dx = (s8)((i & 1) ? -1 - (i & 2) / 2 : 1 + (i & 2) / 2);
        e->phase = (u8)(i * 32);
    }
    for (int i = 0; i < GEM_COUNT; i++) {
        gems[i].x = (s16)(40 + 72 * i);
        gems[i].y = (s16)(i * 128);
    }
    for (int i = 0; i < STAR_COUNT; i++) {
        stars[i].x = (s16)(20 + 40 * i);
        stars[i].y = (s16)((i * 97) & 0x1FF);
    }
}

static void frame(void)
{
    if (kicking)
        *reg8(WATCHDOG) = 0;
    /* GAME OVER freezes the automatic animation (mode bit 3). */
    *reg16(VID_MODE) = (u16)(MODE_WORD | (mode == MODE_OVER ? 0x08 : 0));
    draw_hud_top();
    draw_sprites();
    send_sound();
    draw_hud_bottom();
    read_inputs();
    update_mode();
    update_enemies();
    update_shots();
    update_gems();
    logo_phase++;
    chain_y = (chain_y + 1) & 0x1FF;
    wave = wave_at(logo_phase);
    bcd_add(frame_bcd, bcd_one, 4);
    /* The line counter reads 0x100 + scanline for scanlines 0-255, scanline - 8 beyond. */
    u16 counted = (u16)(*reg16(VID_MODE) >> 7);
    end_line = counted >= 0x100 ? (u16)(counted - 0x100) : (u16)(counted + 8);
}

void game_main(void)
{
    bank1_tag_seen = read_bank1(1);
    init_video();
    load_hi_score();
    init_actors();
    bank0_tag = bank_call(0, bank0_probe, 0);
    wrap_ok = bank_call(2, bank0_probe, 0) == 0xB0B0 && read_bank1(3) == 0xB1B1;
    queue_sound(SND_MUSIC);
    u32 seen = vblank_count;
    /* Interrupts open; each frame's work starts once the vertical blank has been counted. The
     * wait polls rather than sleeping with STOP, so that it too runs as translated code. */
    __asm__ volatile("move.w #0x2000,%%sr" ::: "memory");
    for (;;) {
        while (vblank_count == seen)
            ;
        seen = vblank_count;
        frame();
    }
}
