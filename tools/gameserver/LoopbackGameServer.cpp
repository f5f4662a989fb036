/*
 * Answers the client's requests from httplib handlers that all lead into handle(), which picks the
 * path's fault, records the arrival, builds the answer, bends it as the fault asks and records
 * that it was answered. A login goes through answerLogin() and verify(), and the token it leaves
 * in m_tokensByDevice is what authorized() later looks for, so a report sent before a login gets
 * 401. One mutex guards the state that handlers share with the caller's thread, and m_changed
 * wakes both the waitFor calls and the handlers a fault holds back.
 */
#include "tools/gameserver/LoopbackGameServer.h"

#include <httplib.h>
#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>
#include <ctime>
#include <netinet/in.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace zorva::gameserver {
namespace {

// Put before each route at registration. handle() gets the path without it, so the fault keys and
// Arrival::path are short forms such as "time".
constexpr const char* kPrefix = "/api/client/";

// Reads the whole length of the text, not up to a zero byte. False means a parse error, whose
// message is dropped because callers give their own reason.
bool parseJson(const std::string& text, Json::Value& out) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    return reader->parse(text.data(), text.data() + text.size(), &out, nullptr);
}

// An empty indentation makes the writer leave out line breaks and padding, so the result is one
// line.
std::string compactJson(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// Digits alone: a sign, a space or an empty text is refused, so verify() passes std::stoll nothing
// but digits.
bool isDecimal(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    for (char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

// The system clock's time, moved by `offset` seconds, as the server's
// answers give it.
std::string systemNow(std::int64_t offset) {
    // The offset is in seconds: with 60, an answer made at 12:00:00 says 12:01:00.
    const std::time_t now = std::time(nullptr) + static_cast<std::time_t>(offset);
    std::tm utc{};
    // gmtime_r fills a local struct; gmtime would share one static buffer between handler threads.
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

} // namespace

// The routes are registered before the port is bound and the thread starts, so the first request
// already finds its handler. A failed bind does not throw: it shows in m_port, which the caller
// has to check.
LoopbackGameServer::LoopbackGameServer(std::string signingKey, std::string issuer, int port)
    : m_key(std::move(signingKey)), m_issuer(std::move(issuer)), m_server(std::make_unique<httplib::Server>()) {
    // The configuration is kept as JSON text, not as a value, because the login answer carries it
    // as a string inside its own JSON.
    m_config = compactJson([] {
        Json::Value config(Json::objectValue);
        config["LogoShouldShow"] = true;
        config["LogoAvailableNow"] = false;
        config["LogoClickUrlIOS"] = "https://promo.example.com/ios";
        config["LogoClickUrlTVOS"] = "https://promo.example.com/tvos";
        config["LogoClickUrlAndroid"] = "https://promo.example.com/android";
        config["LogoImgUrl"] = "https://promo.example.com/logo.png";
        return config;
    }());
    for (const char* path : {"login_qv1/ios", "player-event", "purchase-receipt"}) {
        // Capturing the pointer by value is enough: it points to a string literal, which outlives
        // the server.
        m_server->Post(std::string(kPrefix) + path, [this, path](const httplib::Request& req, httplib::Response& res) {
            handle(path, req, res);
        });
    }
    m_server->Get(std::string(kPrefix) + "time",
                  [this](const httplib::Request& req, httplib::Response& res) { handle("time", req, res); });
    if (port == 0) {
        m_port = m_server->bind_to_any_port("127.0.0.1");
    } else {
        m_port = m_server->bind_to_port("127.0.0.1", port) ? port : -1;
    }
    // Started whether or not the port was bound, so the destructor has a thread to join in either
    // case.
    m_thread = std::thread([this] { m_server->listen_after_bind(); });
    // stop() only ends a server that is already running: a server destroyed
    // right after construction would otherwise never stop listening.
    while (m_port > 0 && !m_server->is_running()) {
        std::this_thread::yield();
    }
}

// Order matters: handlers waiting on a Hang or Hold fault are woken first, since the listening
// thread does not end while a handler is still blocked, and join() would then wait forever.
LoopbackGameServer::~LoopbackGameServer() {
    {
        // The flag is set under the mutex so that a handler between testing its condition and
        // going to sleep cannot miss the notification.
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_server->stop();
    m_thread.join();
}

std::string LoopbackGameServer::url() const {
    return "http://127.0.0.1:" + std::to_string(m_port);
}

// The text goes into the time answer as it is, without a check of its form. An empty text selects
// the system clock with the offset last set.
void LoopbackGameServer::setNow(std::string now) {
    std::lock_guard lock(m_mutex);
    m_now = std::move(now);
}

void LoopbackGameServer::useSystemClock(std::int64_t offsetSeconds) {
    std::lock_guard lock(m_mutex);
    // An empty m_now is what makes handle() use the clock, so a time set earlier has to go.
    m_now.clear();
    m_clockOffset = offsetSeconds;
}

// strptime stops at the first character it cannot match, so the end is checked too:
// "1970-01-02T00:00:00Z" gives 86400, and the same text with a letter after it gives nothing.
std::optional<std::int64_t> LoopbackGameServer::secondsSince1970(const std::string& time) {
    std::tm utc{};
    const char* end = strptime(time.c_str(), "%Y-%m-%dT%H:%M:%SZ", &utc);
    if (end == nullptr || *end != '\0') {
        return std::nullopt;
    }
    // timegm reads the fields as UTC; mktime would shift the result by the machine's time zone.
    return static_cast<std::int64_t>(timegm(&utc));
}

// Switching it off keeps the arrivals recorded so far. waitForArrivals() counts those records, so
// it sees no new requests while this is off.
void LoopbackGameServer::setRecording(bool recording) {
    std::lock_guard lock(m_mutex);
    m_recording = recording;
}

// The path is the short form, such as "login_qv1/ios". The fault stays for later requests until
// another is set; Fault::None ends it.
void LoopbackGameServer::setFault(const std::string& path, Fault fault) {
    std::lock_guard lock(m_mutex);
    m_faults[path] = fault;
}

// The text is not parsed here; later logins send it as given.
void LoopbackGameServer::setRemoteConfig(std::string configText) {
    std::lock_guard lock(m_mutex);
    m_config = std::move(configText);
}

// Nothing sets m_released back, so after one call later requests with Hold are answered without
// waiting.
void LoopbackGameServer::release() {
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
    }
    m_changed.notify_all();
}

// Returns a copy taken under the lock, so the caller can read it while handlers go on adding.
std::vector<LoopbackGameServer::Arrival> LoopbackGameServer::arrivals() const {
    std::lock_guard lock(m_mutex);
    return m_arrivals;
}

// Refused logins are in the list too, with the reason in `why`.
std::vector<LoopbackGameServer::Login> LoopbackGameServer::logins() const {
    std::lock_guard lock(m_mutex);
    return m_logins;
}

// n is the total since the server was made, not the number of new requests: after two arrivals,
// waiting for the next one takes n = 3.
bool LoopbackGameServer::waitForArrivals(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_arrivals.size() >= n; });
}

// Requests answered while recording is off count as well, but one ended by Hang does not, as its
// handler returns before the count.
bool LoopbackGameServer::waitForAnswers(std::size_t n, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_answered >= n; });
}

// The caller must hold m_mutex; it is not taken here because locking it twice in one thread is not
// allowed.
LoopbackGameServer::Fault LoopbackGameServer::faultFor(const std::string& path) const {
    const auto found = m_faults.find(path);
    return found == m_faults.end() ? Fault::None : found->second;
}

// Runs on httplib's threads, several at a time. The mutex is taken for short steps and not across
// the whole request, because authorized() and answerLogin() lock it themselves.
void LoopbackGameServer::handle(const std::string& path, const httplib::Request& req, httplib::Response& res) {
    std::optional<std::size_t> index;
    Fault fault = Fault::None;
    {
        // The fault is fixed before the arrival is announced, so a test that waits for the arrival
        // and then sets another fault does not change this request.
        std::lock_guard lock(m_mutex);
        fault = faultFor(path);
    }
    if (std::lock_guard lock(m_mutex); m_recording) {
        Arrival arrival;
        arrival.method = req.method;
        arrival.path = path;
        arrival.authorization = req.get_header_value("Authorization");
        arrival.contentType = req.get_header_value("content-type");
        arrival.body = req.body;
        arrival.arrived = std::chrono::steady_clock::now();
        // An index, not a reference: another request's push_back may move the records while this
        // one is being answered.
        index = m_arrivals.size();
        m_arrivals.push_back(std::move(arrival));
    }
    m_changed.notify_all();

    if (fault == Fault::Hang || fault == Fault::Hold) {
        std::unique_lock lock(m_mutex);
        // Waiting gives up the mutex, so other requests and release() can proceed. Stopping ends
        // both faults, release() only Hold.
        m_changed.wait(lock, [&] { return m_stopping || (fault == Fault::Hold && m_released); });
        if (fault == Fault::Hang) {
            return;
        }
        // A held request is answered normally once let go.
        fault = Fault::None;
    }

    if (path == "login_qv1/ios") {
        answerLogin(req, res, fault);
    } else if (path == "time") {
        std::lock_guard lock(m_mutex);
        Json::Value answer(Json::objectValue);
        answer["now"] = m_now.empty() ? systemNow(m_clockOffset) : m_now;
        res.set_content(compactJson(answer), "application/json");
    } else if (!authorized(req)) {
        res.status = 401;
        res.set_content("{\"error\":\"not logged in\"}", "application/json");
    } else {
        res.set_content("{}", "application/json");
    }

    // Applied last, so these faults replace whatever was built above, a 401 included. The faults
    // that alter login fields were handled in answerLogin() and fall to the default.
    switch (fault) {
    case Fault::Status201:
        res.status = 201;
        break;
    case Fault::EmptyBody:
        res.status = 200;
        res.body.clear();
        break;
    case Fault::NotJson:
        res.status = 200;
        res.set_content("<html>Service Unavailable</html>", "text/html");
        break;
    case Fault::Drop:
        // Promises 64 bytes and closes the connection before the first. A
        // body would be sent in place of the provider, so there is none.
        res.body.clear();
        res.set_content_provider(64, "application/json", [](std::size_t, std::size_t, httplib::DataSink&) {
            return false;
        });
        break;
    default:
        break;
    }

    {
        std::lock_guard lock(m_mutex);
        if (index) {
            Arrival& arrival = m_arrivals[*index];
            // Taken when the handler is done, before httplib sends the answer.
            arrival.answered = std::chrono::steady_clock::now();
            arrival.wasAnswered = true;
            // The server turns a status left unset into 200 after this handler.
            arrival.status = res.status == -1 ? 200 : res.status;
        }
        ++m_answered;
    }
    m_changed.notify_all();
}

// Takes m_mutex itself, after verify(), which needs no lock because it reads only the constant key
// and issuer.
void LoopbackGameServer::answerLogin(const httplib::Request& req, httplib::Response& res, Fault fault) {
    Json::Value body;
    Login login;
    // isObject() has to come before the lookup, as jsoncpp does not allow a member lookup by name
    // on an array or a number. A missing JWT reads as null and fails isString().
    if (!parseJson(req.body, body) || !body.isObject() || !body["JWT"].isString()) {
        login.why = "no JWT in the body";
    } else {
        login = verify(body["JWT"].asString());
    }
    std::lock_guard lock(m_mutex);
    if (!login.verified) {
        m_logins.push_back(login);
        res.status = 401;
        res.set_content("{\"error\":\"bad token\"}", "application/json");
        return;
    }
    // The lookup adds the device's entry before size() is read, so the first device, say "phone",
    // gets "tok-1-phone". A device already known keeps its token.
    std::string& token = m_tokensByDevice[login.claims["DeviceId"]];
    if (token.empty()) {
        token = "tok-" + std::to_string(m_tokensByDevice.size()) + "-" + login.claims["DeviceId"];
    }
    login.issuedToken = token;
    m_logins.push_back(login);

    Json::Value answer(Json::objectValue);
    answer["authToken"] = token;
    answer["allGameDatas"]["config_v1"] = m_config;
    // These faults change the answer alone: the real token is already stored and stays valid for
    // reports.
    switch (fault) {
    case Fault::AuthTokenNumber:
        answer["authToken"] = 12345;
        break;
    case Fault::AuthTokenObject:
        answer["authToken"]["value"] = token;
        break;
    case Fault::EmptyAuthToken:
        answer["authToken"] = "";
        break;
    case Fault::BadConfig:
        // JSON cut off in the middle, inside a string: the answer itself still parses, and the
        // failure comes when the client reads the configuration.
        answer["allGameDatas"]["config_v1"] = "{\"LogoShouldShow\": tru";
        break;
    default:
        break;
    }
    res.set_content(compactJson(answer), "application/json");
}

// Checks run from the outside in and stop at the first failure, which `why` names. What was
// decoded until then stays in the result, so a test can look at a refused token.
LoopbackGameServer::Login LoopbackGameServer::verify(const std::string& jwt) const {
    Login login;
    const std::size_t first = jwt.find('.');
    const std::size_t second = first == std::string::npos ? first : jwt.find('.', first + 1);
    // Exactly two dots are required: a third one is refused as well.
    if (second == std::string::npos || jwt.find('.', second + 1) != std::string::npos) {
        login.why = "not three parts";
        return login;
    }
    bool okHeader = false;
    bool okPayload = false;
    bool okSignature = false;
    login.headerJson = base64UrlDecode(jwt.substr(0, first), okHeader);
    login.payloadJson = base64UrlDecode(jwt.substr(first + 1, second - first - 1), okPayload);
    const std::string signature = base64UrlDecode(jwt.substr(second + 1), okSignature);
    if (!okHeader || !okPayload || !okSignature) {
        login.why = "not base64url";
        return login;
    }
    // The signature covers the encoded text "header.payload" with its dot, not the decoded JSON.
    const std::string expected = hmacSha256(m_key, jwt.substr(0, second));
    // CRYPTO_memcmp compares a given number of bytes, so the sizes must be equal first. Its time
    // does not depend on where the bytes differ.
    if (signature.size() != expected.size() || CRYPTO_memcmp(signature.data(), expected.data(), expected.size()) != 0) {
        login.why = "bad signature";
        return login;
    }
    Json::Value header;
    Json::Value payload;
    if (!parseJson(login.headerJson, header) || !parseJson(login.payloadJson, payload) || !header.isObject() ||
        !payload.isObject()) {
        login.why = "not JSON objects";
        return login;
    }
    if (header["alg"] != "HS256" || header["typ"] != "JWS") {
        login.why = "wrong header";
        return login;
    }
    // Claims have to be JSON strings, the times included: "iat": 1000 is refused, "iat": "1000"
    // passes.
    for (const std::string& name : payload.getMemberNames()) {
        if (!payload[name].isString()) {
            login.why = "a claim that is not text: " + name;
            return login;
        }
        login.claims[name] = payload[name].asString();
    }
    // A missing claim is added here as an empty text, which isDecimal() then refuses.
    const std::string& iat = login.claims["iat"];
    const std::string& exp = login.claims["exp"];
    // 172800 seconds are 48 hours: iat "1000" needs exp "173800".
    if (!isDecimal(iat) || !isDecimal(exp) || std::stoll(exp) - std::stoll(iat) != 172800) {
        login.why = "bad lifetime";
        return login;
    }
    if (login.claims["iss"] != m_issuer) {
        login.why = "wrong issuer";
        return login;
    }
    for (const char* claim : {"DeviceId", "LoginDeviceId", "DeviceModel", "LoginDeviceModel"}) {
        if (login.claims[claim].empty()) {
            login.why = std::string("missing ") + claim;
            return login;
        }
    }
    // Compared as text, since a JSON true was already refused among the claims.
    if (login.claims["CreateAccount"] != "true") {
        login.why = "no CreateAccount";
        return login;
    }
    login.verified = true;
    return login;
}

// Locks m_mutex, so the caller must not hold it. A token of any logged-in device will do, but the
// header must match exactly, with "Bearer" and one space.
bool LoopbackGameServer::authorized(const httplib::Request& req) const {
    const std::string header = req.get_header_value("Authorization");
    std::lock_guard lock(m_mutex);
    for (const auto& [device, token] : m_tokensByDevice) {
        if (header == "Bearer " + token) {
            return true;
        }
    }
    return false;
}

// Returns the 32 raw bytes, not hex. The length is passed on because the bytes may include zeros.
std::string LoopbackGameServer::hmacSha256(const std::string& key, const std::string& data) {
    unsigned char tag[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(data.data()),
         data.size(), tag, &length);
    return std::string(reinterpret_cast<const char*>(tag), length);
}

std::string LoopbackGameServer::base64UrlDecode(const std::string& text, bool& ok) {
    ok = false;
    // Four characters carry three bytes, and a remainder of one character holds only six bits,
    // less than a byte. Padding signs are refused too, being outside the alphabet.
    if (text.size() % 4 == 1 ||
        text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_") !=
            std::string::npos) {
        return {};
    }
    // Back to the standard alphabet with padding, then OpenSSL's decoder.
    std::string standard = text;
    for (char& c : standard) {
        c = c == '-' ? '+' : c == '_' ? '/' : c;
    }
    // A 32-byte signature has 43 characters: 43 % 4 is 3, so one '=' is added. The outer % 4 keeps
    // a full group from getting four.
    const std::size_t padding = (4 - standard.size() % 4) % 4;
    standard.append(padding, '=');
    std::string out(standard.size() / 4 * 3, '\0');
    const int n = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(standard.data()),
                                  static_cast<int>(standard.size()));
    if (n < 0) {
        return {};
    }
    // EVP_DecodeBlock counts padding as zero bytes: 44 characters give 33, and taking off the one
    // added leaves 32.
    out.resize(static_cast<std::size_t>(n) - padding);
    ok = true;
    return out;
}

std::string LoopbackGameServer::base64UrlEncode(const std::string& bytes) {
    // The extra byte is for the terminating zero that EVP_EncodeBlock writes: 32 bytes need 44
    // characters and so 45 places. The resize below drops it again.
    std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(n));
    while (!out.empty() && out.back() == '=') {
        out.pop_back();
    }
    for (char& c : out) {
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    }
    return out;
}

// Lets the system pick a free port, notes its number and gives it back without ever listening.
// Returns 0 when a step fails.
int LoopbackGameServer::closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return 0;
    }
    // The zeroed sin_port asks bind for a free port, and getsockname then tells which one it was.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof(address);
    int port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(fd);
    return port;
}

} // namespace zorva::gameserver
