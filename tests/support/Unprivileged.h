#pragma once
// Permission cases need a user without root's rights: root reads a file of
// mode 000 and writes into a read-only folder. CI runs as root, so a test
// runs such a case in a child process that has dropped to "nobody" first;
// run as any other user, the child simply keeps that user.

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace grelt::test {

class Unprivileged {
public:
    Unprivileged() {
        if (::geteuid() != 0) {
            m_uid = ::geteuid();
            m_gid = ::getegid();
            return;
        }
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr) {
            m_unavailable = "running as root and there is no user \"nobody\" to drop to";
            return;
        }
        m_uid = nobody->pw_uid;
        m_gid = nobody->pw_gid;
        m_dropFromRoot = true;
        // Whether this machine lets root drop: some containers refuse.
        if (run([] { return 0; }) != 0) {
            m_unavailable = "running as root and cannot switch to the user \"nobody\" here";
        }
    }

    // Empty when cases can run; else why not, for the skip message.
    const std::string& unavailable() const { return m_unavailable; }
    // Whether the user differs from this process's: its files must be given over.
    bool dropsFromRoot() const { return m_dropFromRoot; }
    uid_t uid() const { return m_uid; }
    gid_t gid() const { return m_gid; }

    // Runs `body` in a child process as the user; its result is the child's
    // exit status (-1 when it did not exit normally, 126 when the user could
    // not be taken). A program the child starts (std::system) runs as the
    // user too.
    int run(const std::function<int()>& body) const {
        const pid_t child = ::fork();
        if (child < 0) return -1;
        if (child == 0) {
            if (m_dropFromRoot &&
                (::setgroups(0, nullptr) != 0 || ::setgid(m_gid) != 0 || ::setuid(m_uid) != 0 || ::geteuid() == 0)) {
                ::_exit(126);
            }
            ::_exit(body());
        }
        int status = 0;
        if (::waitpid(child, &status, 0) != child) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Makes `path` and everything under it the user's, so that the child
    // may use what the test prepared as root.
    void giveOver(const std::filesystem::path& path) const {
        if (!m_dropFromRoot) return;
        (void)::lchown(path.c_str(), m_uid, m_gid);
        std::error_code ec;
        if (!std::filesystem::is_directory(std::filesystem::symlink_status(path, ec))) return;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path, ec)) {
            (void)::lchown(entry.path().c_str(), m_uid, m_gid);
        }
    }

private:
    uid_t m_uid = 0;
    gid_t m_gid = 0;
    bool m_dropFromRoot = false;
    std::string m_unavailable;
};

} // namespace grelt::test
