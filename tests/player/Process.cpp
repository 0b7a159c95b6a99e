/*
 * Starts programs with posix_spawnp, follows them until they end, and supplies the file, folder
 * and clock helpers around them. A child's end is noticed by polling: isRunning reaps it and
 * stores the status, and the signalling, waiting and stopping methods all go through it.
 */
#include "player/Process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// POSIX leaves this declaration to the program.
extern char** environ;

std::optional<ChildProcess> ChildProcess::start(const Setup& setup, std::string& error) {
    if (setup.arguments.empty()) {
        error = "no program";
        return std::nullopt;
    }
    // A map lets the caller's entries replace inherited ones of the same name instead of adding
    // duplicates.
    std::map<std::string, std::string> environment;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        size_t equals = text.find('=');
        if (equals != std::string::npos)
            environment[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& [name, value] : setup.environment)
        environment[name] = value;
    std::vector<std::string> environmentText;
    for (const auto& [name, value] : environment)
        environmentText.push_back(name + "=" + value);

    // These are pointers into the strings of setup and environmentText, so neither may change
    // before the spawn. Both lists must end with a null pointer.
    std::vector<char*> argv, envp;
    for (const std::string& argument : setup.arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    for (const std::string& entry : environmentText)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string output = setup.outputPath.empty() ? "/dev/null" : setup.outputPath;
    std::string input = setup.inputPath.empty() ? "/dev/null" : setup.inputPath;
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    // The file is opened for appending and not emptied, so earlier output stays in it.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND,
                                     0644);
    // The actions run in order: standard output must be opened first for standard error to share
    // it.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // Every other descriptor of ours stays out of the child, but the one
    // asked for, which keeps its number.
    if (setup.keepDescriptor >= 0) {
        int flags = fcntl(setup.keepDescriptor, F_GETFD);
        fcntl(setup.keepDescriptor, F_SETFD, flags & ~FD_CLOEXEC);
    }
    pid_t pid = -1;
    // The error comes back as the result and not in errno, hence strerror(result) below.
    int result = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        error = "cannot start " + setup.arguments[0] + ": " + std::strerror(result);
        return std::nullopt;
    }
    return ChildProcess(pid);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), status_(other.status_) {
    // The moved-from object gives up the process, so its destructor won't stop it.
    other.pid_ = -1;
}

ChildProcess::~ChildProcess() {
    if (pid_ > 0) stop();
}

// Once the child is reaped its pid may go to another process. The stored status therefore ends all
// further waits and signals.
bool ChildProcess::isRunning() {
    if (pid_ <= 0 || status_) return false;
    int status = 0;
    pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == 0) return true;
    // A normal exit keeps its code; a death by SIGKILL, signal 9, gives 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
}

void ChildProcess::signal(int number) {
    if (isRunning()) kill(pid_, number);
}

std::optional<int> ChildProcess::waitForExit(double timeoutSeconds) {
    waitUntil(timeoutSeconds, [this] { return !isRunning(); });
    return status_;
}

void ChildProcess::stop() {
    if (!isRunning()) return;
    kill(pid_, SIGTERM);
    // This tests whether there is a status at all, so an exit code of 0 counts as ended too.
    if (waitForExit(10)) return;
    kill(pid_, SIGKILL);
    waitForExit(10);
}

TemporaryFolder::TemporaryFolder() {
    // mkdtemp writes the chosen name into this array, so it can't be a constant string. On failure
    // path_ stays empty and the destructor removes nothing.
    char pattern[] = "/tmp/zestora-player-test-XXXXXX";
    if (mkdtemp(pattern)) path_ = pattern;
}

TemporaryFolder::~TemporaryFolder() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string readWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool writeWholeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// The steady clock ignores changes to the system time; only differences between two readings mean
// anything.
double monotonicSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double secondsSince(double start) {
    return monotonicSeconds() - start;
}

void sleepSeconds(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}
