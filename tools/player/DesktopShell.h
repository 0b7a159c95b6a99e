#pragma once
// DesktopShell: what a phone shows around and above the game, drawn by the
// desktop player itself over the game's frame (with the engine's rasteriser
// and fonts): the ad network's banners, full-screen ads and rewarded
// videos, the Android side's native dialogs, the engine's message box, and
// short notices for a saved picture, the rating page or an opened address.
//
// A dialog, a message box or a full-screen ad is modal: while one is up it
// takes every click and the game below gets no input. Panels stack in the
// order they appeared and only the top one answers, so the dialog a click
// answers is always the newest open one.
//
// The shell shows and asks, it never acts on the game: what a click or a
// timeout means (answer a dialog, close an ad, deliver a reward) comes back
// as a Request that the player carries out and records, so that a recording
// replays the same way in the runner.
//
// Coordinates are design points (origin bottom-left, y up), like the game's.

#include <map>
#include <string>
#include <vector>

#include "app/AndroidBridge.h"
#include "engine/base/Types.h"
#include "engine/render/Image.h"

class SimulatedAdNetwork;

namespace engine {
class FontLibrary;
}

class DesktopShell {
  public:
    // A full-screen ad closes, and a rewarded video ends, after this many
    // frames (3 s): counted on the game's clock, so the close is at a frame
    // that a recording can name.
    static constexpr int kAdFrames = 180;
    static constexpr int kNoticeFrames = 240;
    static constexpr size_t kMostNotices = 3;
    // Button indexes the Android side reports.
    static constexpr int kReturnButton = -1;
    static constexpr int kCancelButton = -2;
    static constexpr int kOtherButton = 0;

    struct Request {
        enum class Kind { None, AnswerDialog, CloseFullScreenAd, FinishRewardedVideo };
        Kind kind = Kind::None;
        std::string dialogId;  // AnswerDialog
        int button = 0;        // AnswerDialog
    };

    struct PanelButton {
        std::string text;
        int index = 0;
        engine::Rect box;
    };
    struct Panel {
        bool isMessageBox = false;
        std::string dialogId;  // native dialogs only
        std::string title;
        std::string message;
        engine::Rect box;
        engine::Rect titleBox;
        engine::Rect messageBox;
        // Left to right: other, cancel, return (a message box has "OK").
        std::vector<PanelButton> buttons;
    };

    // fontPath: the face for every text; fonts must outlive the shell.
    DesktopShell(engine::FontLibrary& fonts, std::string fontPath,
                 engine::Size designSize = {1024, 768});

    void showMessageBox(const std::string& message, const std::string& title);
    void showNotice(const std::string& text);

    // Brings dialogs, ads and banners in line with the Android side and the
    // ad network (which may be null). Call after anything that may change
    // them: a frame, an input, a request carried out.
    void sync(const std::vector<RecordingAndroidBridge::OpenDialog>& dialogs,
              const SimulatedAdNetwork* network);
    // One frame of the game passed: notices age, a shown ad counts towards
    // its end (the request for it comes back once).
    Request frameStepped();

    bool capturesInput() const { return !panels_.empty() || !shownAd_.empty(); }
    void pointerDown(engine::Vec2 point);
    Request pointerUp(engine::Vec2 point);
    // The back key while the shell captures input: a dialog's cancel
    // button, closing a message box or a full-screen ad.
    Request backKey();

    void draw(engine::Image& target, const engine::Affine& designToPixel);

    const std::vector<Panel>& panels() const { return panels_; }
    // "gameover", "rewarded" or empty.
    const std::string& shownAd() const { return shownAd_; }
    int shownAdFrames() const { return shownAdFrames_; }
    // The banners drawn: shown by the network while it is online.
    const std::vector<std::string>& shownBanners() const { return banners_; }
    std::vector<std::string> noticeTexts() const;

    // Where a banner strip is drawn ("home" at the bottom, "top_banner" at
    // the top); an empty rectangle for another name.
    static engine::Rect bannerBox(const std::string& placement);

  private:
    struct Notice {
        std::string text;
        int framesLeft = 0;
    };

    Panel layoutPanel(bool isMessageBox, std::string dialogId, std::string title,
                      std::string message,
                      const std::vector<std::pair<std::string, int>>& buttons) const;
    engine::Size measure(const std::string& text, float size, bool bold, float wrapWidth) const;
    // Draws text with its top-left corner at topLeft (design points).
    void drawText(engine::Image& target, const engine::Affine& designToPixel,
                  const std::string& text, engine::Vec2 topLeft, float size, bool bold,
                  engine::Color4B color, float wrapWidth, float pixelScale);
    void drawCentredText(engine::Image& target, const engine::Affine& designToPixel,
                         const std::string& text, engine::Vec2 centre, float size, bool bold,
                         engine::Color4B color, float pixelScale);
    const engine::Image& textImage(const std::string& text, float size, bool bold,
                                   engine::Color4B color, float wrapWidth, float pixelScale);
    void drawPanel(engine::Image& target, const engine::Affine& designToPixel, const Panel& panel,
                   bool isTop, float pixelScale);
    void drawAd(engine::Image& target, const engine::Affine& designToPixel, float pixelScale);

    engine::FontLibrary& fonts_;
    std::string fontPath_;
    engine::Size designSize_;
    std::vector<Panel> panels_;
    std::string shownAd_;
    int shownAdFrames_ = 0;
    bool adRequested_ = false;
    std::vector<std::string> banners_;
    std::vector<Notice> notices_;
    // The button under a press that has not been released yet.
    int pressedButton_ = -1;
    bool pressActive_ = false;
    std::map<std::string, engine::Image> textCache_;
    float cachedScale_ = 0;
};
