#include "app/ExitPrompt.h"

#include "engine/Engine.h"
#include "engine/scene/Director.h"

void showExitPrompt(const void* owner, NativeAlert::Callback callback) {
    NativeAlert::showWithCallback("Exit", "Are you sure you want to quit the game?", "Keep Playing",
                                  "Exit", "", kExitPromptTag, std::move(callback), owner);
}

void answerExitPrompt(NativeAlert::ButtonType button) {
    if (button == NativeAlert::ButtonType::RETURN) engine::Engine::current()->director().end();
}
