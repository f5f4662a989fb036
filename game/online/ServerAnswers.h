#pragma once

#include <memory>
#include <optional>
#include <string>

#include "game/online/HttpRequest.h"

namespace zorva {

// The promotional logo of the main menu, as the server's login answer
// configures it. Fields are named after the JSON keys they come from.
struct RemoteConfig {
    bool LogoShouldShow = false;
    bool LogoAvailableNow = false;
    std::string LogoClickUrlIOS;
    std::string LogoClickUrlTVOS;
    std::string LogoClickUrlAndroid;
    std::string LogoImgUrl;

    // The click address of this build's platform. The answer names the
    // stores of a phone and of a TV (iOS, tvOS, Android) and none of a
    // desktop, from which none of them installs anything: this build has
    // none, and the menu sends a desktop player to the maker's site instead.
    std::string clickUrl() const { return {}; }
};

// What a usable login answer gives the client.
struct LoginAnswer {
    // One line of visible characters (it goes back in a header); may be
    // empty, which logs nobody in.
    std::string token;
    // Null when the answer carries none or a malformed one.
    std::unique_ptr<RemoteConfig> config;
};

// The game server's answers as the client reads them. An answer is usable
// when the exchange did not fail, the body is not empty, the status is
// exactly 200 and the body is a JSON object; a value of the wrong type under
// a key the client reads makes it unusable too.
class ServerAnswers {
public:
    // Nothing when the answer is unusable or its "authToken" is not a
    // header-safe text.
    static std::optional<LoginAnswer> readLogin(const HttpResponse& response);
    // The answer's "now" text; empty when the answer is unusable or has none.
    static std::string readTime(const HttpResponse& response);
};

} // namespace zorva
