// The HUD's rewarded offers: bonus coins after a finished level, fifty coins on the pick screen, a
// skipped level after a game over. A video is requested here; the reward comes later, when the
// advertising service reports it earned (the game manager forwards it to OnRewardedAdSuccess).
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "game/singleton.h"
#include "hud/bonus.h"
#include "hud/hud.h"
#include "platform/sdk/services.h"
#include "services/analytics_events.h"

namespace qb {

namespace {

AdService& Ads() {
    return Services::Current().Ads();
}

// Offers that grant coins, by the pending state each leaves; any other state grants none.
constexpr std::pair<std::string_view, int> COIN_OFFERS[] = {{"Diamonds50", 50},
                                                            {"Diamonds100", 100},
                                                            {"Diamonds150", 150},
                                                            {"Diamonds200", 200},
                                                            {"Diamonds250", 250}};

}  // namespace

void HUD::OnGetBonusCoinsPressed() {
    if (!Ads().IsRewardedVideoAvailable()) return;
    Bonus* panel = Bonus::Instance();
    if (!panel) return;
    panel->StopAnimation();
    // Wide enough for any step a scene may give, so the product cannot overflow.
    adRewardedState = "Diamonds" + std::to_string(int64_t{panel->bonus} * 50);
    Ads().ShowRewardedVideo();
    if (Transform* parent = panel->GetTransform().Parent())
        if (Transform* offer = parent->Parent()) offer->GetGameObject().SetActive(false);
    if (Text* label = FindText("TapToPlayText"))
        if (Transform* parent = label->GetTransform().Parent()) parent->GetGameObject().SetActive(true);
    if (GameObject* tap = ButtonObject("TapToPlayButton")) tap->SetActive(true);
    LogAdShow(AdShow::Rewarded, EventState::Attempt);
}

void HUD::OnNoBonusPressed() {
    // Nothing saved here: the next level's opening comes with the next save of the record.
    if (Singleton* gm = Singleton::Instance()) gm->AddCoins(50);
    OnTapToPlayPressed();
}

void HUD::OnGetDiamonds50Pressed() {
    RequestRewardedVideo("GetDiamonds50Button", "Diamonds50");
}

void HUD::OnSkipLevelPressed() {
    RequestRewardedVideo("SkipLevelButton", "SkipLevel");
}

void HUD::RequestRewardedVideo(std::string_view button, const char* offer) {
    if (!Ads().IsRewardedVideoAvailable()) return;
    if (GameObject* o = ButtonObject(button)) o->SetActive(false);
    adRewardedState = offer;
    Ads().ShowRewardedVideo();
    LogAdShow(AdShow::Rewarded, EventState::Attempt);
}

void HUD::OnRewardedAdSuccess() {
    Singleton* gm = Singleton::Instance();
    if (!gm) return;
    bool matched = false;
    for (const auto& [offer, coins] : COIN_OFFERS) {
        if (adRewardedState != offer) continue;
        gm->AddCoins(coins);
        adRewardedState.clear();
        gm->SaveGame();
        matched = true;
        break;
    }
    if (!matched && adRewardedState == "SkipLevel") {
        // The state stays: this HUD goes with the scene the opening replaces.
        gm->NextLevel();
        gm->SaveGame();
        gm->OpenLevel();
    }
    LogAdShow(AdShow::Rewarded, EventState::Success);
}

void HUD::RewardedAdSuccess() {
    LevelFinished();
}

}  // namespace qb
