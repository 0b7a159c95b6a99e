#pragma once
// ChildProcess: a program the player's tests start (the X server, the
// player, the runner), ended on every path: the destructor kills what is
// still running and reaps it.

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

class ChildProcess {
  public:
    struct Setup {
        std::vector<std::string> arguments;              // the program first
        std::map<std::string, std::string> environment;  // added to ours
        std::string outputPath;   // standard output and error; empty: /dev/null
        std::string inputPath;    // standard input; empty: /dev/null
        int keepDescriptor = -1;  // one more descriptor the child inherits
    };

    // Null with the reason when the program cannot be started.
    static std::optional<ChildProcess> start(const Setup& setup, std::string& error);
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ~ChildProcess();

    pid_t pid() const { return pid_; }
    bool isRunning();
    void signal(int number);
    // The exit status, or nullopt if it did not end in time. A death by a
    // signal gives 128 + the signal.
    std::optional<int> waitForExit(double timeoutSeconds);
    // SIGTERM, then SIGKILL if it does not end within a few seconds.
    void stop();

  private:
    explicit ChildProcess(pid_t pid) : pid_(pid) {}
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// A fresh folder under /tmp, removed with everything in it.
class TemporaryFolder {
  public:
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

std::string readWholeFile(const std::string& path);
bool writeWholeFile(const std::string& path, const std::string& text);
// Sleeps in small steps until the condition holds; false on timeout.
template <typename Condition>
bool waitUntil(double timeoutSeconds, Condition condition);
void sleepSeconds(double seconds);
double secondsSince(double start);
double monotonicSeconds();

template <typename Condition>
bool waitUntil(double timeoutSeconds, Condition condition) {
    double start = monotonicSeconds();
    while (true) {
        if (condition()) return true;
        if (secondsSince(start) > timeoutSeconds) return false;
        sleepSeconds(0.05);
    }
}
