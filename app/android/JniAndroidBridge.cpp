/*
 * Carries calls both ways between the C++ game and two Java classes. JNI_OnLoad finds the classes,
 * keeps global references to them and installs a bridge that uses them. An outgoing call gets the
 * calling thread's JNIEnv, looks up its static method, converts its UTF-8 texts to Java strings,
 * and clears an exception the method leaves. In the other direction, a dismissed dialog arrives as
 * an id and a button index, and is handed to the main thread, where NativeAlert looks up the
 * callback.
 */
#include "app/android/JniAndroidBridge.h"

#include <climits>
#include <cstdio>
#include <memory>
#include <utility>

#include "app/MainThread.h"
#include "app/NativeAlert.h"

namespace {

constexpr jint kJniVersion = JNI_VERSION_1_6;
constexpr const char* kActivityClass = "com/zestora/app/ZestoraActivity";
constexpr const char* kAlertClass = "com/zestora/app/ZestoraAlert";
// JNI descriptors: parameter types in brackets, then the return type. Each must match the Java
// declaration exactly, or the method lookup fails.
constexpr const char* kStringToVoid = "(Ljava/lang/String;)V";
constexpr const char* kNoArgumentsToVoid = "()V";
constexpr const char* kFiveStringsToString =
    "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;Ljava/lang/"
    "String;)Ljava/lang/String;";

// Detaches the thread at its exit if this library attached it. Threads the
// VM started (or someone else attached) are left alone.
struct ThreadAttachment {
    JavaVM* vm = nullptr;
    ~ThreadAttachment() {
        if (vm != nullptr) vm->DetachCurrentThread();
    }
};
// One object per thread, destroyed when the thread ends, which is what times the detach. On
// Android the runtime aborts if a native thread exits while still attached.
thread_local ThreadAttachment threadAttachment;

// Deletes a local reference when it goes out of scope: threads attached from
// native code never pop a local frame, so every reference must be freed.
template <typename Reference>
class LocalReference {
  public:
    LocalReference(JNIEnv* env, Reference reference) : env_(env), reference_(reference) {}
    ~LocalReference() {
        if (reference_ != nullptr) env_->DeleteLocalRef(reference_);
    }
    // A copy would delete the same reference a second time.
    LocalReference(const LocalReference&) = delete;
    LocalReference& operator=(const LocalReference&) = delete;
    Reference get() const { return reference_; }

  private:
    // A JNIEnv and its local references belong to one thread, so the object must be destroyed on
    // the thread that made it.
    JNIEnv* env_;
    Reference reference_;
};

// True (after clearing it) when the last JNI call left an exception.
bool clearException(JNIEnv* env, const char* what) {
    // Call this right after a JNI call that may throw: ordinary JNI calls are not allowed while an
    // exception is pending.
    if (!env->ExceptionCheck()) return false;
    env->ExceptionClear();
    std::fprintf(stderr, "zestora: Java exception in %s, ignored\n", what);
    return true;
}

jmethodID findStaticMethod(JNIEnv* env, jclass owner, const char* name, const char* signature) {
    // A class that could not be found at load time arrives here as null.
    if (owner == nullptr) return nullptr;
    jmethodID method = env->GetStaticMethodID(owner, name, signature);
    // A missing method raises NoSuchMethodError; the call then does nothing.
    if (env->ExceptionCheck()) {
        env->ExceptionClear();
        std::fprintf(stderr, "zestora: no static method %s%s, call ignored\n", name, signature);
        return nullptr;
    }
    return method;
}

// Takes a code point up to U+10FFFF. The lead byte shows the length and each later byte carries
// six bits: U+00E9 becomes 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
void appendUtf8(std::string& out, char32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

constexpr char16_t kReplacement = u'\uFFFD';

}  // namespace

// --- text -----------------------------------------------------------------------

std::u16string utf16FromUtf8(std::string_view text) {
    std::u16string out;
    // Enough for any input: neither a valid sequence nor a broken one yields more UTF-16 units
    // than it has bytes.
    out.reserve(text.size());
    size_t position = 0;
    while (position < text.size()) {
        // char may be signed; without the cast, bytes from 0x80 up could be negative and pass the
        // ASCII test.
        const auto lead = static_cast<unsigned char>(text[position]);
        if (lead < 0x80) {
            out += static_cast<char16_t>(lead);
            ++position;
            continue;
        }
        // The allowed range of the first continuation byte rules out overlong
        // forms, UTF-16 surrogates and code points past U+10FFFF.
        int length = 0;
        char32_t codePoint = 0;
        unsigned char lowest = 0x80, highest = 0xBF;
        // The lead byte fixes the length and supplies the top bits. 0xC0 and 0xC1 would start only
        // overlong forms, 0xF5 and above would exceed U+10FFFF, and 0x80 to 0xBF cannot lead; all
        // of these reach the last branch, which replaces that one byte.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            codePoint = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            codePoint = lead & 0x0F;
            // E0 A0 80 is U+0800, the first code point that needs three bytes; ED 9F BF is U+D7FF,
            // the last before the surrogates.
            if (lead == 0xE0) lowest = 0xA0;
            if (lead == 0xED) highest = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            codePoint = lead & 0x07;
            // Likewise F0 90 80 80 is U+10000 and F4 8F BF BF is U+10FFFF.
            if (lead == 0xF0) lowest = 0x90;
            if (lead == 0xF4) highest = 0x8F;
        } else {
            out += kReplacement;
            ++position;
            continue;
        }
        size_t next = position + 1;
        bool complete = true;
        for (int i = 1; i < length; ++i, ++next) {
            if (next >= text.size()) {
                complete = false;
                break;
            }
            const auto byte = static_cast<unsigned char>(text[next]);
            if (byte < lowest || byte > highest) {
                complete = false;
                break;
            }
            // The narrowed range applies to the first continuation byte alone; later ones may be
            // anything from 0x80 to 0xBF.
            lowest = 0x80;
            highest = 0xBF;
            codePoint = (codePoint << 6) | (byte & 0x3F);
        }
        // A broken sequence becomes one replacement; the byte that broke it
        // starts the next character.
        position = next;
        // For example, E2 82 41 stops at 41 and gives U+FFFD, then the next round reads 41 as "A".
        if (!complete) {
            out += kReplacement;
        } else if (codePoint >= 0x10000) {
            // Beyond the BMP the value is split into a surrogate pair: U+1F353 less 0x10000 is
            // 0xF353, whose top bits 0x3C give D83C and whose low ten bits 0x353 give DF53.
            codePoint -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (codePoint >> 10));
            out += static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF));
        } else {
            out += static_cast<char16_t>(codePoint);
        }
    }
    return out;
}

std::string utf8FromUtf16(std::u16string_view text) {
    std::string out;
    // A starting size only: one unit can need three bytes, and the string then grows.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t unit = text[i];
        // The bounds test must come before text[i + 1] is read. D83C DF53 gives 0x10000 + (0x3C <<
        // 10) + 0x353, which is U+1F353.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            appendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (text[i + 1] - 0xDC00));
            // The low half has been used, so the loop must not see it again as a lone surrogate.
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // Just this unit is replaced; whatever follows a lone surrogate is still decoded on
            // its own.
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, unit);
        }
    }
    return out;
}

jstring newJavaString(JNIEnv* env, std::string_view text) {
    // NewStringUTF would want modified UTF-8, which spells NUL and characters
    // beyond the BMP differently; building from UTF-16 takes any text.
    std::u16string units = utf16FromUtf8(text);
    // jsize is a signed 32-bit count, so a longer text is refused before the cast could change its
    // length.
    if (units.size() > static_cast<size_t>(INT_MAX)) return nullptr;
    jstring result = env->NewString(reinterpret_cast<const jchar*>(units.data()),
                                    static_cast<jsize>(units.size()));
    if (clearException(env, "NewString")) {
        if (result != nullptr) env->DeleteLocalRef(result);
        return nullptr;
    }
    return result;
}

std::optional<std::string> stringFromJava(JNIEnv* env, jstring text) {
    if (text == nullptr) return std::nullopt;
    // The length is needed because the units from GetStringChars need not end in a NUL, and the
    // text itself may contain one.
    const jsize length = env->GetStringLength(text);
    const jchar* units = env->GetStringChars(text, nullptr);
    if (units == nullptr) {
        clearException(env, "GetStringChars");
        return std::nullopt;
    }
    std::string result = utf8FromUtf16(
        std::u16string_view(reinterpret_cast<const char16_t*>(units), static_cast<size_t>(length)));
    // The result holds its own bytes by now, so the units can go back to the VM; each successful
    // GetStringChars needs this release.
    env->ReleaseStringChars(text, units);
    return result;
}

// --- threads --------------------------------------------------------------------

JNIEnv* attachedEnvironment(JavaVM* vm) {
    if (vm == nullptr) return nullptr;
    JNIEnv* env = nullptr;
    const jint state = vm->GetEnv(reinterpret_cast<void**>(&env), kJniVersion);
    // Already attached, by whatever means: nothing is recorded, so this library will not detach
    // it.
    if (state == JNI_OK) return env;
    if (state != JNI_EDETACHED) return nullptr;
    // A writable array, because some jni.h headers declare the name field as a plain char pointer.
    char threadName[] = "zestora-native";
    JavaVMAttachArgs arguments{kJniVersion, threadName, nullptr};
    if (vm->AttachCurrentThread(reinterpret_cast<void**>(&env), &arguments) != JNI_OK)
        return nullptr;
    // Set only after a successful attach. Later calls on this thread return early with JNI_OK, so
    // one attachment serves until the thread ends.
    threadAttachment.vm = vm;
    return env;
}

// --- the bridge -----------------------------------------------------------------

JniAndroidBridge::JniAndroidBridge(JavaVM* vm, jclass activityClass, jclass alertClass)
    : vm_(vm), activityClass_(activityClass), alertClass_(alertClass) {}

// Nothing is returned, so the caller cannot tell a call that went through from one that was
// dropped.
void JniAndroidBridge::saveImage(const std::string& fileName) {
    JNIEnv* env = attachedEnvironment(vm_);
    if (env == nullptr) return;
    jmethodID method = findStaticMethod(env, activityClass_, "SaveImageAndroidJNI", kStringToVoid);
    if (method == nullptr) return;
    LocalReference<jstring> name(env, newJavaString(env, fileName));
    if (name.get() == nullptr) return;
    env->CallStaticVoidMethod(activityClass_, method, name.get());
    clearException(env, "SaveImageAndroidJNI");
}

void JniAndroidBridge::openRatePage() {
    JNIEnv* env = attachedEnvironment(vm_);
    if (env == nullptr) return;
    jmethodID method = findStaticMethod(env, activityClass_, "openRatePage", kNoArgumentsToVoid);
    if (method == nullptr) return;
    env->CallStaticVoidMethod(activityClass_, method);
    clearException(env, "openRatePage");
}

std::optional<std::string> JniAndroidBridge::showNativeAlert(const std::string& title,
                                                             const std::string& message,
                                                             const std::string& cancelButton,
                                                             const std::string& returnButton,
                                                             const std::string& otherButton) {
    JNIEnv* env = attachedEnvironment(vm_);
    if (env == nullptr) return std::nullopt;
    jmethodID method = findStaticMethod(env, alertClass_, "showNativeAlert", kFiveStringsToString);
    if (method == nullptr) return std::nullopt;
    // Empty text makes an empty Java string, so a null here means failure. newJavaString leaves no
    // exception pending, which makes it legal to build all five before testing them together.
    LocalReference<jstring> titleText(env, newJavaString(env, title));
    LocalReference<jstring> messageText(env, newJavaString(env, message));
    LocalReference<jstring> cancelText(env, newJavaString(env, cancelButton));
    LocalReference<jstring> returnText(env, newJavaString(env, returnButton));
    LocalReference<jstring> otherText(env, newJavaString(env, otherButton));
    if (titleText.get() == nullptr || messageText.get() == nullptr || cancelText.get() == nullptr ||
        returnText.get() == nullptr || otherText.get() == nullptr)
        return std::nullopt;
    LocalReference<jobject> id(
        env, env->CallStaticObjectMethod(alertClass_, method, titleText.get(), messageText.get(),
                                         cancelText.get(), returnText.get(), otherText.get()));
    // This comes before the id is read, since the result of a call that threw has no meaning.
    if (clearException(env, "showNativeAlert")) return std::nullopt;
    // A null id means the Java side showed no dialog.
    return stringFromJava(env, static_cast<jstring>(id.get()));
}

// --- entry points ---------------------------------------------------------------

namespace {

// Global references to the app's classes, found while the library loads:
// only then does FindClass see the app's class loader. They live as long as
// the library.
jclass activityClassReference = nullptr;
jclass alertClassReference = nullptr;

// A local reference is valid only on this thread and until the native call returns, so a global
// one is made for the bridge to use later from other threads. A class that is not found gives null
// instead of failing the load.
jclass findGlobalClass(JNIEnv* env, const char* name) {
    jclass local = env->FindClass(name);
    if (clearException(env, name) || local == nullptr) return nullptr;
    auto global = static_cast<jclass>(env->NewGlobalRef(local));
    env->DeleteLocalRef(local);
    return global;
}

}  // namespace

extern "C" JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
    JNIEnv* env = nullptr;
    if (vm->GetEnv(reinterpret_cast<void**>(&env), kJniVersion) != JNI_OK) return JNI_ERR;
    // The null tests keep references already held from being overwritten, and so leaked, if this
    // runs again.
    if (activityClassReference == nullptr)
        activityClassReference = findGlobalClass(env, kActivityClass);
    if (alertClassReference == nullptr) alertClassReference = findGlobalClass(env, kAlertClass);
    // A C++ exception must not unwind into the VM; JNI_ERR makes the library load fail instead.
    try {
        setAndroidBridge(
            std::make_unique<JniAndroidBridge>(vm, activityClassReference, alertClassReference));
    } catch (...) {
        return JNI_ERR;
    }
    return kJniVersion;
}

extern "C" JNIEXPORT void JNICALL Java_com_zestora_app_ZestoraAlert_alertDidDismiss(
    JNIEnv* env, jclass, jstring alertId, jint buttonIndex) {
    // Any Java thread may report; the registry belongs to the main thread.
    std::optional<std::string> id = stringFromJava(env, alertId);
    // A null id, or one that could not be read, ends here without reaching the registry.
    if (!id) return;
    try {
        // The lambda takes the converted string, not alertId: that local reference is invalid on
        // other threads and once this function returns.
        runOnMainThread([id = std::move(*id), buttonIndex] {
            NativeAlert::alertDidDismiss(id, static_cast<int>(buttonIndex));
        });
    } catch (...) {
        // Out of memory while handing over: the dismissal is lost, the VM is not.
    }
}
