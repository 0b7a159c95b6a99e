#pragma once
// The Android bridge over JNI. Each call runs a static method of the app's
// Java classes on the calling thread; a thread the VM does not know (the
// game's main thread) is attached on its first call and detached when it
// exits. A missing method or a Java exception makes the call do nothing.

#include <jni.h>

#include <optional>
#include <string>
#include <string_view>

#include "app/AndroidBridge.h"

class JniAndroidBridge : public AndroidBridge {
  public:
    // The class references must be usable from every thread for as long as
    // the bridge lives (global references); the bridge does not free them.
    // A null class makes the calls on it do nothing.
    JniAndroidBridge(JavaVM* vm, jclass activityClass, jclass alertClass);

    void saveImage(const std::string& fileName) override;
    void openRatePage() override;
    std::optional<std::string> showNativeAlert(const std::string& title, const std::string& message,
                                               const std::string& cancelButton,
                                               const std::string& returnButton,
                                               const std::string& otherButton) override;

  private:
    JavaVM* vm_;
    jclass activityClass_;
    jclass alertClass_;
};

// The calling thread's JNIEnv, attaching the thread until it exits when it is
// not attached yet; null when the VM refuses.
JNIEnv* attachedEnvironment(JavaVM* vm);

// Java strings are UTF-16; the game's are UTF-8. Malformed input (invalid
// bytes, lone surrogates) becomes U+FFFD instead of failing.
std::u16string utf16FromUtf8(std::string_view text);
std::string utf8FromUtf16(std::u16string_view text);

// A new local reference to a Java string with the text; null on failure,
// with no exception left pending.
jstring newJavaString(JNIEnv* env, std::string_view text);
// The text of a Java string; nothing for a null reference or on failure.
std::optional<std::string> stringFromJava(JNIEnv* env, jstring text);
