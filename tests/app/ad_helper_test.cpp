// AdHelper over the simulated network and the recording Android side.
#include "app/AdHelper.h"
#include "app/AdNetwork.h"
#include "app/Globals.h"
#include "kit/GameFixture.h"

namespace {

// Adds nothing to GameFixture but a suite name. Each test launches the game itself before it
// touches the network or the session.
class AdHelperTest : public kit::GameFixture {};

TEST_F(AdHelperTest, RewardedVideoWithoutNetworkShowsTheAlertAndLeavesTheRewardAlone) {
    launch();
    simulatedAdNetwork()->setOnline(false);
    AdHelper::showRewardAd();
    auto boxes = events("messageBox");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].get("message").asString(),
              "Ad is not available please check your internet and try again.");
    EXPECT_EQ(boxes[0].get("title").asString(), "Alert");
    EXPECT_EQ(countEvents("ad", "showReward"), 0u);
    // isCheck is the mark of an earned reward, so it must stay false when no video was shown.
    EXPECT_FALSE(isCheck);
}

TEST_F(AdHelperTest, RewardedVideoShownWhenAvailableAndMissingWhenNot) {
    launch();
    session().setRewardedAdAvailable(false);
    AdHelper::showRewardAd();
    // The log is not cleared between the two calls, so the later count of one showReward also
    // proves that this first call showed no video.
    EXPECT_EQ(countEvents("messageBox"), 1u);
    session().setRewardedAdAvailable(true);
    AdHelper::showRewardAd();
    EXPECT_EQ(countEvents("ad", "showReward"), 1u);
    // The video closes on the next frame and is loaded again.
    step();
    auto caches = events("ad", "cache");
    ASSERT_EQ(caches.size(), 1u);
    EXPECT_EQ(caches[0].get("placement").asString(), "rewarded");
}

TEST_F(AdHelperTest, FullScreenAdIsLoadedAgainSoTheNextOneCanShow) {
    launch();
    AdHelper::showFullAd();
    // The frame between the calls lets the first ad close and load again; the second call depends
    // on that.
    step();
    AdHelper::showFullAd();
    step();
    EXPECT_EQ(countEvents("ad", "showFull"), 2u);
}

TEST_F(AdHelperTest, ShareAndRateCallTheAndroidSide) {
    launch();
    AdHelper::OpenShare("Zestora.png");
    AdHelper::OpenRate();
    auto calls = events("android");
    ASSERT_EQ(calls.size(), 2u);
    // The log carries the Android method's name, not OpenShare, and keeps the order of the calls.
    EXPECT_EQ(calls[0].get("method").asString(), "SaveImageAndroidJNI");
    EXPECT_EQ(calls[0].get("args").dump(), "[\"Zestora.png\"]");
    EXPECT_EQ(calls[1].get("method").asString(), "openRatePage");
}

}  // namespace
