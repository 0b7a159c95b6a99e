#include "StoreFixture.h"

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
    return nullptr;
}

void StoreFixture::cleanFloor() {
    engine::Node* tool = findByName("CleaningTool");
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(tool->getOpacity(), 255);
    engine::Size half{tool->getContentSize().width / 2, tool->getContentSize().height / 2};
    // Where the tool must be for its cleaning area to hold a piece: phase 1
    // a square about the tool's lower-left corner, phase 2 a band to its
    // right.
    Vec2 offset = phase() == store::kPhaseWetFloor ? Vec2{half.width - 50, half.height}
                                                   : Vec2{half.width, half.height};
    session().touchDown(centreOf(tool));
    step();
    // One piece at most per move: go round until all are clean.
    for (int round = 0; round < 10 && phase() != store::kPhaseManager; ++round) {
        for (engine::Node* dirt : named("Dirt")) {
            if (dirt->getOpacity() != 255) continue;
            session().touchMove(screenPoint(dirt->getPosition() + offset));
            step();
        }
    }
    session().touchUp(centreOf(tool));
    step();
    ASSERT_EQ(phase(), store::kPhaseManager);
}

}  // namespace storetest
