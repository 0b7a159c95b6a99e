/*
 * Asks the quit question through NativeAlert and ends the director on RETURN; "Exit" is passed as
 * the return button's text, so that button quits.
 */
#include "app/ExitPrompt.h"

#include "engine/Engine.h"
#include "engine/scene/Director.h"

void showExitPrompt(NativeAlert::Callback callback) {
    NativeAlert::showWithCallback("Exit", "Are you sure you want to quit the game?", "Keep Playing",
                                  "Exit", "", kExitPromptTag, std::move(callback));
}

void answerExitPrompt(NativeAlert::ButtonType button) {
    if (button != NativeAlert::ButtonType::RETURN) return;
    if (engine::Engine* engine = engine::Engine::current()) engine->director().end();
}
