/*
 * Runs a child process with a socket as its keyboard and a pipe for both its output and its
 * errors. The waits share one deadline, which is set at the start. What read_more() fetches
 * collects in output_, and awaited_ marks the end of the last match, so texts must be awaited in
 * the order in which they are printed. Failures go through fail(), which throws with the
 * transcript.
 */
#include "tests/support/process.h"

#include "tests/support/files.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

using std::chrono::steady_clock;

namespace {

[[noreturn]] void become(command_line& command, int input, int output) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The copies made by dup2 stay open across the exec, while the originals are marked
    // close-on-exec.
    dup2(input, STDIN_FILENO);
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
    // One element more than there are words: it stays null and ends the list for execvp.
    std::vector<char*> arguments(command.size() + 1);
    for (size_t i = 0; i < command.size(); ++i) {
        arguments[i] = command[i].data();
    }
    execvp(command[0].c_str(), arguments.data());
    // Reached only if execvp fails. The message goes into the pipe and so into the parent's
    // transcript; _exit then leaves without running the exit handlers inherited from the parent.
    perror(command[0].c_str());
    _exit(127);
}

} // namespace

command_line operator+(command_line left, const command_line& right) {
    left.insert(left.end(), right.begin(), right.end());
    return left;
}

process::process(command_line command, std::chrono::seconds limit)
    : command_(std::move(command)), deadline_(steady_clock::now() + limit) {
    // QEMU drops what it cannot write at once, so the pipe is big. A socket raises no SIGPIPE.
    int keyboard[2];
    int screen[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, keyboard) != 0 ||
        pipe2(screen, O_CLOEXEC) != 0 || fcntl(screen[1], F_SETPIPE_SZ, 1 << 20) < 0 ||
        (id_ = fork()) < 0) {
        fail("cannot start");
    }
    if (id_ == 0) {
        become(command_, keyboard[1], screen[1]);
    }
    // If the parent kept the pipe's writing end open, read_more() would not see the end of the
    // output.
    close(keyboard[1]);
    close(screen[1]);
    keyboard_ = keyboard[0];
    screen_ = screen[0];
}

process::~process() {
    // wait_for_exit() sets the id to 0 once the child is reaped. Signalling 0 would hit this whole
    // process group.
    if (id_ > 0) {
        kill(id_, SIGKILL);
        waitpid(id_, nullptr, 0);
    }
    close(keyboard_);
    close(screen_);
}

bool process::read_more() {
    // Rounded up, so that a remaining 0.4 ms counts as 1 and not as a passed deadline.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - steady_clock::now());
    pollfd request{.fd = screen_, .events = POLLIN, .revents = 0};
    if (left.count() <= 0 || poll(&request, 1, static_cast<int>(left.count())) <= 0) {
        fail("the deadline passed");
    }
    char buffer[4096];
    const ssize_t count = read(screen_, buffer, sizeof buffer);
    if (count > 0) {
        output_.append(buffer, static_cast<size_t>(count));
    }
    return count > 0;
}

void process::wait_for(std::string_view text) {
    // Searching again from awaited_ also finds a text that arrived in two pieces, or before this
    // call.
    while (output_.find(text, awaited_) == std::string::npos) {
        if (!read_more()) {
            fail("ended without printing \"" + std::string(text) + "\"");
        }
    }
    awaited_ = output_.find(text, awaited_) + text.size();
}

void process::wait_for_file(const std::filesystem::path& path) const {
    while (!exists(path)) {
        if (steady_clock::now() > deadline_) {
            fail("has not made " + path.string());
        }
        usleep(10'000);
    }
}

void process::type(std::string_view keys) {
    if (send(keyboard_, keys.data(), keys.size(), MSG_NOSIGNAL) != std::ssize(keys)) {
        fail("takes no input");
    }
}

int process::wait_for_exit() {
    // The output is drained first, since a child that is blocked on a full pipe would not exit.
    while (read_more()) {
    }
    int status = 0;
    waitpid(std::exchange(id_, 0), &status, 0);
    // A child that was ended by a signal has no exit status and gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string process::transcript() const {
    std::string text;
    for (const std::string& word : command_) {
        text += word.find_first_of(" \"\\") == std::string::npos ? word + " " : "'" + word + "' ";
    }
    return text + "\n" + output_;
}

void process::fail(const std::string& reason) const {
    keep_temporary_files();
    throw std::runtime_error(reason + ":\n" + transcript());
}

std::string run_program(const command_line& command) {
    process program(command);
    if (program.wait_for_exit() != 0) {
        program.fail("failed");
    }
    return program.output();
}
