// A program a test starts and reads from, for tests of programs that run
// until something happens to them (a window taken away, a server stopped).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace zorva_test {

// A program started by the test, its standard output read through a pipe;
// killed if it is still running when the object goes.
class ChildProcess {
public:
    using Clock = std::chrono::steady_clock;

    // The program (looked for on PATH) with the arguments and this process's
    // environment plus `extraEnvironment` ("NAME=value"); its standard error
    // goes to the file `errors`, its output (or the descriptor `outputFd`,
    // for a program that says what it has to say there) to the pipe.
    ChildProcess(const std::vector<std::string>& args, const std::vector<std::string>& extraEnvironment,
                 const std::filesystem::path& errors, int outputFd = 1) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], outputFd);
        posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> environment = extraEnvironment;
        for (char** e = environ; *e != nullptr; ++e) {
            const std::string entry = *e;
            const std::string name = entry.substr(0, entry.find('=') + 1);
            bool replaced = false;
            for (const std::string& extra : extraEnvironment) replaced = replaced || extra.rfind(name, 0) == 0;
            if (!replaced) environment.push_back(entry);
        }
        std::vector<char*> argv;
        std::vector<std::string> argStorage = args;
        for (std::string& arg : argStorage) argv.push_back(arg.data());
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& e : environment) envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        m_out = fds[0];
    }
    ~ChildProcess() {
        if (m_out >= 0) ::close(m_out);
        if (m_pid > 0 && !m_status) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return m_pid > 0; }

    // Sends the program a signal while it runs; false once it has ended.
    bool signal(int number) { return m_pid > 0 && !m_status && ::kill(m_pid, number) == 0; }

    // The next line of output; nothing once the output ended or nothing came
    // before the deadline.
    std::optional<std::string> line(Clock::time_point deadline) {
        for (;;) {
            if (const std::size_t end = m_buffer.find('\n'); end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return line;
            }
            if (!fill(deadline)) return std::nullopt;
        }
    }
    // Reads until the output ends (the program closed it, as it does when
    // it exits); false when it has not by the deadline.
    bool drain(Clock::time_point deadline) {
        while (fill(deadline)) m_buffer.clear();
        return m_ended;
    }
    // The exit status, once the program has ended (waits for it); -1 for
    // one that a signal ended.
    int status() {
        if (!m_status) {
            int raw = 0;
            ::waitpid(m_pid, &raw, 0);
            m_status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        }
        return *m_status;
    }

private:
    bool fill(Clock::time_point deadline) {
        if (m_ended) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd ready{m_out, POLLIN, 0};
        if (left <= 0 || ::poll(&ready, 1, static_cast<int>(left)) <= 0) return false;
        char bytes[4096];
        const ssize_t n = ::read(m_out, bytes, sizeof bytes);
        if (n <= 0) {
            m_ended = true;
            return false;
        }
        m_buffer.append(bytes, static_cast<std::size_t>(n));
        return true;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_buffer;
    bool m_ended = false;
    std::optional<int> m_status;
};

// An X server without a screen, of the size given ("WxHxDEPTH"), on a
// display number it picks itself; gone with the object.
class VirtualDisplay {
public:
    VirtualDisplay(const std::filesystem::path& errors, const std::string& screen, std::chrono::seconds patience)
        : m_server({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp"}, {}, errors, 3) {
        if (const std::optional<std::string> number = m_server.line(ChildProcess::Clock::now() + patience)) {
            m_name = ":" + *number;
        }
    }
    // ":N", or empty when the server did not start.
    const std::string& name() const { return m_name; }

private:
    ChildProcess m_server;
    std::string m_name;
};

} // namespace zorva_test
