/*
 * Turns the advertising enums into fixed names for log lines and finds the SDK that serves an
 * engine. The name functions are plain switches over string literals, so the views they return
 * stay valid for the whole run and nothing is allocated. The lookup prefers an SDK the engine
 * already has and falls back to the local service.
 */
#include "platform/ads/ad_sdk.h"

#include "platform/ads/local_ad_service.h"

namespace engine {

std::string_view AdErrorName(AdInitializationError e) {
    switch (e) {
        case AdInitializationError::InternalError: return "InternalError";
        case AdInitializationError::InvalidArgument: return "InvalidArgument";
        case AdInitializationError::AdBlockerDetected: return "AdBlockerDetected";
        // Leaves the switch to share the final return with values outside the enum. Without a
        // default label, compilers that check switches can warn when a new enumerator has no name.
        case AdInitializationError::Unknown: break;
    }
    return "Unknown";
}

std::string_view AdErrorName(AdLoadError e) {
    switch (e) {
        case AdLoadError::Initialize: return "Initialize";
        case AdLoadError::Internal: return "Internal";
        case AdLoadError::InvalidArgument: return "InvalidArgument";
        case AdLoadError::NoFill: return "NoFill";
        case AdLoadError::Timeout: return "Timeout";
        case AdLoadError::Unknown: break;
    }
    return "Unknown";
}

std::string_view AdErrorName(AdShowError e) {
    switch (e) {
        case AdShowError::NotInitialized: return "NotInitialized";
        case AdShowError::NotReady: return "NotReady";
        case AdShowError::VideoPlayerError: return "VideoPlayerError";
        case AdShowError::InvalidArgument: return "InvalidArgument";
        case AdShowError::NoConnection: return "NoConnection";
        case AdShowError::AlreadyShowing: return "AlreadyShowing";
        case AdShowError::InternalError: return "InternalError";
        case AdShowError::Unknown: break;
    }
    return "Unknown";
}

std::string_view AdCompletionName(AdShowCompletion c) {
    switch (c) {
        case AdShowCompletion::Skipped: return "Skipped";
        case AdShowCompletion::Completed: return "Completed";
        case AdShowCompletion::Unknown: break;
    }
    return "Unknown";
}

std::string_view BannerPositionName(BannerPosition p) {
    switch (p) {
        case BannerPosition::TopLeft: return "TopLeft";
        case BannerPosition::TopCenter: return "TopCenter";
        case BannerPosition::TopRight: return "TopRight";
        case BannerPosition::BottomLeft: return "BottomLeft";
        case BannerPosition::BottomCenter: return "BottomCenter";
        case BannerPosition::BottomRight: return "BottomRight";
        // Center doubles as the fallback here: an out-of-range value such as 9 also gives
        // "Center", not "Unknown".
        case BannerPosition::Center: break;
    }
    return "Center";
}

AdSdk& AdSdk::Of(Engine& engine) {
    // Asked by the base type, so the caller needn't know which implementation is present; this
    // must precede the fallback, or an SDK added earlier would be passed over.
    if (auto* sdk = engine.GetService<AdSdk>()) return *sdk;
    return LocalAdService::Of(engine);
}

AdSdk& AdSdk::Get() { return CachedService<AdSdk>(); }

}  // namespace engine
