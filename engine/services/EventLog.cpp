#include "engine/services/EventLog.h"

#include <utility>

namespace engine {

void EventLog::record(const std::string& kind, Json::Object fields) {
    Json::Object members;
    members.reserve(fields.size() + 2);
    members.emplace_back("t", time_);
    members.emplace_back("kind", kind);
    for (auto& field : fields)
        members.push_back(std::move(field));

    if (!keeping_) {
        if (observer_) observer_(Json(std::move(members)));
        return;
    }
    if (!observer_) {
        events_.emplace_back(std::move(members));
        return;
    }
    // The observer gets its own copy: it may record in turn, which can move
    // the stored events.
    Json event(std::move(members));
    events_.push_back(event);
    observer_(event);
}

std::vector<Json> EventLog::ofKind(const std::string& kind) const {
    std::vector<Json> matching;
    for (const Json& event : events_)
        if (event.get("kind").asString() == kind) matching.push_back(event);
    return matching;
}

}  // namespace engine
