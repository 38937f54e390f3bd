#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

using command_line = std::vector<std::string>;

command_line operator+(command_line left, const command_line& right);

/// A running program. It is killed when this goes out of scope. A wait that passes the deadline
/// throws, with the command and its output so far.
class process {
public:
    explicit process(command_line command, std::chrono::seconds limit = std::chrono::seconds(150));
    process(const process&) = delete;
    process& operator=(const process&) = delete;
    ~process();

    /// Returns once `text` appears behind the last one awaited; throws if the program ends first.
    void wait_for(std::string_view text);
    void wait_for_file(const std::filesystem::path& path) const;
    void type(std::string_view keys);

    /// Returns the exit status.
    int wait_for_exit();

    /// Standard output and standard error together.
    const std::string& output() const { return output_; }

    /// The command as it would be typed into a shell, and its output so far.
    std::string transcript() const;

    /// Throws, and keeps the temporary files so that the command can be repeated by hand.
    [[noreturn]] void fail(const std::string& reason) const;

private:
    bool read_more();

    command_line command_;
    std::chrono::steady_clock::time_point deadline_;
    pid_t id_ = 0;
    int keyboard_ = -1;
    int screen_ = -1;
    std::string output_;
    size_t awaited_ = 0;
};

/// Returns the program's output; throws unless it succeeds.
std::string run_program(const command_line& command);
