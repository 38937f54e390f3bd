#include "tests/support/process.h"

#include "tests/support/files.h"

#include <csignal>
#include <cstdio>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

using std::chrono::steady_clock;

namespace {

[[noreturn]] void become(command_line& command, int channel) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    for (const int stream : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        dup2(channel, stream);
    }
    std::vector<char*> arguments(command.size() + 1);
    for (size_t i = 0; i < command.size(); ++i) {
        arguments[i] = command[i].data();
    }
    execvp(command[0].c_str(), arguments.data());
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
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0 || (id_ = fork()) < 0) {
        fail("cannot start");
    }
    if (id_ == 0) {
        become(command_, ends[1]);
    }
    close(ends[1]);
    channel_ = ends[0];
}

process::~process() {
    if (id_ > 0) {
        kill(id_, SIGKILL);
        waitpid(id_, nullptr, 0);
    }
    close(channel_);
}

bool process::read_more() {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - steady_clock::now());
    pollfd request{.fd = channel_, .events = POLLIN, .revents = 0};
    if (left.count() <= 0 || poll(&request, 1, static_cast<int>(left.count())) <= 0) {
        fail("the deadline passed");
    }
    char buffer[4096];
    const ssize_t count = read(channel_, buffer, sizeof buffer);
    if (count > 0) {
        output_.append(buffer, static_cast<size_t>(count));
    }
    return count > 0;
}

void process::wait_for(std::string_view text) {
    while (output_.find(text) == std::string::npos) {
        if (!read_more()) {
            fail("ended without printing \"" + std::string(text) + "\"");
        }
    }
}

void process::type(std::string_view keys) {
    if (send(channel_, keys.data(), keys.size(), MSG_NOSIGNAL) != std::ssize(keys)) {
        fail("takes no input");
    }
}

int process::wait_for_exit() {
    while (read_more()) {
    }
    int status = 0;
    waitpid(std::exchange(id_, 0), &status, 0);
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
