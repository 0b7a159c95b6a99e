#pragma once
// The app's Android side: the static methods the game calls on the main
// activity and on the alert class. On a phone the JNI implementation calls
// into Java; on the desktop and in the headless hosts the recording
// implementation writes each call to the event log and keeps the open
// dialogs until the player (or the runner's "alert" command) answers one.

#include <memory>
#include <optional>
#include <string>
#include <vector>

class AndroidBridge {
  public:
    virtual ~AndroidBridge() = default;
    // Main activity, "SaveImageAndroidJNI" (Ljava/lang/String;)V.
    virtual void saveImage(const std::string& fileName) = 0;
    // Main activity, "openRatePage" ()V.
    virtual void openRatePage() = 0;
    // Alert class, "showNativeAlert"; the five texts in this order. Returns
    // the dialog's id, or nothing when no dialog was shown.
    virtual std::optional<std::string> showNativeAlert(const std::string& title,
                                                       const std::string& message,
                                                       const std::string& cancelButton,
                                                       const std::string& returnButton,
                                                       const std::string& otherButton) = 0;
};

// Records every call as {"kind":"android","method":M,"args":[...]} and
// answers showNativeAlert with ids "1", "2", ... in order.
class RecordingAndroidBridge : public AndroidBridge {
  public:
    void saveImage(const std::string& fileName) override;
    void openRatePage() override;
    std::optional<std::string> showNativeAlert(const std::string& title, const std::string& message,
                                               const std::string& cancelButton,
                                               const std::string& returnButton,
                                               const std::string& otherButton) override;

    struct OpenDialog {
        std::string id, title, message, cancelButton, returnButton, otherButton;
    };
    // Dialogs shown and not yet answered, oldest first.
    const std::vector<OpenDialog>& openDialogs() const { return open_; }
    // The Android side reports that the newest open dialog was dismissed
    // with the button index (-1 return, -2 cancel); false when none is open.
    bool dismissNewest(int buttonIndex);
    bool dismiss(const std::string& id, int buttonIndex);

  private:
    std::vector<OpenDialog> open_;
    int nextId_ = 1;
};

// The bridge in use; the recording one until a host installs another.
AndroidBridge& androidBridge();
void setAndroidBridge(std::unique_ptr<AndroidBridge> bridge);
// The recording bridge when that is the one in use, else null.
RecordingAndroidBridge* recordingAndroidBridge();
