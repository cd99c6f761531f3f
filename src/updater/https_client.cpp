/*
 * Fetches one https resource through libcurl and hands the body out piece by piece as the caller
 * asks for it. The constructor opens a new Transfer for each hop, drives it until the headers are
 * in, and either moves on to a redirect's target or keeps the transfer for the final response.
 * While pump() runs, libcurl calls on_header and on_body, which fill the state that read() later
 * drains; a full buffer pauses the transfer until read() resumes it. Failures are recorded during
 * pumping and mostly surface through throw_if_failed(), so that call has to follow pump().
 */
#include "updater/https_client.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <stdexcept>
#include <utility>
#include <vector>

#include "updater/text.hpp"

namespace kolvaro::updater::detail {
namespace {

using Clock = std::chrono::steady_clock;

// A redirect's own body is read only to reach the end of its response; a server that makes it
// longer than this is not serving a redirect.
constexpr std::size_t MAX_REDIRECT_BODY = 65'536;

// The static is initialised once, even with several threads arriving together. A failed result is
// kept as well, so later calls throw again instead of retrying.
void ensure_global_init() {
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK) {
        throw HttpsError("Die Netzwerkbibliothek ließ sich nicht starten.");
    }
}

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// The one place where text becomes a URL, for the policy and for the request alike.
UrlHandle make_url(std::string_view text) {
    // c_str() would end at an embedded NUL, and the URL parsed would then be shorter than the text
    // that was passed in.
    if (text.find('\0') != std::string_view::npos) {
        return nullptr;
    }
    UrlHandle url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(text).c_str(), 0) != CURLUE_OK) {
        return nullptr;
    }
    return url;
}

// An absent part and a failed query both give nullopt. The string belongs to libcurl's allocator,
// so it is copied and released with curl_free.
std::optional<std::string> url_part(CURLU* url, CURLUPart part) {
    char* value = nullptr;
    if (curl_url_get(url, part, &value, 0) != CURLUE_OK || value == nullptr) {
        return std::nullopt;
    }
    std::string copy(value);
    curl_free(value);
    return copy;
}

// The user's sentence for a failed transfer, without its full stop.
std::string failure_text(CURLcode code) {
    std::string text;
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
            text = "Der Server wurde nicht gefunden";
            break;
        case CURLE_COULDNT_CONNECT:
            text = "Keine Verbindung zum Server";
            break;
        case CURLE_OPERATION_TIMEDOUT:
            text = "Zeitüberschreitung beim Warten auf den Server";
            break;
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
            text = "Das Zertifikat des Servers wurde nicht anerkannt";
            break;
        case CURLE_SSL_CONNECT_ERROR:
            text = "Die sichere Verbindung ließ sich nicht herstellen";
            break;
        case CURLE_UNSUPPORTED_PROTOCOL:
            text = "Die Adresse verwendet kein HTTPS";
            break;
        case CURLE_GOT_NOTHING:
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
            text = "Die Verbindung wurde unterbrochen";
            break;
        case CURLE_WEIRD_SERVER_REPLY:
            text = "Der Server sandte eine ungültige Antwort";
            break;
        default:
            text = "Netzwerkfehler";
            break;
    }
    return text;
}

// libcurl's own English text is kept as the nested cause, for the log; the message is German.
[[noreturn]] void throw_failure(CURLcode code, const char* detail) {
    // The error buffer usually says more than the generic text for the code, but it stays empty
    // when libcurl wrote nothing, and set() passes null.
    const char* reason = detail != nullptr && *detail != '\0' ? detail : curl_easy_strerror(code);
    std::string reason_text(reason);
    while (!reason_text.empty() && (reason_text.back() == '\n' || reason_text.back() == '.')) {
        reason_text.pop_back();
    }
    // throw_with_nested attaches the exception being handled at that moment, so the libcurl text
    // must first be thrown and caught here.
    try {
        throw std::runtime_error("libcurl " + std::to_string(static_cast<int>(code)) + ": " + reason_text);
    } catch (const std::runtime_error&) {
        std::throw_with_nested(HttpsError(failure_text(code) + "."));
    }
}

// Other 3xx codes, such as 304, are not followed and end in the constructor's status error.
bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

}  // namespace

std::optional<UrlParts> parse_url(std::string_view text) {
    const UrlHandle url = make_url(text);
    if (!url) {
        return std::nullopt;
    }
    UrlParts parts;
    parts.scheme = ascii_lower(url_part(url.get(), CURLUPART_SCHEME).value_or(""));
    parts.host = url_part(url.get(), CURLUPART_HOST).value_or("");
    parts.has_user_info =
        url_part(url.get(), CURLUPART_USER).has_value() || url_part(url.get(), CURLUPART_PASSWORD).has_value();
    return parts;
}

// One request and its response, driven through a multi handle so that the body can be pulled.
struct HttpsResponse::Transfer {
    // What pump() waits for: the final header block, at least one unread body byte, or the end of
    // the whole transfer.
    enum class Until { headers, data, end };

    Transfer(const HttpsRequest& request, const std::string& text) : timeout(request.timeout) {
        url = make_url(text);
        if (!url) {
            throw HttpsError("Die Adresse ist ungültig.");
        }
        multi = curl_multi_init();
        easy = curl_easy_init();
        if (multi == nullptr || easy == nullptr) {
            throw HttpsError("Die Netzwerkbibliothek ließ sich nicht starten.");
        }
        set(CURLOPT_CURLU, url.get());
        set(CURLOPT_PROTOCOLS_STR, "https");
        set(CURLOPT_REDIR_PROTOCOLS_STR, "https");
        set(CURLOPT_FOLLOWLOCATION, 0L);  // every hop is checked before it is contacted
        set(CURLOPT_DISALLOW_USERNAME_IN_URL, 1L);
        set(CURLOPT_HTTPGET, 1L);
        set(CURLOPT_SSL_VERIFYPEER, 1L);
        set(CURLOPT_SSL_VERIFYHOST, 2L);
        set(CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
        if (!request.ca_bundle.empty()) {
            set(CURLOPT_CAINFO, request.ca_bundle.string().c_str());
            set(CURLOPT_CAPATH, static_cast<const char*>(nullptr));
        } else {
#ifdef _WIN32
            set(CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_NATIVE_CA));
#endif
        }
        set(CURLOPT_USERAGENT, USER_AGENT);
        set(CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));
        set(CURLOPT_NOSIGNAL, 1L);
        set(CURLOPT_BUFFERSIZE, static_cast<long>(READ_SIZE));
        set(CURLOPT_ERRORBUFFER, error);
        set(CURLOPT_HEADERFUNCTION, &Transfer::on_header);
        set(CURLOPT_HEADERDATA, this);
        set(CURLOPT_WRITEFUNCTION, &Transfer::on_body);
        set(CURLOPT_WRITEDATA, this);
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
            throw HttpsError("Die Netzwerkbibliothek ließ sich nicht starten.");
        }
        // Set only after the add succeeded, because the destructor uses it to decide whether the
        // handle must be detached.
        added = true;
        last_activity = Clock::now();
    }

    // The easy handle is detached from the multi handle before either is cleaned up. The url
    // member is destroyed after this body has run, so the CURLU outlives the easy handle that
    // refers to it.
    ~Transfer() {
        if (added) {
            curl_multi_remove_handle(multi, easy);
        }
        if (easy != nullptr) {
            curl_easy_cleanup(easy);
        }
        if (multi != nullptr) {
            curl_multi_cleanup(multi);
        }
    }

    // libcurl holds this object's address for both callbacks and for the error buffer, so it must
    // stay where it was built.
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    // curl_easy_setopt is variadic and converts nothing: the value must already have the exact
    // type the option expects, which is why numbers are passed as long.
    template <typename Value>
    void set(CURLoption option, Value value) {
        const CURLcode result = curl_easy_setopt(easy, option, value);
        if (result != CURLE_OK) {
            throw_failure(result, nullptr);
        }
    }

    // Called by libcurl with one header line at a time. Returning anything other than the full
    // length would abort the transfer.
    static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
        auto& self = *static_cast<Transfer*>(user);
        const std::size_t length = size * count;
        const std::string_view line(data, length);
        self.last_activity = Clock::now();
        if (line.starts_with("HTTP/")) {
            self.headers.clear();  // an interim response's headers do not count
        } else if (line == "\r\n" || line == "\n") {
            // The blank line closes a header block. After a 103 headers_done stays false and the
            // next status line clears the list; after a 200 or a 302 it becomes true and stays so.
            long status = 0;
            curl_easy_getinfo(self.easy, CURLINFO_RESPONSE_CODE, &status);
            self.headers_done = self.headers_done || status >= 200;
        } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
            std::string name = ascii_lower(trim_space(line.substr(0, colon)));
            const std::string value(trim_space(line.substr(colon + 1)));
            const auto same = std::find_if(self.headers.begin(), self.headers.end(),
                                           [&](const auto& entry) { return entry.first == name; });
            if (same == self.headers.end()) {
                self.headers.emplace_back(std::move(name), value);
            } else {
                same->second += ", " + value;
            }
        }
        return length;
    }

    // Takes a chunk whole, refuses it for now by pausing, or aborts the transfer. It must never
    // take part of one, since libcurl treats a short count as a write error.
    static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
        auto& self = *static_cast<Transfer*>(user);
        const std::size_t length = size * count;
        self.last_activity = Clock::now();
        if (self.discarding) {
            self.discarded += length;
            if (self.discarded > MAX_REDIRECT_BODY) {
                // Returning 0 makes libcurl fail with a general write error; the flag lets
                // throw_if_failed() name the real cause. A total of 65,536 bytes still passes,
                // 65,537 does not.
                self.redirect_too_long = true;
                return 0;
            }
            return length;
        }
        // Hold at most about one read's worth; beyond that the socket waits until it is taken.
        if (self.available() >= READ_SIZE) {
            // Nothing of this chunk has been stored. libcurl keeps it and delivers it again after
            // resume().
            self.paused = true;
            return CURL_WRITEFUNC_PAUSE;
        }
        // Bytes already read are dropped here, not in read(), so the buffer is shifted once per
        // chunk and not once per read.
        self.pending.erase(0, self.pending_pos);
        self.pending_pos = 0;
        self.pending.append(data, length);
        return length;
    }

    std::size_t available() const {
        return pending.size() - pending_pos;
    }

    long status() const {
        long value = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &value);
        return value;
    }

    // Body data may have arrived along with the headers and even paused the transfer. discarding
    // has to be set before resume(), which can call on_body at once with the held chunk.
    void discard_body() {
        discarding = true;
        pending.clear();
        pending_pos = 0;
        resume();
    }

    void resume() {
        if (paused) {
            paused = false;  // the call below may deliver held data and pause again
            const CURLcode result = curl_easy_pause(easy, CURLPAUSE_CONT);
            if (result != CURLE_OK) {
                throw_failure(result, error);
            }
        }
    }

    // Until::end is never reached by this test, so pump() then runs until done is set.
    bool reached(Until until) const {
        switch (until) {
            case Until::headers:
                return headers_done;
            case Until::data:
                return available() > 0;
            case Until::end:
                break;
        }
        return false;
    }

    // Drives the transfer until the condition holds or it has ended. Each call is one wait for
    // data: it fails when nothing arrives for the time-out, however long the caller took before.
    void pump(Until until) {
        const Clock::time_point wait_start = Clock::now();
        while (!reached(until) && !done) {
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                throw HttpsError("Netzwerkfehler (interner Fehler der Netzwerkbibliothek).");
            }
            int queued = 0;
            // The multi handle carries a single transfer, so a DONE message can only be about this
            // one.
            while (const CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE) {
                    done = true;
                    result = message->data.result;
                }
            }
            // Tested again before polling, since perform may just have delivered what was wanted
            // and the poll would wait for no reason.
            if (reached(until) || done) {
                break;
            }
            // With a time-out of 30 s, a caller that paused for five minutes still gets 30 s from
            // wait_start. If data then arrives after 20 s, the deadline moves to 50 s.
            const Clock::time_point deadline = std::max(wait_start, last_activity) + timeout;
            // Rounded up, so that a remaining 0.4 ms counts as 1 and not as an expired deadline.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0) {
                throw HttpsError(failure_text(CURLE_OPERATION_TIMEDOUT) + " (keine Daten erhalten).");
            }
            curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::min<long long>(left, 1000)), nullptr);
        }
    }

    // The redirect flag comes first because that case also leaves a write error in result. A
    // transfer that is still running passes.
    void throw_if_failed() const {
        if (redirect_too_long) {
            throw HttpsError("Die Weiterleitung des Servers ist zu lang.");
        }
        if (done && result != CURLE_OK) {
            throw_failure(result, error);
        }
    }

    std::chrono::milliseconds timeout;
    UrlHandle url;
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    bool added = false;
    char error[CURL_ERROR_SIZE] = {};
    std::vector<std::pair<std::string, std::string>> headers;  // names in lower case
    bool headers_done = false;
    bool done = false;
    // Meaningful only once done is true.
    CURLcode result = CURLE_OK;
    bool discarding = false;
    std::size_t discarded = 0;
    bool redirect_too_long = false;
    std::string pending;
    // Offset of the first unread byte in pending; it never exceeds pending.size().
    std::size_t pending_pos = 0;
    bool paused = false;
    Clock::time_point last_activity;
};

// The first URL is not passed to check_redirect, so the caller has to check it beforehand. Hop 0
// is the original request: ten redirects are followed, and an eleventh throws.
HttpsResponse::HttpsResponse(HttpsRequest request) : request_(std::move(request)) {
    ensure_global_init();
    std::string url = request_.url;
    for (int hop = 0;; ++hop) {
        transfer_.reset();  // the previous hop's connection goes first
        transfer_ = std::make_unique<Transfer>(request_, url);
        transfer_->pump(Transfer::Until::headers);
        transfer_->throw_if_failed();
        if (!transfer_->headers_done) {
            throw HttpsError("Der Server sandte keine Antwort.");
        }
        const long status = transfer_->status();
        if (is_redirect(status)) {
            transfer_->discard_body();
            transfer_->pump(Transfer::Until::end);
            transfer_->throw_if_failed();
            // The string belongs to the easy handle, so it is copied into url before the next
            // round destroys that handle. A redirect without a target stays null and falls through
            // to the status error.
            const char* target = nullptr;
            curl_easy_getinfo(transfer_->easy, CURLINFO_REDIRECT_URL, &target);
            if (target != nullptr) {
                if (hop == MAX_REDIRECTS) {
                    throw HttpsError("Zu viele Weiterleitungen.");
                }
                url = target;
                if (request_.check_redirect) {
                    request_.check_redirect(url);
                }
                continue;
            }
        }
        if (status < 200 || status > 299) {
            throw HttpsError("Der Server antwortete mit dem HTTP-Status " + std::to_string(status) + ".");
        }
        const char* effective = nullptr;
        curl_easy_getinfo(transfer_->easy, CURLINFO_EFFECTIVE_URL, &effective);
        final_url_ = effective != nullptr ? effective : url;
        return;
    }
}

// Defined here because unique_ptr needs the complete Transfer type to delete it.
HttpsResponse::~HttpsResponse() = default;

const std::string& HttpsResponse::final_url() const {
    return final_url_;
}

// Stored names are in lower case, so lowering the wanted name makes the lookup ignore case.
std::optional<std::string> HttpsResponse::header(std::string_view name) const {
    const std::string wanted = ascii_lower(name);
    for (const auto& [key, value] : transfer_->headers) {
        if (key == wanted) {
            return value;
        }
    }
    return std::nullopt;
}

// The buffer must not be empty, since the 0 returned for it would look like the end of the body.
std::size_t HttpsResponse::read(std::span<char> buffer) {
    Transfer& transfer = *transfer_;
    // Resuming only once everything is taken leaves on_body room for the held chunk, so it does
    // not pause again straight away.
    if (transfer.available() == 0) {
        transfer.resume();
        transfer.pump(Transfer::Until::data);
    }
    const std::size_t count = std::min({buffer.size(), transfer.available(), READ_SIZE});
    if (count > 0) {
        std::memcpy(buffer.data(), transfer.pending.data() + transfer.pending_pos, count);
        transfer.pending_pos += count;
        return count;
    }
    // No bytes after pump() means the transfer has ended. Data that arrived before a failure is
    // handed out first; then a broken connection throws here and is not mistaken for a normal end.
    transfer.throw_if_failed();
    return 0;
}

}  // namespace kolvaro::updater::detail
