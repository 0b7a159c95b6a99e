// Natives of com.zestora.test.JniBridgeTest: drive the game's side of the
// bridge from a JVM test. This library links against libzestora.so, so the
// bridge installed by its JNI_OnLoad, the alert registry and the engine are
// the ones the Java side talks to.

#include <jni.h>
#include <malloc.h>

#include <memory>
#include <string>
#include <thread>
#include <utility>

#include "app/AndroidBridge.h"
#include "app/NativeAlert.h"
#include "app/android/JniAndroidBridge.h"
#include "engine/Engine.h"
#include "engine/scene/Director.h"
#include "engine/services/EventLog.h"

namespace {

std::unique_ptr<engine::Engine> testEngine;
// "tag:buttonType" for each callback that ran, comma separated.
std::string callbackLog;

std::string textOf(JNIEnv* env, jstring text) {
    return stringFromJava(env, text).value_or("");
}

void showLoggingAlert(const std::string& title, const std::string& message,
                      const std::string& cancel, const std::string& ret, const std::string& other,
                      int tag) {
    NativeAlert::showWithCallback(title, message, cancel, ret, other, tag,
                                  [](int callbackTag, NativeAlert::ButtonType button) {
                                      if (!callbackLog.empty()) callbackLog += ',';
                                      callbackLog += std::to_string(callbackTag) + ':' +
                                                     std::to_string(static_cast<int>(button));
                                  });
}

}  // namespace

extern "C" {

JNIEXPORT void JNICALL Java_com_zestora_test_JniBridgeTest_startEngine(JNIEnv* env, jclass,
                                                                       jstring writableFolder) {
    testEngine.reset();
    NativeAlert::reset();
    callbackLog.clear();
    engine::EngineOptions options;
    options.assetRoot = ZESTORA_ASSET_ROOT;
    options.writableFolder = textOf(env, writableFolder);
    testEngine = std::make_unique<engine::Engine>(std::move(options));
}

JNIEXPORT void JNICALL Java_com_zestora_test_JniBridgeTest_stopEngine(JNIEnv*, jclass) {
    testEngine.reset();
    NativeAlert::reset();
}

JNIEXPORT void JNICALL Java_com_zestora_test_JniBridgeTest_step(JNIEnv*, jclass) {
    if (testEngine) testEngine->director().step(1.0 / 60);
}

JNIEXPORT jboolean JNICALL Java_com_zestora_test_JniBridgeTest_bridgeIsJni(JNIEnv*, jclass) {
    return dynamic_cast<JniAndroidBridge*>(&androidBridge()) != nullptr ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_com_zestora_test_JniBridgeTest_openShare(JNIEnv* env, jclass,
                                                                     jstring fileName) {
    androidBridge().saveImage(textOf(env, fileName));
}

JNIEXPORT void JNICALL Java_com_zestora_test_JniBridgeTest_openRate(JNIEnv*, jclass) {
    androidBridge().openRatePage();
}

// The game's main thread is not a Java thread: the bridge attaches it. Its
// calls run in no Java frame, so a local reference left behind would pile up.
// They run in a local frame no larger than one dialog needs (its five texts
// and the id), so the JNI checks report the first reference that stays.
JNIEXPORT void JNICALL Java_com_zestora_test_JniBridgeTest_useBridgeFromNativeThread(JNIEnv* env,
                                                                                     jclass,
                                                                                     jint dialogs,
                                                                                     jint tag) {
    constexpr jint kDialogReferences = 6;
    JavaVM* vm = nullptr;
    if (env->GetJavaVM(&vm) != JNI_OK) return;
    std::thread([vm, dialogs, tag] {
        // Attached the bridge's way, so the thread is detached when it exits.
        JNIEnv* threadEnv = attachedEnvironment(vm);
        if (threadEnv == nullptr || threadEnv->PushLocalFrame(kDialogReferences) != JNI_OK) return;
        androidBridge().openRatePage();
        for (jint i = 0; i < dialogs; ++i)
            showLoggingAlert("Native \u00e9\U0001F353", "", "", "OK", "", tag);
        threadEnv->PopLocalFrame(nullptr);
    }).join();
}

JNIEXPORT void JNICALL Java_com_zestora_test_JniBridgeTest_showAlert(JNIEnv* env, jclass,
                                                                     jstring title, jstring message,
                                                                     jstring cancel, jstring ret,
                                                                     jstring other, jint tag) {
    showLoggingAlert(textOf(env, title), textOf(env, message), textOf(env, cancel),
                     textOf(env, ret), textOf(env, other), tag);
}

// The title as raw bytes, to show text that is not valid UTF-8.
JNIEXPORT void JNICALL Java_com_zestora_test_JniBridgeTest_showAlertWithTitleBytes(
    JNIEnv* env, jclass, jbyteArray titleBytes, jint tag) {
    std::string title;
    if (titleBytes != nullptr) {
        title.resize(static_cast<size_t>(env->GetArrayLength(titleBytes)));
        env->GetByteArrayRegion(titleBytes, 0, static_cast<jsize>(title.size()),
                                reinterpret_cast<jbyte*>(title.data()));
    }
    showLoggingAlert(title, "", "Cancel", "OK", "", tag);
}

JNIEXPORT jstring JNICALL Java_com_zestora_test_JniBridgeTest_callbackLog(JNIEnv* env, jclass) {
    return newJavaString(env, callbackLog);
}

// The log so far, which is then emptied: a long run keeps it short.
JNIEXPORT jstring JNICALL Java_com_zestora_test_JniBridgeTest_takeCallbackLog(JNIEnv* env, jclass) {
    std::string log;
    log.swap(callbackLog);
    return newJavaString(env, log);
}

JNIEXPORT void JNICALL Java_com_zestora_test_JniBridgeTest_clearEventLog(JNIEnv*, jclass) {
    if (testEngine) testEngine->events().clear();
}

// Bytes of the native heap in use (malloc's arena and its mapped blocks):
// what a copy of a string never released, or a block of local references
// never freed, adds to.
JNIEXPORT jlong JNICALL Java_com_zestora_test_JniBridgeTest_nativeHeapInUse(JNIEnv*, jclass) {
    const struct mallinfo2 info = mallinfo2();
    return static_cast<jlong>(info.uordblks + info.hblkhd);
}

JNIEXPORT jint JNICALL Java_com_zestora_test_JniBridgeTest_pendingCount(JNIEnv*, jclass) {
    return static_cast<jint>(NativeAlert::pendingCount());
}

// The event log, one dumped event a line, as the UTF-8 bytes the game holds.
JNIEXPORT jbyteArray JNICALL Java_com_zestora_test_JniBridgeTest_eventLogBytes(JNIEnv* env,
                                                                               jclass) {
    std::string lines;
    if (testEngine)
        for (const engine::Json& event : testEngine->events().events())
            lines += event.dump() + '\n';
    jbyteArray bytes = env->NewByteArray(static_cast<jsize>(lines.size()));
    if (bytes == nullptr) return nullptr;
    env->SetByteArrayRegion(bytes, 0, static_cast<jsize>(lines.size()),
                            reinterpret_cast<const jbyte*>(lines.data()));
    return bytes;
}

// Runs the three calls through a bridge over the given class, which need not
// have the methods; true when showNativeAlert reported no dialog.
JNIEXPORT jboolean JNICALL Java_com_zestora_test_JniBridgeTest_callBridgeOnClass(JNIEnv* env,
                                                                                 jclass,
                                                                                 jclass target) {
    JavaVM* vm = nullptr;
    if (env->GetJavaVM(&vm) != JNI_OK) return JNI_FALSE;
    // The local reference is enough: every call below runs on this thread
    // within this native frame.
    JniAndroidBridge bridge(vm, target, target);
    bridge.saveImage("Zestora.png");
    bridge.openRatePage();
    return bridge.showNativeAlert("t", "m", "c", "r", "o") ? JNI_FALSE : JNI_TRUE;
}

}  // extern "C"
