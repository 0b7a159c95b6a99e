#pragma once
// The prompt that the title screen and the day-change screen show on the
// back key: "Exit" ends the app, "Keep Playing" changes nothing.

#include "app/NativeAlert.h"

inline constexpr int kExitPromptTag = 100;

// Shows the prompt. Its answer needs no screen: it is registered without an
// owner, so a prompt still open when the screen that showed it goes (the
// day-change screen hands over to the store at 8 s) is still answered.
// The callback must not reach into the screen.
void showExitPrompt(NativeAlert::Callback callback);
// What the prompt's answer does, whichever screen is showing: the return
// button ("Exit") ends the app, any other changes nothing.
void answerExitPrompt(NativeAlert::ButtonType button);
