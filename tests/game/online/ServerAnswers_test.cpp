/*
 * Checks how the bodies of login and time answers are read, without a server or a client:
 * responses are built by hand and passed to the two readers. A refused login is an empty optional,
 * a refused time an empty text.
 */
#include "game/online/ServerAnswers.h"

#include <gtest/gtest.h>

#include <string>

namespace zorva {
namespace {

// Marks the transfer as successful, so that a test changes only the status, the body or,
// afterwards, the error flag.
HttpResponse answer(std::string body, std::int32_t status = 200) {
    HttpResponse response;
    response.error = false;
    response.status = status;
    response.body = std::move(body);
    return response;
}

TEST(ServerAnswers, ALoginAnswerGivesItsTokenAndConfigurationOnlyWhenUsable) {
    struct Case {
        HttpResponse response;
        bool usable;
        const char* token;
        bool config;
    };
    // config_v1 is JSON inside a JSON string and is parsed a second time, so it can be broken
    // while the answer around it is sound.
    const std::string config = R"("allGameDatas": {"config_v1": "{\"LogoShouldShow\": true, \"LogoImgUrl\": \"u\"}"})";
    // A missing token is usable and reads as empty; a number, or a token with a space, refuses the
    // whole answer.
    const Case cases[] = {
        {answer(R"({"authToken": "abc", )" + config + "}"), true, "abc", true},
        {answer(R"({"authToken": "abc", "allGameDatas": {"config_v1": "{\"LogoShouldShow\": tru"}})"), true, "abc",
         false},
        {answer(R"({})"), true, "", false},
        {answer(R"({"authToken": 12345})"), false, "", false},
        {answer(R"({"authToken": "two words"})"), false, "", false},
        {answer(R"(["authToken", "abc"])"), false, "", false},
        {answer(R"({"authToken": "abc"})", 500), false, "", false},
        {answer("{\"authToken\": \"abc\""), false, "", false},
    };
    for (const Case& c : cases) {
        const std::optional<LoginAnswer> login = ServerAnswers::readLogin(c.response);
        ASSERT_EQ(login.has_value(), c.usable) << c.response.body;
        if (!login) continue;
        EXPECT_EQ(login->token, c.token) << c.response.body;
        EXPECT_EQ(login->config != nullptr, c.config) << c.response.body;
    }
    const std::optional<LoginAnswer> full = ServerAnswers::readLogin(cases[0].response);
    EXPECT_TRUE(full->config->LogoShouldShow);
    EXPECT_EQ(full->config->LogoImgUrl, "u");
}

TEST(ServerAnswers, ATimeAnswerGivesItsTextOrNothing) {
    EXPECT_EQ(ServerAnswers::readTime(answer(R"({"now": "2024-03-01T12:30:45"})")), "2024-03-01T12:30:45");
    EXPECT_EQ(ServerAnswers::readTime(answer(R"({"now": 5})")), "");
    EXPECT_EQ(ServerAnswers::readTime(answer(R"({"now": "x"})", 404)), "");
    // The body and status are good, so the error flag alone must empty the text.
    HttpResponse failed = answer(R"({"now": "2024-03-01T12:30:45"})");
    failed.error = true;
    EXPECT_EQ(ServerAnswers::readTime(failed), "");
}

} // namespace
} // namespace zorva
