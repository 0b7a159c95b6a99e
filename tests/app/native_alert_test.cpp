// The native alert registry and the recording Android bridge: which callback
// runs for which dismissal, when, and what the event log shows.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/AndroidBridge.h"
#include "app/NativeAlert.h"
#include "engine/Engine.h"
#include "engine/scene/Director.h"
#include "engine/services/EventLog.h"
#include "kit/TempFolder.h"

namespace {

using ButtonType = NativeAlert::ButtonType;

// One run of a callback. The defaulted comparison lets tests compare whole lists, and so check the
// order and number of answers too.
struct Answer {
    int tag;
    ButtonType button;
    bool operator==(const Answer&) const = default;
};

// Answers every dialog with the same id (or with none).
class FixedIdBridge : public AndroidBridge {
  public:
    // An empty optional stands for a bridge that could not show a dialog.
    explicit FixedIdBridge(std::optional<std::string> id) : id_(std::move(id)) {}
    void saveImage(const std::string&) override {}
    void openRatePage() override {}
    std::optional<std::string> showNativeAlert(const std::string&, const std::string&,
                                               const std::string&, const std::string&,
                                               const std::string&) override {
        // The id does not depend on the call, so two dialogs in a row collide on purpose.
        return id_;
    }

  private:
    std::optional<std::string> id_;
};

class NativeAlertTest : public ::testing::Test {
  protected:
    // The alert registry and the bridge are global, so both are reset before the test as well as
    // after it. Tests count on this: their first dialog gets id "1".
    NativeAlertTest() : engine_(options(folder_)) {
        NativeAlert::reset();
        setAndroidBridge(nullptr);
    }
    // Callbacks made by show() hold this fixture's pointer, so none may stay registered once it is
    // gone.
    ~NativeAlertTest() override {
        NativeAlert::reset();
        setAndroidBridge(nullptr);
    }

    // Static because it runs while engine_ is being constructed; it needs only the folder passed
    // in.
    static engine::EngineOptions options(const kit::TempFolder& folder) {
        engine::EngineOptions options;
        options.assetRoot = ZESTORA_ASSET_ROOT;
        options.writableFolder = folder.path();
        return options;
    }

    // Shows a dialog whose callback appends to answers_.
    void show(int tag, const void* owner = nullptr) {
        NativeAlert::showWithCallback(
            "Title", "Message", "No", "Yes", "", tag,
            [this](int callbackTag, ButtonType button) {
                // Stores the tag handed to the callback, not the one given to show(), so a tag
                // lost on the way would be noticed.
                answers_.push_back({callbackTag, button});
            },
            owner);
    }

    // Whole events are compared as text, which also fixes their keys and the order of those keys.
    std::vector<std::string> dumpedEvents(const std::string& kind) {
        std::vector<std::string> dumped;
        for (const engine::Json& event : engine_.events().ofKind(kind))
            dumped.push_back(event.dump());
        return dumped;
    }

    // For tests that keep the recording bridge; those that install FixedIdBridge call
    // alertDidDismiss() directly.
    RecordingAndroidBridge& recording() { return *recordingAndroidBridge(); }
    // One frame at 60 per second, enough to run the dismissals that the recording bridge has
    // queued.
    void step() { engine_.director().step(1.0 / 60); }

    // Must stay declared before engine_: members are built in this order and destroyed in reverse,
    // so the folder exists for as long as the engine that writes to it.
    kit::TempFolder folder_;
    engine::Engine engine_;
    std::vector<Answer> answers_;
};

TEST_F(NativeAlertTest, ButtonIndexReachesTheCallbackAsItsButtonType) {
    // Only -1 and -2 have a meaning of their own. The rest become OTHER, whether zero, positive
    // or, like -3, negative.
    const struct {
        int index;
        ButtonType expected;
    } table[] = {
        {-1, ButtonType::RETURN}, {-2, ButtonType::CANCEL}, {0, ButtonType::OTHER},
        {1, ButtonType::OTHER},   {-3, ButtonType::OTHER},  {42, ButtonType::OTHER},
    };
    int tag = 100;
    for (const auto& row : table) {
        SCOPED_TRACE(row.index);
        answers_.clear();
        // Tags run from 101 to 106, so an answer left from an earlier row could not pass for the
        // current one.
        show(++tag);
        ASSERT_EQ(recording().openDialogs().size(), 1u);
        std::string id = recording().openDialogs().back().id;
        ASSERT_TRUE(recording().dismissNewest(row.index));
        step();
        EXPECT_EQ(answers_, (std::vector<Answer>{{tag, row.expected}}));
        EXPECT_EQ(NativeAlert::pendingCount(), 0u);
    }
}

TEST_F(NativeAlertTest, ShowAndDismissAreRecordedWhetherOrNotACallbackWaits) {
    // With a null callback nothing is registered, yet the dialog is shown and logged. The accents
    // and the symbol check that text outside ASCII reaches the log unescaped.
    NativeAlert::showWithCallback("Café ☕", "Leave?", "No", "Yes", "", 5, nullptr);
    EXPECT_EQ(NativeAlert::pendingCount(), 0u);
    // Time is 0 because no frame has been stepped. The same call appears under two kinds:
    // "android" for the bridge call and "alert" for the dialog with its id and tag.
    EXPECT_EQ(
        dumpedEvents("android"),
        std::vector<std::string>{R"({"t": 0, "kind": "android", "method": "showNativeAlert", )"
                                 R"("args": ["Café ☕", "Leave?", "No", "Yes", ""]})"});
    EXPECT_EQ(dumpedEvents("alert"),
              std::vector<std::string>{R"({"t": 0, "kind": "alert", "op": "show", "id": "1", )"
                                       R"("title": "Café ☕", "message": "Leave?", )"
                                       R"("buttons": ["No", "Yes", ""], "tag": 5})"});

    // Nothing waits for the dialog: its dismissal is only recorded.
    NativeAlert::alertDidDismiss("1", -2);
    EXPECT_EQ(dumpedEvents("alert").back(),
              R"({"t": 0, "kind": "alert", "op": "dismiss", "id": "1", "button": -2})");
    EXPECT_TRUE(answers_.empty());
}

TEST_F(NativeAlertTest, UnknownAndRepeatedDismissalsDoNothing) {
    show(1);
    show(2);
    NativeAlert::alertDidDismiss("1", -1);
    // The first dismissal has used up the entry, so this second one finds nothing and CANCEL does
    // not show up in the answers.
    NativeAlert::alertDidDismiss("1", -2);
    NativeAlert::alertDidDismiss("unknown", -1);
    NativeAlert::alertDidDismiss("", -1);
    // No step is needed: alertDidDismiss() runs the callback before it returns.
    EXPECT_EQ(answers_, (std::vector<Answer>{{1, ButtonType::RETURN}}));
    // The other dialog still waits.
    EXPECT_EQ(NativeAlert::pendingCount(), 1u);
    NativeAlert::alertDidDismiss("2", 0);
    EXPECT_EQ(answers_.back(), (Answer{2, ButtonType::OTHER}));
}

TEST_F(NativeAlertTest, NoDialogRegistersNothing) {
    setAndroidBridge(std::make_unique<FixedIdBridge>(std::nullopt));
    show(1);
    EXPECT_EQ(NativeAlert::pendingCount(), 0u);
    // Without an id there is no dialog to speak of, so the log gets no "show" event either.
    EXPECT_TRUE(engine_.events().ofKind("alert").empty());
}

TEST_F(NativeAlertTest, SameIdReplacesTheWaitingEntry) {
    setAndroidBridge(std::make_unique<FixedIdBridge>("same"));
    show(1);
    show(2);
    // The second show takes over the key, and the callback with tag 1 is dropped without being
    // run.
    EXPECT_EQ(NativeAlert::pendingCount(), 1u);
    NativeAlert::alertDidDismiss("same", -1);
    EXPECT_EQ(answers_, (std::vector<Answer>{{2, ButtonType::RETURN}}));
}

TEST_F(NativeAlertTest, CancelPendingForDropsOnlyThatOwnersEntries) {
    // Only the addresses serve as owners; the values are not used.
    int first = 0, second = 0;
    show(1, &first);
    show(2, &second);
    show(3, &first);
    show(4);  // no owner
    EXPECT_TRUE(NativeAlert::hasPendingFor(&first));

    NativeAlert::cancelPendingFor(&first);
    // A null owner matches nothing here. If it matched entries without an owner, dialog 4 would
    // vanish and the count below would be 1, not 2.
    NativeAlert::cancelPendingFor(nullptr);
    EXPECT_FALSE(NativeAlert::hasPendingFor(&first));
    EXPECT_TRUE(NativeAlert::hasPendingFor(&second));
    EXPECT_EQ(NativeAlert::pendingCount(), 2u);

    // Ids 1 and 3 were cancelled, so dismissing them has no effect; 2 and 4 answer in turn.
    for (const char* id : {"1", "2", "3", "4"})
        NativeAlert::alertDidDismiss(id, -1);
    EXPECT_EQ(answers_, (std::vector<Answer>{{2, ButtonType::RETURN}, {4, ButtonType::RETURN}}));
}

// A callback may show the next dialog and cancel entries: the answered entry
// is gone before it runs, so neither is undone afterwards.
TEST_F(NativeAlertTest, CallbackMayShowAnotherDialogAndCancelEntries) {
    int owner = 0;
    // This dialog gets id "1", the one below "2", and the one shown from inside the callback "3".
    show(7, &owner);
    NativeAlert::showWithCallback("First", "", "", "OK", "", 1, [&](int, ButtonType) {
        answers_.push_back({1, ButtonType::RETURN});
        NativeAlert::cancelPendingFor(&owner);
        show(2);
    });
    NativeAlert::alertDidDismiss("2", -1);
    // Entry 2 was answered, entry 1 cancelled by the callback and entry 3 added by it, which
    // leaves one.
    EXPECT_EQ(NativeAlert::pendingCount(), 1u);
    NativeAlert::alertDidDismiss("3", -2);
    EXPECT_EQ(answers_, (std::vector<Answer>{{1, ButtonType::RETURN}, {2, ButtonType::CANCEL}}));
}

TEST_F(NativeAlertTest, CallbackShowingADialogUnderItsOwnIdKeepsTheNewOne) {
    setAndroidBridge(std::make_unique<FixedIdBridge>("same"));
    // The new dialog is registered under the key of the one being answered. If the old entry were
    // erased only after its callback, the new one would go with it.
    NativeAlert::showWithCallback("Again?", "", "", "OK", "", 1, [&](int, ButtonType) { show(2); });
    NativeAlert::alertDidDismiss("same", -1);
    ASSERT_EQ(NativeAlert::pendingCount(), 1u);
    NativeAlert::alertDidDismiss("same", 0);
    EXPECT_EQ(answers_, (std::vector<Answer>{{2, ButtonType::OTHER}}));
}

TEST_F(NativeAlertTest, RecordingBridgeRecordsEachCall) {
    androidBridge().saveImage("Zestora.png");
    androidBridge().openRatePage();
    // Ids are a running number given as text, and empty strings still make a dialog with its own
    // id.
    EXPECT_EQ(androidBridge().showNativeAlert("T", "M", "C", "R", "O"), "1");
    EXPECT_EQ(androidBridge().showNativeAlert("", "", "", "", ""), "2");
    EXPECT_EQ(
        dumpedEvents("android"),
        (std::vector<std::string>{
            R"({"t": 0, "kind": "android", "method": "SaveImageAndroidJNI", "args": ["Zestora.png"]})",
            R"({"t": 0, "kind": "android", "method": "openRatePage", "args": []})",
            R"({"t": 0, "kind": "android", "method": "showNativeAlert", "args": ["T", "M", "C", "R", "O"]})",
            R"({"t": 0, "kind": "android", "method": "showNativeAlert", "args": ["", "", "", "", ""]})",
        }));
    ASSERT_EQ(recording().openDialogs().size(), 2u);
    const RecordingAndroidBridge::OpenDialog& first = recording().openDialogs().front();
    EXPECT_EQ(first.id, "1");
    // Joining five different letters checks every text field at once: two swapped fields would
    // change the order.
    EXPECT_EQ(
        first.title + first.message + first.cancelButton + first.returnButton + first.otherButton,
        "TMCRO");
}

TEST_F(NativeAlertTest, RecordingBridgeReportsDismissalsOnTheNextFrame) {
    show(1);
    show(2);
    show(3);
    ASSERT_TRUE(recording().dismiss("2", -2));
    // Dialog 2 is already closed, so the newest open one is 3. Closing takes effect in
    // openDialogs() at once; only the callbacks wait.
    ASSERT_TRUE(recording().dismissNewest(-1));
    EXPECT_TRUE(answers_.empty()) << "dismissals wait for the main thread";
    ASSERT_EQ(recording().openDialogs().size(), 1u);
    EXPECT_EQ(recording().openDialogs().front().id, "1");

    step();
    // Callbacks run in the order of the dismissals, both within the same frame.
    EXPECT_EQ(answers_, (std::vector<Answer>{{2, ButtonType::CANCEL}, {3, ButtonType::RETURN}}));

    EXPECT_FALSE(recording().dismiss("2", -1)) << "already closed";
    EXPECT_TRUE(recording().dismissNewest(0));
    EXPECT_FALSE(recording().dismissNewest(0)) << "nothing open";
    step();
    EXPECT_EQ(answers_.back(), (Answer{1, ButtonType::OTHER}));
}

// A plain TEST without the fixture, because the fixture would create an engine. The resets it
// would do are therefore made by hand here.
TEST(NativeAlertWithoutEngine, DialogsWorkAndDismissalsAreDropped) {
    ASSERT_EQ(engine::Engine::current(), nullptr);
    NativeAlert::reset();
    setAndroidBridge(nullptr);
    std::vector<Answer> answers;
    NativeAlert::showWithCallback("T", "M", "", "OK", "", 9, [&](int tag, ButtonType button) {
        answers.push_back({tag, button});
    });
    EXPECT_EQ(NativeAlert::pendingCount(), 1u);
    // No frame will come to run the hand-over: it is dropped, not kept.
    EXPECT_TRUE(recordingAndroidBridge()->dismissNewest(-1));
    EXPECT_TRUE(answers.empty());
    // The entry itself survived the dropped hand-over, so a direct dismissal still reaches it.
    // This also uses up the callback, which refers to the local answers.
    NativeAlert::alertDidDismiss("1", -1);
    EXPECT_EQ(answers, (std::vector<Answer>{{9, ButtonType::RETURN}}));
    setAndroidBridge(nullptr);
}

}  // namespace
