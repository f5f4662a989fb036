// Feeds arbitrary bytes to the game-server client as the body of a login
// answer and of a time answer (status 200): what the client keeps from them
// must be what it promises (a header-safe token; a time that parses or
// nothing), without a crash or a sanitizer report. A body that is not a
// JSON object is refused before any key is read: not worth keeping.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/core/JsonUtils.h"
#include "game/online/ServerAnswers.h"
#include "game/online/ServerTime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    zorva::HttpResponse response;
    response.error = false;
    response.status = 200;
    response.body.assign(reinterpret_cast<const char*>(data), size);
    if (!grelt::JsonUtils::fromString(response.body).isObject()) {
        return -1;
    }
    if (const std::optional<zorva::LoginAnswer> login = zorva::ServerAnswers::readLogin(response)) {
        for (unsigned char c : login->token) {
            if (c < 0x21 || c > 0x7E) std::abort();
        }
        if (login->config != nullptr) (void)login->config->clickUrl();
    }
    (void)zorva::ServerTime::parseServerTime(zorva::ServerAnswers::readTime(response));
    return 0;
}
