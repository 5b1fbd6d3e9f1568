// The translator's passes: load the ROM set with the runtime's loaders, seed the entry points
// from the exception vectors and the misses lists, discover the code, form routines and their
// entry sets, deal them out over sixteen units with the helper kinds each unit calls, and write
// the program, touching only the files whose content changed.
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "exec/profile.h"
#include "tools/translate/translate.h"
#include "tools/translate/translate_internal.h"

// The helper kinds' source text, embedded at build time.
extern const char translate_helper_kinds[];

namespace {

enum {
    UNIT_COUNT = 16,
    // A routine with more blocks than this reaches memory through the helper kinds only, which
    // keeps the compiler's time per function in bounds.
    HELPER_MEMORY_BLOCKS = 300,
    // The most blocks one routine holds: the compiler's time grows faster than the size of
    // one function, so a longer stretch of code is cut into routines that leave to each other.
    ROUTINE_BLOCKS_MAX = 2000,
};

struct translate_options {
    const char* rom_path;
    const char* bios_path;
    const char* bios_file;
    const char* out_dir;
    const game_descriptor* game;
    std::vector<const char*> misses;
};

void print_usage(const char* program, const game_descriptor* const* games, size_t count)
{
    std::string names;
    for (size_t i = 0; i < count; i++)
        names += (i ? "|" : "") + std::string(games[i]->short_name);
    std::fprintf(stderr,
                 "usage: %s --rom-path DIR [--bios-path DIR] [--bios FILE] [--misses FILE]... "
                 "--out DIR [--game %s]\n"
                 "  --rom-path DIR    game ROM files (default: roms)\n"
                 "  --bios-path DIR   system ROM files (default: the ROM path)\n"
                 "  --bios FILE       system ROM (default: vksys.bin)\n"
                 "  --misses FILE     entry points listed by a run's --dump-misses (repeatable)\n"
                 "  --out DIR         where the generated program is written\n"
                 "  --game NAME       the game whose program is translated (default: %s)\n",
                 program, names.c_str(), games[0]->short_name);
}

// -1: usage error (printed), 0: parsed, 1: --help.
int parse_options(int argc, char** argv, const game_descriptor* const* games, size_t count,
                  translate_options* o)
{
    o->rom_path = "roms";
    o->bios_path = nullptr;
    o->bios_file = "vksys.bin";
    o->out_dir = nullptr;
    o->game = games[0];
    for (int i = 1; i < argc; i++) {
        const char* a = argv[i];
        if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
            print_usage(argv[0], games, count);
            return 1;
        }
        const char** text = nullptr;
        const char* game_name = nullptr;
        const char* misses = nullptr;
        if (!std::strcmp(a, "--rom-path"))
            text = &o->rom_path;
        else if (!std::strcmp(a, "--bios-path"))
            text = &o->bios_path;
        else if (!std::strcmp(a, "--bios"))
            text = &o->bios_file;
        else if (!std::strcmp(a, "--out"))
            text = &o->out_dir;
        else if (!std::strcmp(a, "--misses"))
            text = &misses;
        else if (!std::strcmp(a, "--game"))
            text = &game_name;
        if (!text) {
            std::fprintf(stderr, "error: unknown option %s\n", a);
            print_usage(argv[0], games, count);
            return -1;
        }
        if (i + 1 >= argc) {
            std::fprintf(stderr, "error: %s needs a value\n", a);
            print_usage(argv[0], games, count);
            return -1;
        }
        *text = argv[++i];
        if (misses)
            o->misses.push_back(misses);
        if (game_name) {
            o->game = nullptr;
            for (size_t g = 0; g < count; g++)
                if (!std::strcmp(games[g]->short_name, game_name))
                    o->game = games[g];
            if (!o->game) {
                std::fprintf(stderr, "error: unknown game %s\n", game_name);
                print_usage(argv[0], games, count);
                return -1;
            }
        }
    }
    if (!o->out_dir) {
        std::fprintf(stderr, "error: --out is required\n");
        print_usage(argv[0], games, count);
        return -1;
    }
    if (!o->bios_path)
        o->bios_path = o->rom_path;
    return 0;
}

// ---- misses files -------------------------------------------------------------------------

bool regular_file(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

int add_seed(void* context, uint32_t address)
{
    static_cast<std::vector<uint32_t>*>(context)->push_back(address);
    return 0;
}

// The list is read by the runtime's own reader, which reports any line that is not an address;
// an address outside the code windows is no entry and is left out later, like a RAM address.
int read_misses(const char* path, std::vector<uint32_t>* out)
{
    std::FILE* f = regular_file(path) ? std::fopen(path, "r") : nullptr;
    if (!f) {
        std::fprintf(stderr, "error: cannot open %s\n", path);
        return -1;
    }
    int result = profile_read_misses(f, path, 1, add_seed, out);
    std::fclose(f);
    if (result == -2)
        std::fprintf(stderr, "error: cannot read %s\n", path);
    return result == 0 ? 0 : -1;
}

// ---- discovery ----------------------------------------------------------------------------

std::map<uint32_t, insn> code;

const insn* instruction_at(uint32_t a)
{
    auto it = code.find(a);
    if (it != code.end())
        return &it->second;
    insn& in = code[a];
    insn_decode(a, &in);
    return &in;
}

// The entry points: every seed and every continuation that generated code leaves to, limited to
// instructions that generated code can run (an entry at an interpreter-only instruction would
// send the dispatcher to a routine that cannot move on). Such an instruction is still followed,
// since where the interpreter goes on from it (after a STOP, say) is an entry.
std::set<uint32_t> discover(const std::vector<uint32_t>& seeds)
{
    std::set<uint32_t> entries;
    std::set<uint32_t> seen;
    std::deque<uint32_t> work;
    auto offer_entry = [&](uint32_t a) {
        if (!code_address(a))
            return;
        if (!instruction_at(a)->translatable)
            work.push_back(a);
        else if (entries.insert(a).second)
            work.push_back(a);
    };
    for (uint32_t s : seeds)
        offer_entry(s);
    while (!work.empty()) {
        uint32_t a = work.front();
        work.pop_front();
        if (!seen.insert(a).second)
            continue;
        const insn* in = instruction_at(a);
        for (uint32_t c : in->continuations)
            offer_entry(c);
        if (!in->translatable)
            continue;
        if (in->may_fall && code_address(in->next))
            work.push_back(in->next);
        if (in->has_target && code_address(in->target)) {
            if (in->target <= in->addr)
                offer_entry(in->target); // the loop's exit at the cycle limit resumes here
            work.push_back(in->target);
        }
    }
    return entries;
}

// The flow graph of the routines: every instruction that an entry reaches by falling through
// and by the routines' own branches, with those edges.
struct flow_graph {
    std::vector<uint32_t> address;             // nodes, by discovery order
    std::map<uint32_t, size_t> index;
    std::vector<std::vector<size_t>> succ;
};

size_t graph_node(flow_graph* g, uint32_t a, std::vector<size_t>* work)
{
    auto it = g->index.find(a);
    if (it != g->index.end())
        return it->second;
    size_t n = g->address.size();
    g->index[a] = n;
    g->address.push_back(a);
    g->succ.emplace_back();
    work->push_back(n);
    return n;
}

void build_graph(flow_graph* g, const std::set<uint32_t>& entries)
{
    std::vector<size_t> work;
    for (uint32_t e : entries)
        graph_node(g, e, &work);
    while (!work.empty()) {
        size_t n = work.back();
        work.pop_back();
        const insn* in = instruction_at(g->address[n]);
        if (!in->translatable)
            continue;
        std::vector<size_t> succ;
        if (in->may_fall && !(in->next & 1))
            succ.push_back(graph_node(g, in->next, &work));
        if (in->has_target && !(in->target & 1))
            succ.push_back(graph_node(g, in->target, &work));
        g->succ[n] = succ;
    }
}

// The graph's strongly connected components in an order in which every component comes after
// all those that reach it, the one holding the lowest address first among those free to go;
// returns each node's place in that order (shared by the nodes of one component).
std::vector<size_t> reach_order(const flow_graph& g)
{
    size_t count = g.address.size();
    // Tarjan's algorithm, iteratively.
    std::vector<size_t> comp(count, SIZE_MAX), low(count), order_of(count, SIZE_MAX);
    std::vector<size_t> stack, call;
    std::vector<size_t> next_edge(count, 0);
    std::vector<bool> on_stack(count, false);
    size_t counter = 0, comps = 0;
    for (size_t root = 0; root < count; root++) {
        if (order_of[root] != SIZE_MAX)
            continue;
        call.push_back(root);
        while (!call.empty()) {
            size_t v = call.back();
            if (order_of[v] == SIZE_MAX) {
                order_of[v] = low[v] = counter++;
                stack.push_back(v);
                on_stack[v] = true;
            }
            if (next_edge[v] < g.succ[v].size()) {
                size_t w = g.succ[v][next_edge[v]++];
                if (order_of[w] == SIZE_MAX)
                    call.push_back(w);
                else if (on_stack[w])
                    low[v] = std::min(low[v], order_of[w]);
                continue;
            }
            call.pop_back();
            if (!call.empty())
                low[call.back()] = std::min(low[call.back()], low[v]);
            if (low[v] == order_of[v]) {
                size_t w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    on_stack[w] = false;
                    comp[w] = comps;
                } while (w != v);
                comps++;
            }
        }
    }
    // The components' graph, ordered from those nothing reaches, lowest address first.
    std::vector<uint32_t> lowest(comps, UINT32_MAX);
    std::vector<std::vector<size_t>> out(comps);
    std::vector<size_t> in_degree(comps, 0);
    for (size_t v = 0; v < count; v++) {
        lowest[comp[v]] = std::min(lowest[comp[v]], g.address[v]);
        for (size_t w : g.succ[v])
            if (comp[w] != comp[v]) {
                out[comp[v]].push_back(comp[w]);
                in_degree[comp[w]]++;
            }
    }
    std::set<std::pair<uint32_t, size_t>> ready;
    for (size_t c = 0; c < comps; c++)
        if (in_degree[c] == 0)
            ready.insert({lowest[c], c});
    std::vector<size_t> place(comps);
    for (size_t k = 0; !ready.empty(); k++) {
        size_t c = ready.begin()->second;
        ready.erase(ready.begin());
        place[c] = k;
        for (size_t d : out[c])
            if (--in_degree[d] == 0)
                ready.insert({lowest[d], d});
    }
    std::vector<size_t> node_place(count);
    for (size_t v = 0; v < count; v++)
        node_place[v] = place[comp[v]];
    return node_place;
}

// Routines: entries found routines in reach order (an entry that another reaches comes after
// it), lowest address first within a component; a routine holds what its founder reaches, up
// to ROUTINE_BLOCKS_MAX blocks, and every entry it holds that has no routine yet joins it.
// Where a routine is cut short at that size, the instruction it would have gone on to becomes
// an entry it leaves to: of the first routine that holds it, or else the founder of a new
// routine, which holds only code that no routine holds yet. So a cut adds each instruction to
// at most one more routine, and the time grows with the size of the output.
std::vector<routine_plan> form_routines(std::set<uint32_t>* entries)
{
    flow_graph g;
    build_graph(&g, *entries);
    std::vector<size_t> place = reach_order(g);
    std::set<std::pair<size_t, uint32_t>> pending;
    for (uint32_t e : *entries)
        pending.insert({place[g.index.at(e)], e});
    std::set<uint32_t> owned, cut_founders;
    std::vector<size_t> mark(g.address.size(), SIZE_MAX), first_holder(g.address.size(), SIZE_MAX);
    std::vector<routine_plan> routines;
    while (!pending.empty()) {
        uint32_t founder = pending.begin()->second;
        pending.erase(pending.begin());
        if (owned.count(founder))
            continue;
        bool cut = cut_founders.count(founder) != 0;
        size_t id = routines.size();
        std::vector<size_t> held{g.index.at(founder)};
        mark[held[0]] = id;
        for (size_t i = 0; i < held.size(); i++)
            for (size_t w : g.succ[held[i]])
                if (mark[w] != id && held.size() < ROUTINE_BLOCKS_MAX &&
                    !(cut && first_holder[w] != SIZE_MAX)) {
                    mark[w] = id;
                    held.push_back(w);
                }
        routine_plan r;
        std::sort(held.begin(), held.end(),
                  [&](size_t a, size_t b) { return g.address[a] < g.address[b]; });
        for (size_t v : held) {
            uint32_t a = g.address[v];
            if (entries->count(a) && owned.insert(a).second)
                r.entries.push_back(a);
            r.blocks.push_back(instruction_at(a));
            if (first_holder[v] == SIZE_MAX)
                first_holder[v] = id;
        }
        for (size_t v : held)
            for (size_t w : g.succ[v]) {
                uint32_t b = g.address[w];
                if (mark[w] == id || !instruction_at(b)->translatable || !entries->insert(b).second)
                    continue;
                if (first_holder[w] != SIZE_MAX) {
                    owned.insert(b);
                    routines[first_holder[w]].entries.push_back(b);
                } else {
                    cut_founders.insert(b);
                    pending.insert({place[w], b});
                }
            }
        r.helper_memory = r.blocks.size() > HELPER_MEMORY_BLOCKS;
        routines.push_back(r);
    }
    for (routine_plan& r : routines) {
        std::sort(r.entries.begin(), r.entries.end());
        r.name = r.entries.front();
    }
    std::sort(routines.begin(), routines.end(),
              [](const routine_plan& a, const routine_plan& b) { return a.name < b.name; });
    return routines;
}

// ---- helper kinds -------------------------------------------------------------------------

struct helper_kind {
    std::string name;
    std::string text;
    std::vector<size_t> uses; // kinds it calls
};

std::vector<helper_kind> load_kinds()
{
    std::vector<helper_kind> kinds;
    const char* p = translate_helper_kinds;
    const char* marker = "//@kind ";
    const char* end_marker = "//@end";
    const char* cur = std::strstr(p, marker);
    while (cur) {
        const char* name_start = cur + std::strlen(marker);
        const char* name_end = std::strchr(name_start, '\n');
        const char* next = std::strstr(name_end, marker);
        const char* stop = next ? next : std::strstr(name_end, end_marker);
        if (!stop)
            stop = name_end + std::strlen(name_end);
        helper_kind k;
        k.name.assign(name_start, name_end);
        k.text.assign(name_end + 1, stop);
        kinds.push_back(k);
        cur = next;
    }
    for (size_t i = 0; i < kinds.size(); i++)
        for (size_t j = 0; j < i; j++)
            if (kinds[i].text.find(kinds[j].name + "(") != std::string::npos)
                kinds[i].uses.push_back(j);
    return kinds;
}

// ---- output -------------------------------------------------------------------------------

std::string hex6(uint32_t a)
{
    char b[16];
    std::snprintf(b, sizeof b, "%06X", a);
    return b;
}

std::string quoted(const char* s)
{
    if (!s)
        return "nullptr";
    std::string q = "\"";
    for (const char* p = s; *p; p++) {
        if (*p == '"' || *p == '\\')
            q += '\\';
        q += *p;
    }
    return q + "\"";
}

// The descriptor with the digest of the ROM set the program is translated from.
std::string descriptor_source(const game_descriptor* g, uint64_t digest)
{
    char b[128];
    std::string s = "// The built-in description of the game \"" + std::string(g->title) +
                    "\".\n#include \"generated/program.h\"\n\nconst game_descriptor built_in_game = {\n";
    s += "    " + quoted(g->short_name) + ",\n    " + quoted(g->title) + ",\n";
    std::snprintf(b, sizeof b, "    0x%X,\n    {\n", g->program_size);
    s += b;
    for (int i = 0; i < 8 && g->program_roms[i].file; i++) {
        const program_rom_entry& e = g->program_roms[i];
        std::snprintf(b, sizeof b, ", 0x%X, 0x%X, 0x%X, %u},\n", e.file_offset, e.dest_offset,
                      e.length, e.byteswap);
        s += "        {" + quoted(e.file) + b;
    }
    std::snprintf(b, sizeof b, "    },\n    0x%X,\n    {\n", g->sprite_size);
    s += b;
    for (int i = 0; i < 8 && g->sprite_roms[i].even_file; i++)
        s += "        {" + quoted(g->sprite_roms[i].even_file) + ", " +
             quoted(g->sprite_roms[i].odd_file) + "},\n";
    s += "    },\n    " + quoted(g->fix_rom) + ",\n    " + quoted(g->sound_rom) + ",\n    {";
    for (int i = 0; i < 8 && g->sample_roms[i]; i++)
        s += (i ? ", " : "") + quoted(g->sample_roms[i]);
    std::snprintf(b, sizeof b,
                  "},\n    %u,\n    0x%016llXull, // the code the routines were translated from\n};\n",
                  g->fix_bank_type, (unsigned long long)digest);
    return s + b;
}

const char* const main_source =
    "// The generated program's entry point hands everything to the runtime.\n"
    "#include \"generated/program.h\"\n"
    "#include \"startup/runtime.h\"\n\n"
    "int main(int argc, char** argv)\n{\n"
    "    return runtime_main(argc, argv, &built_in_game, entry_table, (size_t)entry_count);\n}\n";

std::string entry_table_source(const std::vector<routine_plan>& routines)
{
    std::vector<std::pair<uint32_t, uint32_t>> rows;
    std::string s = "// The entry table: every 68000 address at which a routine may be entered, "
                    "ascending.\n#include \"generated/program.h\"\n\n";
    for (const routine_plan& r : routines) {
        s += "void routine_" + hex6(r.name) + "(void);\n";
        for (uint32_t e : r.entries)
            rows.push_back({e, r.name});
    }
    std::sort(rows.begin(), rows.end());
    if (rows.empty())
        return s + "\n// No rows: C++ has no empty arrays, so one zeroed row stands here.\n"
                   "const native_entry entry_table[1] = {};\nconst uint64_t entry_count = 0;\n";
    s += "\nconst native_entry entry_table[] = {\n";
    for (const auto& row : rows)
        s += "    {0x" + hex6(row.first) + ", routine_" + hex6(row.second) + "},\n";
    s += "};\nconst uint64_t entry_count = " + std::to_string(rows.size()) + ";\n";
    return s;
}

int write_failed(const std::string& path, int error)
{
    std::fprintf(stderr, "error: cannot write %s: %s\n", path.c_str(), std::strerror(error));
    return -1;
}

// Writes path only when its content differs, through a temporary file renamed over it; a write
// that fails removes the temporary file and names the reason.
int write_if_changed(const std::string& path, const std::string& content)
{
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        std::string old;
        char buf[65536];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            old.append(buf, n);
        std::fclose(f);
        if (old == content)
            return 0;
    }
    std::string tmp = path + ".tmp";
    std::FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f)
        return write_failed(path, errno);
    errno = 0;
    int error = 0;
    if (std::fwrite(content.data(), 1, content.size(), f) != content.size() ||
        std::fflush(f) != 0)
        error = errno != 0 ? errno : EIO;
    if (std::fclose(f) != 0 && error == 0)
        error = errno;
    if (error == 0 && std::rename(tmp.c_str(), path.c_str()) != 0)
        error = errno;
    if (error != 0) {
        std::remove(tmp.c_str());
        return write_failed(path, error);
    }
    return 0;
}

// Makes the output folder unless it exists; a file in its place is no folder.
int make_folder(const char* dir)
{
    struct stat st;
    int error = 0;
    if (mkdir(dir, 0777) != 0) {
        error = errno;
        if (error == EEXIST)
            error = stat(dir, &st) == 0 && S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    }
    if (error != 0) {
        std::fprintf(stderr, "error: cannot create %s: %s\n", dir, std::strerror(error));
        return -1;
    }
    return 0;
}

// Seeds: every exception vector page 0 can show (the system ROM's vectors 0 to 31, the program
// ROM's 0 to 63, whose TRAP vectors page 0 always shows from the program ROM).
void vector_seeds(const code_image* img, std::vector<uint32_t>* seeds)
{
    auto be32 = [](const uint8_t* p) {
        return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
    };
    for (int v = 0; v < 32; v++)
        if (v != 0) // vector 0 is the initial stack pointer
            seeds->push_back(be32(img->sysrom + 4 * v) & 0xFFFFFF);
    for (int v = 0; v < 64; v++)
        if (v != 0 && 4 * (uint64_t)v + 4 <= img->prom_size)
            seeds->push_back(be32(img->prom + 4 * v) & 0xFFFFFF);
}

} // namespace

int translate_main(int argc, char** argv, const game_descriptor* const* games, size_t game_count)
{
    // A write past a file-size limit fails with EFBIG and is reported like any other.
    std::signal(SIGXFSZ, SIG_IGN);
    translate_options opt;
    int parsed = parse_options(argc, argv, games, game_count, &opt);
    if (parsed != 0)
        return parsed > 0 ? 0 : 2;

    // The misses lists first: a bad one stops the run before anything is read or written.
    std::vector<uint32_t> seeds;
    for (const char* m : opt.misses)
        if (read_misses(m, &seeds) != 0)
            return 1;

    // The whole set is checked as the runtime checks it, so that what translates also runs;
    // only the program ROM and the system ROM are kept.
    const game_descriptor* game = opt.game;
    rom_set set;
    if (rom_load_set(opt.rom_path, opt.bios_path, opt.bios_file, game, &set) != 0)
        return 1;
    unsigned char* prom = set.program;
    unsigned char* sys = set.system;
    set.program = set.system = nullptr;
    rom_free_set(&set);
    uint64_t digest = rom_code_digest(prom, game->program_size, sys);
    code_image img = {prom, game->program_size, sys};
    code_set_image(&img);
    vector_seeds(&img, &seeds);

    code.clear();
    std::set<uint32_t> entries = discover(seeds);
    std::vector<routine_plan> routines = form_routines(&entries);
    std::vector<helper_kind> kinds = load_kinds();

    // Units: each routine goes to the unit its name hashes to, which spreads them evenly and
    // keeps every other routine where it was when a misses round adds or changes one, so that
    // a rebuild recompiles only the units whose routines changed.
    std::vector<std::string> bodies(UNIT_COUNT);
    std::vector<std::set<std::string>> unit_kinds(UNIT_COUNT);
    for (const routine_plan& r : routines) {
        uint32_t unit = (r.name * 2654435761u) >> 28;
        bodies[unit] += "\n" + emit_routine(&r, &code, &unit_kinds[unit]);
    }

    if (make_folder(opt.out_dir) != 0)
        return 1;
    std::string dir = opt.out_dir;
    size_t copies = 0;
    for (int u = 0; u < UNIT_COUNT; u++) {
        std::vector<bool> used(kinds.size(), false);
        for (size_t k = kinds.size(); k-- > 0;) {
            if (!used[k] && !unit_kinds[u].count(kinds[k].name))
                continue;
            used[k] = true;
            for (size_t d : kinds[k].uses)
                used[d] = true;
        }
        char name[32];
        std::snprintf(name, sizeof name, "unit%02d.cpp", u + 1);
        std::string s = "// Generated by quillon-translate from the " + std::string(game->short_name) +
                        " ROM set: routine unit " + std::to_string(u + 1) + " of " +
                        std::to_string(UNIT_COUNT) + ".\n#include \"generated/native_contract.h\"\n";
        for (size_t k = 0; k < kinds.size(); k++) {
            if (!used[k])
                continue;
            s += "\n" + kinds[k].text;
            copies++;
        }
        s += bodies[u];
        // The first file that cannot be written ends the run: the rest would fail alike.
        if (write_if_changed(dir + "/" + name, s) != 0)
            return 1;
    }
    if (write_if_changed(dir + "/entry_table.cpp", entry_table_source(routines)) != 0 ||
        write_if_changed(dir + "/game.cpp", descriptor_source(game, digest)) != 0 ||
        write_if_changed(dir + "/main.cpp", main_source) != 0)
        return 1;
    size_t rows = 0;
    for (const routine_plan& r : routines)
        rows += r.entries.size();
    std::fprintf(stderr, "[translate] %s: %zu routines, %zu entry points, %d units, %zu helper copies\n",
                 game->short_name, routines.size(), rows, UNIT_COUNT, copies);
    return 0;
}
