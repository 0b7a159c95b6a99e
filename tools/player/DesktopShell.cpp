/*
 * Keeps a stack of modal panels, at most one full-screen ad, banner strips and short-lived
 * notices, and draws them over the game's frame. sync rebuilds this state from the bridge and the
 * ad network, while message boxes and notices are pushed in directly and live only here. Pointer,
 * key and frame calls change local state and return a request; a native dialog or an ad stays on
 * screen until a later sync finds it gone. A press is remembered as a button index into the top
 * panel, so a new panel or a change of ad cancels it.
 */
#include "tools/player/DesktopShell.h"

#include <algorithm>
#include <cmath>

#include "app/AdNetwork.h"
#include "engine/render/FontRenderer.h"
#include "engine/render/Rasterizer.h"

using namespace engine;

namespace {

// --- layout (design points) -------------------------------------------------------
constexpr float kPanelWidth = 600;
constexpr float kPanelPadding = 28;
constexpr float kTitleSize = 30;
constexpr float kMessageSize = 24;
constexpr float kTitleGap = 14;
constexpr float kButtonsGap = 26;
constexpr float kMostMessageHeight = 420;
constexpr float kButtonHeight = 56;
constexpr float kButtonMinimumWidth = 120;
constexpr float kButtonTextPadding = 40;
constexpr float kButtonSpacing = 12;
constexpr float kButtonTextSize = 22;
constexpr float kBorder = 2;
// Both strips are centred on a design of 1024x768: (1024 - 728) / 2 = 148, and the top one starts
// at 768 - 50 = 718. They are fixed and do not follow designSize_.
constexpr Rect kHomeBanner{148, 0, 728, 50};
constexpr Rect kTopBanner{148, 718, 728, 50};
constexpr float kBannerTextSize = 20;
constexpr float kNoticeTextSize = 20;
constexpr float kNoticeHeight = 44;
constexpr float kNoticeSpacing = 8;
constexpr float kNoticeTop = 70;  // below the top edge, clear of a top banner

// --- colours (straight alpha) ------------------------------------------------------
constexpr Color4B kDim{0, 0, 0, 150};
constexpr Color4B kPanelColour{250, 250, 250, 255};
constexpr Color4B kPanelBorder{120, 120, 120, 255};
constexpr Color4B kTitleColour{33, 33, 33, 255};
constexpr Color4B kMessageColour{70, 70, 70, 255};
constexpr Color4B kReturnColour{0, 121, 107, 255};
constexpr Color4B kReturnPressed{0, 77, 64, 255};
constexpr Color4B kButtonColour{224, 224, 224, 255};
constexpr Color4B kButtonPressed{189, 189, 189, 255};
constexpr Color4B kWhite{255, 255, 255, 255};
constexpr Color4B kAdBackground{24, 26, 44, 255};
constexpr Color4B kAdTitle{255, 255, 255, 255};
constexpr Color4B kAdText{190, 195, 225, 255};
constexpr Color4B kProgressTrack{70, 74, 110, 255};
constexpr Color4B kProgressFill{255, 193, 7, 255};
constexpr Color4B kBannerColour{255, 213, 79, 235};
constexpr Color4B kBannerBorder{190, 140, 0, 255};
constexpr Color4B kBannerText{70, 45, 0, 255};
constexpr Color4B kNoticeColour{33, 33, 33, 225};

void fillRect(Image& target, const Affine& designToPixel, const Rect& r, Color4B colour) {
    DrawCommand command;
    // No image is set, so the tint supplies the colour. The 1x1 source is stretched to the
    // rectangle: (0, 0) lands on (minX, maxY) and (1, 1) on (maxX, minY), the negative height
    // turning y down into y up.
    command.source = {0, 0, 1, 1};
    // The unit quad's top-left corner at the rectangle's top-left corner.
    command.transform =
        designToPixel * Affine{r.size.width, 0, 0, -r.size.height, r.minX(), r.maxY()};
    command.tint = colour;
    engine::draw(target, command);
}

// The four strips lie inside the rectangle, so a border does not enlarge it. They overlap at the
// corners, where a translucent colour would be blended twice; both border colours in use are
// opaque.
void frameRect(Image& target, const Affine& designToPixel, const Rect& r, Color4B colour) {
    fillRect(target, designToPixel, {r.minX(), r.minY(), r.size.width, kBorder}, colour);
    fillRect(target, designToPixel, {r.minX(), r.maxY() - kBorder, r.size.width, kBorder}, colour);
    fillRect(target, designToPixel, {r.minX(), r.minY(), kBorder, r.size.height}, colour);
    fillRect(target, designToPixel, {r.maxX() - kBorder, r.minY(), kBorder, r.size.height}, colour);
}

std::string bannerLabel(const std::string& placement) {
    return "AD  \xC2\xB7  banner \"" + placement + "\"";
}

}  // namespace

DesktopShell::DesktopShell(FontLibrary& fonts, std::string fontPath, Size designSize)
    : fonts_(fonts), fontPath_(std::move(fontPath)), designSize_(designSize) {}

Rect DesktopShell::bannerBox(const std::string& placement) {
    if (placement == "home") return kHomeBanner;
    if (placement == "top_banner") return kTopBanner;
    return {};
}

// --- text ---------------------------------------------------------------------------

Size DesktopShell::measure(const std::string& text, float size, bool bold, float wrapWidth) const {
    // Empty text takes no height, so a panel without a title or a message reserves no line for it.
    if (text.empty()) return {0, 0};
    TextStyle style;
    style.size = size;
    style.bold = bold;
    style.dimensions = {wrapWidth, 0};
    return fonts_.measureText(fontPath_, text, style);
}

const Image& DesktopShell::textImage(const std::string& text, float size, bool bold, Color4B colour,
                                     float wrapWidth, float pixelScale) {
    // The scale is not part of the key, so a new scale must empty the cache. The size test bounds
    // memory, since changing texts such as the ad countdown keep adding entries. Because the cache
    // may be emptied here, even before a hit, a returned reference is good only until the next
    // call.
    if (pixelScale != cachedScale_ || textCache_.size() > 64) {
        textCache_.clear();
        cachedScale_ = pixelScale;
    }
    // The key holds everything that varies between calls at one scale; the font path is fixed per
    // shell. A panel title gives "30.000000|b|33,33,33,255|544.000000|" plus the text. The text
    // comes last, so a "|" inside it cannot be mistaken for a separator.
    std::string key = std::to_string(size) + "|" + (bold ? "b" : "r") + "|" +
                      std::to_string(colour.r) + "," + std::to_string(colour.g) + "," +
                      std::to_string(colour.b) + "," + std::to_string(colour.a) + "|" +
                      std::to_string(wrapWidth) + "|" + text;
    auto found = textCache_.find(key);
    if (found != textCache_.end()) return found->second;
    TextStyle style;
    style.size = size;
    style.bold = bold;
    style.color = colour;
    style.dimensions = {wrapWidth, 0};
    return textCache_[key] = fonts_.renderText(fontPath_, text, style, pixelScale);
}

void DesktopShell::drawText(Image& target, const Affine& designToPixel, const std::string& text,
                            Vec2 topLeft, float size, bool bold, Color4B colour, float wrapWidth,
                            float pixelScale) {
    if (text.empty()) return;
    const Image& image = textImage(text, size, bold, colour, wrapWidth, pixelScale);
    if (image.empty()) return;
    DrawCommand command;
    command.image = &image;
    // Image pixels (y down) at pixelScale per point.
    command.transform =
        designToPixel * Affine{1 / pixelScale, 0, 0, -1 / pixelScale, topLeft.x, topLeft.y};
    engine::draw(target, command);
}

void DesktopShell::drawCentredText(Image& target, const Affine& designToPixel,
                                   const std::string& text, Vec2 centre, float size, bool bold,
                                   Color4B colour, float pixelScale) {
    // Measured without wrapping, as it is drawn. Text of 80x24 centred on (512, 25) gets its
    // top-left corner at (512 - 40, 25 + 12) = (472, 37).
    Size measured = measure(text, size, bold, 0);
    drawText(target, designToPixel, text,
             {centre.x - measured.width / 2, centre.y + measured.height / 2}, size, bold, colour, 0,
             pixelScale);
}

// --- panels -------------------------------------------------------------------------

DesktopShell::Panel DesktopShell::layoutPanel(
    bool isMessageBox, std::string dialogId, std::string title, std::string message,
    const std::vector<std::pair<std::string, int>>& buttons) const {
    Panel panel;
    panel.isMessageBox = isMessageBox;
    panel.dialogId = std::move(dialogId);
    panel.title = std::move(title);
    panel.message = std::move(message);
    // The wrap width is 600 - 2 * 28 = 544, and drawPanel wraps at the same width, so the drawn
    // lines break where the measured ones did.
    float inner = kPanelWidth - 2 * kPanelPadding;
    Size titleSize = measure(panel.title, kTitleSize, true, inner);
    Size messageSize = measure(panel.message, kMessageSize, false, inner);
    float messageHeight = std::min(messageSize.height, kMostMessageHeight);
    float titleGap = panel.title.empty() || panel.message.empty() ? 0 : kTitleGap;
    // A title 36 high and a message 60 high give 28 + 36 + 14 + 60 + 26 + 56 + 28 = 248. On a
    // 1024x768 design the panel then starts at left 212 and bottom (768 - 248) / 2 = 260.
    float height = kPanelPadding + titleSize.height + titleGap + messageHeight + kButtonsGap +
                   kButtonHeight + kPanelPadding;
    float left = (designSize_.width - kPanelWidth) / 2;
    float bottom = std::max(0.0f, (designSize_.height - height) / 2);
    panel.box = {left, bottom, kPanelWidth, height};
    // top moves down from the upper padding as each block is placed. In the example it starts at
    // 260 + 248 - 28 = 480, the title fills 444 to 480 and the message 370 to 430, which leaves
    // kButtonsGap above the buttons' top edge at 344.
    float top = bottom + height - kPanelPadding;
    panel.titleBox = {left + kPanelPadding, top - titleSize.height, inner, titleSize.height};
    top -= titleSize.height + titleGap;
    panel.messageBox = {left + kPanelPadding, top - messageHeight, inner, messageHeight};

    // Right-aligned, in the order given (the return button last).
    float right = left + kPanelWidth - kPanelPadding;
    std::vector<PanelButton> laidOut;
    // The buttons are placed from the right edge leftwards, so the list is walked backwards. With
    // right at 784, a label 50 wide gets the minimum width of 120 and starts at 664; the next
    // button ends at 784 - 132 = 652.
    for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
        float width =
            std::max(kButtonMinimumWidth,
                     measure(it->first, kButtonTextSize, true, 0).width + kButtonTextPadding);
        laidOut.push_back(
            {it->first, it->second, {right - width, bottom + kPanelPadding, width, kButtonHeight}});
        right -= width + kButtonSpacing;
    }
    // Reversed again, so that the stored order is left to right, as the caller gave it.
    panel.buttons.assign(laidOut.rbegin(), laidOut.rend());
    return panel;
}

void DesktopShell::showMessageBox(const std::string& message, const std::string& title) {
    panels_.push_back(layoutPanel(true, "", title, message, {{"OK", kOtherButton}}));
    // pressedButton_ indexes the top panel, which has just changed. Without this, a press begun on
    // the old panel could click the new one on release.
    pressActive_ = false;
}

void DesktopShell::showNotice(const std::string& text) {
    // Newest first, so the resize drops the oldest notice and draw puts the latest one on top.
    notices_.insert(notices_.begin(), Notice{text, kNoticeFrames});
    if (notices_.size() > kMostNotices) notices_.resize(kMostNotices);
}

std::vector<std::string> DesktopShell::noticeTexts() const {
    std::vector<std::string> texts;
    for (const Notice& notice : notices_)
        texts.push_back(notice.text);
    return texts;
}

void DesktopShell::sync(const std::vector<RecordingAndroidBridge::OpenDialog>& dialogs,
                        const SimulatedAdNetwork* network) {
    // Dialogs that were answered go; new ones go on top, oldest first.
    std::erase_if(panels_, [&dialogs](const Panel& panel) {
        // The bridge's list does not contain message boxes, so they are kept until a click or the
        // back key removes them.
        if (panel.isMessageBox) return false;
        return std::none_of(dialogs.begin(), dialogs.end(),
                            [&panel](const auto& dialog) { return dialog.id == panel.dialogId; });
    });
    for (const auto& dialog : dialogs) {
        bool shown = std::any_of(panels_.begin(), panels_.end(), [&dialog](const Panel& panel) {
            return !panel.isMessageBox && panel.dialogId == dialog.id;
        });
        // Matching by id lets sync run any number of times with the same dialogs without stacking
        // them twice.
        if (shown) continue;
        std::vector<std::pair<std::string, int>> buttons;
        // An empty label means that the dialog lacks that button. The order here becomes the order
        // from left to right.
        if (!dialog.otherButton.empty()) buttons.emplace_back(dialog.otherButton, kOtherButton);
        if (!dialog.cancelButton.empty()) buttons.emplace_back(dialog.cancelButton, kCancelButton);
        if (!dialog.returnButton.empty()) buttons.emplace_back(dialog.returnButton, kReturnButton);
        panels_.push_back(layoutPanel(false, dialog.id, dialog.title, dialog.message, buttons));
        pressActive_ = false;
    }

    std::string open =
        network && network->isFullScreenOpen() ? network->openFullScreenPlacement() : std::string();
    // While the placement stays the same the frame count runs on. A second ad of the same
    // placement starts from zero only if a sync has seen the moment between them with none open.
    if (open != shownAd_) {
        shownAd_ = open;
        shownAdFrames_ = 0;
        adRequested_ = false;
        pressActive_ = false;
    }
    banners_.clear();
    if (network && network->isOnline()) {
        for (const char* placement : {"top_banner", "home"})
            if (network->isBannerShown(placement)) banners_.push_back(placement);
    }
}

DesktopShell::Request DesktopShell::frameStepped() {
    for (Notice& notice : notices_)
        --notice.framesLeft;
    std::erase_if(notices_, [](const Notice& notice) { return notice.framesLeft <= 0; });
    Request request;
    if (shownAd_.empty() || adRequested_) return request;
    // The count rises before the test, so with kAdFrames at 180 the first 179 calls return nothing
    // and the 180th asks.
    if (++shownAdFrames_ < kAdFrames) return request;
    // The ad stays shown until sync sees it closed, so without this flag each further frame would
    // ask again.
    adRequested_ = true;
    request.kind = shownAd_ == "rewarded" ? Request::Kind::FinishRewardedVideo
                                          : Request::Kind::CloseFullScreenAd;
    return request;
}

// --- input --------------------------------------------------------------------------

void DesktopShell::pointerDown(Vec2 point) {
    // The press counts even when it hits no button, because a click anywhere closes a full-screen
    // ad.
    pressActive_ = true;
    pressedButton_ = -1;
    // An ad on screen covers the panels.
    if (!shownAd_.empty() || panels_.empty()) return;
    const Panel& top = panels_.back();
    for (size_t i = 0; i < top.buttons.size(); ++i)
        if (top.buttons[i].box.containsPoint(point)) pressedButton_ = static_cast<int>(i);
}

DesktopShell::Request DesktopShell::pointerUp(Vec2 point) {
    Request request;
    // A press is no longer active if a panel or another ad appeared since it began, so its release
    // does nothing.
    if (!pressActive_) return request;
    pressActive_ = false;
    if (!shownAd_.empty()) {
        // A full-screen ad closes on a click; a rewarded video plays to its end.
        if (shownAd_ != "rewarded" && !adRequested_) {
            // The same flag stops the timeout in frameStepped from asking for a second close.
            adRequested_ = true;
            request.kind = Request::Kind::CloseFullScreenAd;
        }
        return request;
    }
    if (panels_.empty() || pressedButton_ < 0) return request;
    Panel& top = panels_.back();
    if (static_cast<size_t>(pressedButton_) >= top.buttons.size()) return request;
    const PanelButton& button = top.buttons[static_cast<size_t>(pressedButton_)];
    pressedButton_ = -1;
    // A click is a press and a release on the same button.
    if (!button.box.containsPoint(point)) return request;
    if (top.isMessageBox) {
        // This destroys the panel that top and button refer to, so neither may be used afterwards.
        // The request stays None, because the game has nothing to be told.
        panels_.pop_back();
        return request;
    }
    // The panel is left in place: the player carries out the answer, and the following sync
    // removes the panel once the bridge no longer lists the dialog.
    request.kind = Request::Kind::AnswerDialog;
    request.dialogId = top.dialogId;
    request.button = button.index;
    return request;
}

DesktopShell::Request DesktopShell::backKey() {
    Request request;
    pressActive_ = false;
    if (!shownAd_.empty()) {
        if (shownAd_ != "rewarded" && !adRequested_) {
            adRequested_ = true;
            request.kind = Request::Kind::CloseFullScreenAd;
        }
        return request;
    }
    if (panels_.empty()) return request;
    Panel& top = panels_.back();
    if (top.isMessageBox) {
        panels_.pop_back();
        return request;
    }
    // A dialog without a cancel button ignores the back key and stays open.
    for (const PanelButton& button : top.buttons) {
        if (button.index != kCancelButton) continue;
        request.kind = Request::Kind::AnswerDialog;
        request.dialogId = top.dialogId;
        request.button = kCancelButton;
    }
    return request;
}

// --- drawing ------------------------------------------------------------------------

void DesktopShell::drawPanel(Image& target, const Affine& designToPixel, const Panel& panel,
                             bool isTop, float pixelScale) {
    fillRect(target, designToPixel, panel.box, kPanelColour);
    frameRect(target, designToPixel, panel.box, kPanelBorder);
    float inner = panel.titleBox.size.width;
    drawText(target, designToPixel, panel.title, {panel.titleBox.minX(), panel.titleBox.maxY()},
             kTitleSize, true, kTitleColour, inner, pixelScale);
    drawText(target, designToPixel, panel.message,
             {panel.messageBox.minX(), panel.messageBox.maxY()}, kMessageSize, false,
             kMessageColour, inner, pixelScale);
    for (size_t i = 0; i < panel.buttons.size(); ++i) {
        const PanelButton& button = panel.buttons[i];
        // The pressed look follows the button where the press began and stays until the release,
        // even if the pointer has moved off it.
        bool pressed = isTop && pressActive_ && pressedButton_ == static_cast<int>(i);
        // The message box's "OK" carries kOtherButton, so it needs the extra test to get the
        // highlighted colour.
        bool isReturn = button.index == kReturnButton || panel.isMessageBox;
        Color4B fill = isReturn ? (pressed ? kReturnPressed : kReturnColour)
                                : (pressed ? kButtonPressed : kButtonColour);
        fillRect(target, designToPixel, button.box, fill);
        drawCentredText(target, designToPixel, button.text, {button.box.midX(), button.box.midY()},
                        kButtonTextSize, true, isReturn ? kWhite : kTitleColour, pixelScale);
    }
}

void DesktopShell::drawAd(Image& target, const Affine& designToPixel, float pixelScale) {
    Rect screen{0, 0, designSize_.width, designSize_.height};
    fillRect(target, designToPixel, screen, kAdBackground);
    float midX = designSize_.width / 2, midY = designSize_.height / 2;
    bool rewarded = shownAd_ == "rewarded";
    drawCentredText(target, designToPixel, rewarded ? "Rewarded video" : "Full-screen ad",
                    {midX, midY + 90}, 52, true, kAdTitle, pixelScale);
    drawCentredText(target, designToPixel, "placement \"" + shownAd_ + "\"", {midX, midY + 30}, 26,
                    false, kAdText, pixelScale);
    // Adding 59 rounds up to whole seconds: frame 0 gives 239 / 60 = 3, frame 60 gives 179 / 60 =
    // 2, and frame 179 still gives 60 / 60 = 1.
    int secondsLeft = (kAdFrames - shownAdFrames_ + 59) / 60;
    if (rewarded) {
        // The cast avoids integer division, which would stay at 0 until the last frame. At frame
        // 90 the fraction is 0.5 and the bar is 300 of 600 points wide.
        float fraction = std::clamp(static_cast<float>(shownAdFrames_) / kAdFrames, 0.0f, 1.0f);
        Rect track{midX - 300, midY - 50, 600, 16};
        fillRect(target, designToPixel, track, kProgressTrack);
        fillRect(target, designToPixel, {track.minX(), track.minY(), 600 * fraction, 16},
                 kProgressFill);
        drawCentredText(target, designToPixel,
                        "the reward comes at the end (" + std::to_string(secondsLeft) + " s)",
                        {midX, midY - 100}, 24, false, kAdText, pixelScale);
    } else {
        drawCentredText(target, designToPixel,
                        "closes in " + std::to_string(secondsLeft) + " s, or click to close",
                        {midX, midY - 60}, 24, false, kAdText, pixelScale);
    }
}

void DesktopShell::draw(Image& target, const Affine& designToPixel) {
    // Text is rendered at the finer of the two stretch factors.
    float pixelScale = std::max({std::fabs(designToPixel.a), std::fabs(designToPixel.d), 0.05f});
    for (const std::string& placement : banners_) {
        Rect box = bannerBox(placement);
        fillRect(target, designToPixel, box, kBannerColour);
        frameRect(target, designToPixel, box, kBannerBorder);
        drawCentredText(target, designToPixel, bannerLabel(placement), {box.midX(), box.midY()},
                        kBannerTextSize, true, kBannerText, pixelScale);
    }
    // The stack grows downwards: on a 768-high design the first notice fills 654 to 698, and the
    // next one starts 44 + 8 = 52 lower, at 646.
    float top = designSize_.height - kNoticeTop;
    for (const Notice& notice : notices_) {
        Size measured = measure(notice.text, kNoticeTextSize, false, 0);
        // The text gets 20 points on each side, and the box stays at least 20 points from both
        // screen edges.
        float width = std::min(designSize_.width - 40, measured.width + 40);
        Rect box{(designSize_.width - width) / 2, top - kNoticeHeight, width, kNoticeHeight};
        fillRect(target, designToPixel, box, kNoticeColour);
        drawCentredText(target, designToPixel, notice.text, {box.midX(), box.midY()},
                        kNoticeTextSize, false, kWhite, pixelScale);
        top -= kNoticeHeight + kNoticeSpacing;
    }
    if (!panels_.empty()) {
        // Dimmed once, below the whole stack, so the game, banners and notices darken but lower
        // panels do not.
        fillRect(target, designToPixel, {0, 0, designSize_.width, designSize_.height}, kDim);
        for (size_t i = 0; i < panels_.size(); ++i)
            drawPanel(target, designToPixel, panels_[i], i + 1 == panels_.size(), pixelScale);
    }
    // Drawn last and opaque over the whole design area, matching pointerDown, which ignores the
    // panels while an ad is shown.
    if (!shownAd_.empty()) drawAd(target, designToPixel, pixelScale);
}
