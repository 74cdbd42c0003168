// The region test and the consent window. The window asks once at a level start; the start screen's
// "Privacy" entry opens it again for a player in the list, so consent is as easy to withdraw as to give.
#include "services/consent.h"

#include <algorithm>

#include "game/singleton.h"
#include "hud/hud.h"
#include "platform/device/device.h"
#include "platform/sdk/services.h"

namespace qb {

bool InEuCountryList(std::string_view code) {
    // The entry is the text searched, as the region rule has always read.
    return std::any_of(EU_COUNTRIES.begin(), EU_COUNTRIES.end(),
                       [code](std::string_view entry) { return entry.find(code) != std::string_view::npos; });
}

bool Singleton::IsFromEU() const {
    if (SystemInfo::OperatingSystem().find("Windows") != std::string::npos) return false;
    // A country that cannot be found is treated as in the list: asking is the safe side for consent.
    // The device's answer does not change while the game runs: it is asked once, not at every level.
    if (!deviceCountry_) deviceCountry_ = SystemInfo::DeviceCountry();
    const std::optional<std::string>& country = *deviceCountry_;
    return !country || InEuCountryList(*country);
}

namespace {

/// Sets the one listener of a consent-window button, found among the active objects by its path.
void Bind(const char* path, HUD& hud, void (*action)(HUD&)) {
    GameObject* object = GameObject::Find(path);
    Button* button = object ? object->GetComponent<Button>() : nullptr;
    if (!button) return;
    // The window can open twice in one scene (the "Privacy" entry): one answer per click.
    button->onClick.RemoveAllListeners();
    button->onClick.AddListener([self = Ref<HUD>(&hud), action] {
        if (HUD* h = self.Get()) action(*h);
    });
}

}  // namespace

void HUD::AskForConsent() {
    // First: the buttons are found among the active objects.
    SetActive(policy, true);
    Bind("ConsentWindow/ConsentBg/PolicyButton", *this, [](HUD& h) { h.OnPolicyButtonPressed(); });
    Bind("ConsentWindow/ConsentBg/AgreeButton", *this, [](HUD& h) { h.ConsentResponse(true); });
    Bind("ConsentWindow/ConsentBg/DisagreeButton", *this, [](HUD& h) { h.ConsentResponse(false); });
}

void HUD::ConsentResponse(bool given) {
    Singleton* gm = Singleton::Instance();
    if (!gm) return;
    const bool answeredBefore = gm->asked;
    gm->agreed = given;
    gm->asked = true;
    SetActive(policy, false);
    gm->SaveGame();
    if (answeredBefore) {
        // A changed answer: the running service takes the new flag at once.
        Services::Current().Ads().SetConsent(given);
    } else {
        gm->InitAds();
    }
}

void HUD::OnPolicyButtonPressed() {
    Singleton* gm = Singleton::Instance();
    if (!gm || gm->Settings().website.empty()) return;
    Application::OpenURL(gm->Settings().website + std::string(POLICY_PATH));
}

void HUD::OnPrivacyPressed() {
    Singleton* gm = Singleton::Instance();
    if (gm && gm->IsFromEU()) AskForConsent();
}

void HUD::ShowPrivacyEntry() {
    GameObject* entry = ButtonObject("PrivacyButton");
    Singleton* gm = Singleton::Instance();
    if (entry) entry->SetActive(gm && gm->IsFromEU());
}

}  // namespace qb
