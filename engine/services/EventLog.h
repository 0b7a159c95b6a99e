#pragma once
// EventLog: the one record of every observable effect (sound, music, message
// boxes, opened addresses, saved files). Services append to it; tests and the
// headless runner read it. Each event is a JSON object whose first two members
// are "t" (the clock time when it happened) and "kind".

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/Json.h"

namespace engine {

class EventLog {
  public:
    // The director sets the clock time before each frame's work.
    void setTime(double seconds) { time_ = seconds; }
    double time() const { return time_; }

    // Appends {"t": time, "kind": kind, <fields in their order>}.
    void record(const std::string& kind, Json::Object fields = {});

    // Empty while events are not kept.
    const std::vector<Json>& events() const { return events_; }
    std::vector<Json> ofKind(const std::string& kind) const;
    void clear() { events_.clear(); }

    // Whether recorded events are kept for events() (they are by default).
    // A host that never reads them back keeps none, so a long session does
    // not grow by its record; the observer still sees every event.
    void setKeeping(bool keep) {
        keeping_ = keep;
        if (!keep) events_ = {};
    }

    // Called after each record with the new event (the desktop player shows
    // notices from it); may be empty. The observer may itself record.
    void setObserver(std::function<void(const Json&)> observer) { observer_ = std::move(observer); }

  private:
    double time_ = 0;
    std::vector<Json> events_;
    bool keeping_ = true;
    std::function<void(const Json&)> observer_;
};

}  // namespace engine
