// A fixture for the advertising components: the game fixture (engine, a
// private preference store, the language store reset) with the advertising
// and player-module components registered, the local advertising service at
// its default settings and the platform kind back to the build's own.
#pragma once

#include <functional>

#include "../support/game_fixture.h"
#include "ads/ads_settings.h"
#include "ads/ads_system.h"
#include "ads/register_ads.h"
#include "platform/ads/local_ad_service.h"
#include "platform/app/application.h"
#include "platform/scene/engine.h"
#include "player/modules/register_player_modules.h"

class AdsFixture : public GameFixture {
protected:
    static constexpr float kDt = 1.0f / 60.0f;

    AdsFixture() {
        Clean();
        RegisterAdsComponents(engine.Registry());
        RegisterPlayerModuleComponents(engine.Registry());
    }
    ~AdsFixture() override { Clean(); }

    engine::LocalAdService& Sdk() { return engine::LocalAdService::Of(engine); }
    ADS_System& Ads() { return *ADS_System::_instance.Get(); }

    // Frames until `done` holds, at most `seconds` of them; false if it never did.
    bool RunUntil(const std::function<bool()>& done, float seconds) {
        for (int i = 0; i < int(seconds / kDt); ++i) {
            if (done()) return true;
            engine.Step(kDt);
        }
        return done();
    }
    void Seconds(float s) { engine.Run(int(s / kDt + 0.5f), kDt); }
    // The service's initialisation, its 2 s wait and its three loads.
    bool AdsReady() {
        return RunUntil([&] { return Sdk().UnitState(Ads().rewarded_adUnitId) == engine::AdUnitState::Ready; }, 5);
    }

private:
    static void Clean() {
        engine::ads::DefaultSettings() = engine::LocalAdSettings{};
        engine::Application::SetPlatformOverride(std::nullopt);
        AdsSettings::Reset();
    }
};
