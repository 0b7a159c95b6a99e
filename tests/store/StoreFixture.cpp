/*
 * Looks up section sprites among the store's direct children and leaves floor cleaning to the
 * kit's solver.
 */
#include "StoreFixture.h"

#include "kit/DaySolver.h"
#include "store/LevelScreenLayout.h"

namespace storetest {

engine::Sprite* StoreFixture::section(int index) {
    const store::StoreSection& wanted = store::kStoreSections[index];
    for (const auto& child : store()->getChildren()) {
        auto* sprite = dynamic_cast<engine::Sprite*>(child.get());
        if (sprite && sprite->getTextureName() == wanted.file &&
            sprite->getPosition() == wanted.position)
            return sprite;
    }
    // Also reached when the sprite has left its listed position.
    return nullptr;
}

void StoreFixture::cleanFloor() {
    // A failed assertion ends only this function; the caller plays on.
    ASSERT_EQ(kit::DaySolver(session()).cleanDirt(), "");
}

}  // namespace storetest
