// gameserver: the game server on this machine, so that a player meets what
// the game only offers online (the daily gift and the loot box it opens, the
// daily quests) without a server elsewhere.
//
//   gameserver [OPTIONS]                             serves until stopped
//   gameserver [OPTIONS] -- PROGRAM [ARGS...]        runs PROGRAM ARGS --server URL
//                                                    while it serves, passes it SIGTERM,
//                                                    SIGINT and SIGHUP, and ends with it
//   OPTIONS: --port N, --key-file FILE, --now TIME
//
// It listens on 127.0.0.1 only, at port 8642 unless told otherwise (0: one
// the system picks), and says where on its first line. The login key it
// shares with the game is the build's (the game's build setting), or the
// first line of FILE for a game built with another; it is never printed.
// Its time is the system clock's, or a clock that starts at TIME
// ("2024-03-05T12:00:00Z") and runs from there: the same day's gift and
// quests whatever day a scripted run is played on.
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>

#include "game/online/LoginToken.h"
#include "tools/gameserver/LoopbackGameServer.h"

extern char** environ;

namespace {

constexpr int kDefaultPort = 8642;

struct Options {
    int port = kDefaultPort;
    std::string keyFile;
    std::int64_t clockOffset = 0;
    std::vector<std::string> program;
};

int usage(const std::string& why) {
    std::fprintf(stderr,
                 "gameserver: %s\nusage: gameserver [--port N] [--key-file FILE] [--now TIME] [-- PROGRAM [ARGS...]]\n",
                 why.c_str());
    return 2;
}

std::optional<int> parsePort(const std::string& text) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    const int port = std::stoi(text);
    return port <= 65535 ? std::optional<int>(port) : std::nullopt;
}

// The key's text: the file's first line without its line end; empty when
// the file cannot be read or has none.
std::string readKey(const std::string& path) {
    std::ifstream file(path);
    std::string key;
    std::getline(file, key);
    if (!key.empty() && key.back() == '\r') key.pop_back();
    return key;
}

// Runs the program with the server's address added, and answers its exit
// status (128 + the signal for one that a signal ended); -1 when it could
// not be started. The signals in `passed` (blocked in this thread, as is
// SIGCHLD) are passed on to it as they come, and it is waited for.
int runProgram(const std::vector<std::string>& program, const std::string& url, const sigset_t& passed) {
    std::vector<std::string> args = program;
    args.push_back("--server");
    args.push_back(url);
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    // A group of its own: Ctrl+C at a terminal, or a kill of this process's
    // group, reaches the program once, through this process, rather than
    // twice (the game takes the same signal again as an order to stop at
    // once, unsaved).
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    pid_t child = 0;
    const int failed = posix_spawnp(&child, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0) {
        return -1;
    }
    sigset_t waited = passed;
    sigaddset(&waited, SIGCHLD);
    for (;;) {
        int signal = 0;
        if (sigwait(&waited, &signal) != 0) continue;
        if (signal != SIGCHLD) {
            ::kill(child, signal);
            continue;
        }
        int status = 0;
        pid_t done = 0;
        while ((done = waitpid(child, &status, WNOHANG)) < 0 && errno == EINTR) {
        }
        if (done == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
}

} // namespace

int main(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            for (int j = i + 1; j < argc; ++j) options.program.push_back(argv[j]);
            if (options.program.empty()) return usage("no program after --");
            break;
        }
        if ((arg == "--port" || arg == "--key-file" || arg == "--now") && i + 1 >= argc) {
            return usage(arg + " needs a value");
        }
        if (arg == "--port") {
            const std::optional<int> port = parsePort(argv[++i]);
            if (!port) return usage(std::string("not a port: ") + argv[i]);
            options.port = *port;
        } else if (arg == "--key-file") {
            options.keyFile = argv[++i];
        } else if (arg == "--now") {
            const std::optional<std::int64_t> start =
                zorva::gameserver::LoopbackGameServer::secondsSince1970(argv[++i]);
            if (!start) return usage(std::string("not a time like 2024-03-05T12:00:00Z: ") + argv[i]);
            options.clockOffset = *start - static_cast<std::int64_t>(std::time(nullptr));
        } else {
            return usage("unknown option " + arg);
        }
    }
    std::string key = zorva::loginSigningKey();
    if (!options.keyFile.empty()) {
        key = readKey(options.keyFile);
        if (key.empty()) {
            std::fprintf(stderr, "gameserver: no key in %s\n", options.keyFile.c_str());
            return 2;
        }
    }

    // Ctrl+C, a polite kill and a hang-up are waited for, not taken as they
    // come: the server's threads inherit the mask, so this thread hears
    // them. So is a program's end.
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    sigaddset(&stop, SIGHUP);
    sigset_t blocked = stop;
    sigaddset(&blocked, SIGCHLD);
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);

    zorva::gameserver::LoopbackGameServer server(std::move(key), zorva::kLoginTokenIssuer, options.port);
    if (server.port() <= 0) {
        std::fprintf(stderr, "gameserver: cannot listen at 127.0.0.1:%d\n", options.port);
        return 1;
    }
    server.useSystemClock(options.clockOffset);
    server.setRecording(false);
    std::printf("gameserver: serving %s\n", server.url().c_str());
    std::fflush(stdout);

    if (!options.program.empty()) {
        const int status = runProgram(options.program, server.url(), stop);
        if (status < 0) {
            std::fprintf(stderr, "gameserver: cannot run %s\n", options.program.front().c_str());
            return 1;
        }
        return status;
    }
    std::printf("gameserver: play online with  zorva --server %s  (Ctrl+C stops the server)\n", server.url().c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
    return 0;
}
