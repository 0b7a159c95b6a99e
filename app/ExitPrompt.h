#pragma once
// The prompt that the title screen and the day-change screen show on the
// back key: "Exit" ends the app, "Keep Playing" changes nothing.

#include "app/NativeAlert.h"

inline constexpr int kExitPromptTag = 100;

// Shows the prompt; the owner's pending prompt is cancelled when it goes.
void showExitPrompt(const void* owner, NativeAlert::Callback callback);
// What the prompt's answer does: the return button ("Exit") ends the app.
void answerExitPrompt(NativeAlert::ButtonType button);
