#pragma once
// SystemServices: the platform's message box, opening a web address and the
// notice that a file was saved. Each call is recorded in the event log first,
// then handed to its presenter, if one is set (the desktop player draws message
// boxes itself; the headless hosts leave them empty).
//
// Events (after "t" and "kind"):
//   messageBox {"message": M, "title": T}
//   url        {"address": A}
//   file       {"op": "saved", "name": N, "path": P}
//              {"op": "failed", "name": N, "path": P}  (the file could not be written)

#include <functional>
#include <string>
#include <utility>

namespace engine {

class EventLog;

class SystemServices {
  public:
    using MessageBoxPresenter =
        std::function<void(const std::string& message, const std::string& title)>;
    using UrlOpener = std::function<void(const std::string& address)>;

    explicit SystemServices(EventLog& log) : log_(log) {}

    void messageBox(const std::string& message, const std::string& title);
    void openUrl(const std::string& address);
    void fileSaved(const std::string& name, const std::string& path);
    void fileSaveFailed(const std::string& name, const std::string& path);

    // Either may be empty.
    void setMessageBoxPresenter(MessageBoxPresenter presenter) {
        presenter_ = std::move(presenter);
    }
    void setUrlOpener(UrlOpener opener) { urlOpener_ = std::move(opener); }

  private:
    EventLog& log_;
    MessageBoxPresenter presenter_;
    UrlOpener urlOpener_;
};

}  // namespace engine
