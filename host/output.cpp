// The host's per-run and per-frame output: the ffmpeg encoder pipe for --record, the window of
// a non-headless run, the sound-device queue, and the ordered close at the end of the run.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "host/host.h"
#include "host/host_internal.h"
#include "host/outfile.h"
#include "startup/runtime.h"

extern char** environ;

int host_headless = 0;
int host_mute = 0;
int host_output_failed = 0;
FILE* record_pipe = nullptr;

static pid_t record_pid = -1;
static std::string record_path_name; // for messages; the caller's text need not outlive the call
static int record_reported = 0; // the recording's one error line has been printed

// Hand-offs so far, and the number of the last frame that ran before the current one: the frame
// whose picture and sound the outputs are taking. A hand-off that reported a quit is followed by
// the end of run's, which hands the same picture over again.
static long host_calls = 0;
static long host_last_frame = -1;
static int host_quit_seen = 0;

enum { AUDIO_PIECE_BYTES = 16384 };
static uint8_t host_audio_piece[AUDIO_PIECE_BYTES];

// Starts ffmpeg directly (no shell) reading raw BGRA frames from a pipe; the output path is
// passed as one argument whatever characters it holds. A path that begins with "-" would be
// read by ffmpeg as an option, so it goes as "./-..." instead, which names the same file.
// 0 on success.
static int record_start(const char* path)
{
    record_path_name = path;
    static std::string dotted;
    if (path[0] == '-') {
        dotted = std::string("./") + path;
        path = dotted.c_str();
    }
    // Both ends close on exec: the encoder gets only the read end, as its standard input. Were
    // it to inherit the write end too, it would never see its input end.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    record_reported = 0;
    const char* argv[] = {
        "ffmpeg",
        "-loglevel", "error",
        "-y",
        "-f", "rawvideo",
        "-pixel_format", "bgra",
        "-video_size", "320x224",
        "-framerate", "59.185606",
        "-i", "-",
        "-vf", "scale=640:448:flags=neighbor",
        "-c:v", "libx264",
        "-pix_fmt", "yuv420p",
        "-crf", "18",
        path,
        nullptr,
    };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
    // The encoder gets the default SIGPIPE back, whatever this process does with it. It runs in
    // its own process group, so that Ctrl-C at the terminal stops only this program, which then
    // ends the recording properly by closing the pipe.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    int rc = posix_spawnp(&record_pid, "ffmpeg", &actions, &attr, (char* const*)argv, environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[0]);
    if (rc != 0) {
        close(fds[1]);
        record_pid = -1;
        return -1;
    }
    record_pipe = fdopen(fds[1], "wb");
    if (!record_pipe) {
        close(fds[1]);
        waitpid(record_pid, nullptr, 0);
        record_pid = -1;
        return -1;
    }
    setvbuf(record_pipe, nullptr, _IONBF, 0); // each frame goes out as one write
    // An encoder that exits early closes the pipe; the writes that follow must fail with EPIPE
    // instead of killing the run.
    signal(SIGPIPE, SIG_IGN);
    return 0;
}

static long host_frame_for_messages(void)
{
    return host_last_frame < 0 ? 0 : host_last_frame;
}

// The recording will not be complete: one line says so, and the run's status will say it too.
static void record_report(const char* what, int value)
{
    host_output_failed = 1;
    if (record_reported)
        return;
    record_reported = 1;
    fprintf(stderr, "error: ffmpeg %s", what);
    if (value >= 0)
        fprintf(stderr, " %d", value);
    fprintf(stderr, " at frame %ld; %s is incomplete\n", host_frame_for_messages(),
            record_path_name.c_str());
}

// Ends the encoder's input and waits for it to exit.
static void record_finish(void)
{
    if (record_pipe) {
        fclose(record_pipe);
        record_pipe = nullptr;
    }
    if (record_pid < 0)
        return;
    int status = 0;
    pid_t got;
    while ((got = waitpid(record_pid, &status, 0)) < 0 && errno == EINTR) {
    }
    record_pid = -1;
    if (got < 0)
        return;
    if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
        record_report("exited with status", WEXITSTATUS(status));
    else if (WIFSIGNALED(status))
        record_report("was ended by signal", WTERMSIG(status));
}

void host_abandon_record(void)
{
    record_reported = 1; // start-up has failed and says why; the encoder's end adds nothing
    record_finish();
}

// The first write to the WAV file that failed ends the file there, header and all, so that what
// it holds stays readable; the run goes on without it.
static void wav_check(void)
{
    if (!wav_file || !ferror(wav_file))
        return;
    fprintf(stderr, "error: cannot write %s at frame %ld\n", wav_path, host_frame_for_messages());
    host_output_failed = 1;
    wav_finish();
}

int host_open(const char* title, int scale, int fullscreen, int headless, const char* record_path)
{
    host_headless = headless;
    host_output_failed = 0;
    host_calls = 0;
    host_last_frame = -1;
    host_quit_seen = 0;
    if (record_path && record_start(record_path) != 0) {
        fprintf(stderr, "error: cannot start ffmpeg for --record\n");
        return -1;
    }
    if (headless)
        return 0;
    int rc = host_init_sdl(title, scale, fullscreen);
    if (rc != 0)
        host_abandon_record(); // the run will not start: leave no encoder running
    return rc;
}

int host_output_frame(const uint32_t* frame, input_state* in)
{
    if (!host_quit_seen)
        host_last_frame = host_calls - 1;
    host_calls++;
    wav_check();
    if (frame && record_pipe) {
        // A short write means the encoder has stopped reading: the recording ends here, and the
        // run goes on.
        if (fwrite(frame, 4, SCREEN_WIDTH * SCREEN_HEIGHT, record_pipe) !=
            (size_t)(SCREEN_WIDTH * SCREEN_HEIGHT)) {
            record_report("stopped reading", -1);
            fclose(record_pipe);
            record_pipe = nullptr;
        }
    }
    if (host_headless)
        return 1;
    int go_on = host_present_and_poll(frame, in);
    if (!go_on)
        host_quit_seen = 1;
    return go_on;
}

void host_set_mute(void)
{
    host_mute = 1;
}

double host_audio_bytes_per_second(const SDL_AudioSpec* spec)
{
    return (double)spec->channels * (double)(SDL_AUDIO_BITSIZE(spec->format) / 8) *
           (double)spec->freq;
}

void host_queue_audio(const stereo_frame* frames, size_t n)
{
    if (host_audio_device == 0 || !host_audio_stream || n == 0)
        return;
    if (SDL_AudioStreamPut(host_audio_stream, frames, (int)(4 * n)) < 0)
        return;
    int available = SDL_AudioStreamAvailable(host_audio_stream);
    if (available <= 0)
        return;
    double bytes_per_second = host_audio_bytes_per_second(&host_audio_spec);
    // Bound the latency: when the device lags too far behind, drop what is queued.
    if (SDL_GetQueuedAudioSize(host_audio_device) > (Uint32)(bytes_per_second * 0.15))
        SDL_ClearQueuedAudio(host_audio_device);
    while (available > 0) {
        int want = available < AUDIO_PIECE_BYTES ? available : AUDIO_PIECE_BYTES;
        int got = SDL_AudioStreamGet(host_audio_stream, host_audio_piece, want);
        if (got <= 0 || SDL_QueueAudio(host_audio_device, host_audio_piece, (Uint32)got) != 0)
            break;
        available -= got;
    }
    // Start playing once enough is queued to ride out the frame-to-frame jitter.
    if (!host_audio_started &&
        SDL_GetQueuedAudioSize(host_audio_device) >= (Uint32)(bytes_per_second * 0.06)) {
        SDL_PauseAudioDevice(host_audio_device, 0);
        host_audio_started = 1;
    }
}

void host_close(void)
{
    record_finish();
    wav_check();
    if (wav_file && wav_finish() != 0) {
        fprintf(stderr, "error: cannot write %s at frame %ld\n", wav_path,
                host_frame_for_messages());
        host_output_failed = 1;
    }
    if (!host_headless)
        host_shutdown();
}
