#pragma once
// NativeAlert: native yes/no dialogs shown by the Android side. The registry
// keeps each dialog's (tag, callback) from showWithCallback until its
// dismissal is reported; an owner that goes away cancels its pending
// entries, so a late dismissal never reaches a removed layer.

#include <functional>
#include <string>
#include <vector>

class NativeAlert {
  public:
    enum class ButtonType { CANCEL = -1, OTHER = 0, RETURN = 1 };
    using Callback = std::function<void(int tag, ButtonType button)>;

    // Shows the dialog; an empty button text leaves that button out. With a
    // callback, registers it under the returned alert id (replacing an entry
    // with that id). owner may be null; see cancelPendingFor.
    static void showWithCallback(const std::string& title, const std::string& message,
                                 const std::string& cancelButtonTitle,
                                 const std::string& returnButtonTitle,
                                 const std::string& otherButtonTitle, int tag, Callback callback,
                                 const void* owner = nullptr);
    // The Android side reports a dismissed dialog: button index -1 is the
    // return button, -2 the cancel button, anything else another button.
    // An id the registry does not hold does nothing.
    static void alertDidDismiss(const std::string& alertId, int buttonIndex);
    // Drops every pending entry registered by the owner.
    static void cancelPendingFor(const void* owner);
    static bool hasPendingFor(const void* owner);
    static size_t pendingCount();
    static ButtonType buttonTypeFor(int buttonIndex);
    // Tests only: forget every entry.
    static void reset();
};
