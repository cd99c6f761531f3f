#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <exception>
#include <utility>
#include <vector>

#include "updater/https_client.hpp"
#include "updater/text.hpp"
#include "updater/updater.hpp"

namespace kolvaro::updater {
namespace {

constexpr std::size_t MAX_NOTES_CHARS = 4'000;
constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// A missing key is empty text; a value of another type is taken in its JSON form, which for a
// whole number is its digits.
std::string text_of(const nlohmann::json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end()) {
        return {};
    }
    if (found->is_string()) {
        return found->get<std::string>();
    }
    return found->dump();
}

// Builds the value as json::parse does, except that an integer too long for 64 bits keeps its
// digits as text: the parser would round it to a float, and a whole number is to be read as its
// decimal digits (a checksum of 64 decimal digits is one).
class ManifestBuilder final : public nlohmann::json_sax<nlohmann::json> {
public:
    using json = nlohmann::json;

    bool null() override { return add(nullptr); }
    bool boolean(bool value) override { return add(value); }
    bool number_integer(number_integer_t value) override { return add(value); }
    bool number_unsigned(number_unsigned_t value) override { return add(value); }
    bool number_float(number_float_t value, const string_t& text) override {
        return text.find_first_of(".eE") == string_t::npos ? add(text) : add(value);
    }
    bool string(string_t& value) override { return add(std::move(value)); }
    bool binary(binary_t& value) override { return add(json::binary(std::move(value))); }
    bool start_object(std::size_t) override { return open(json::object()); }
    bool key(string_t& name) override {
        key_ = std::move(name);
        return true;
    }
    bool end_object() override { return close(); }
    bool start_array(std::size_t) override { return open(json::array()); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

    json root;

private:
    // Only the innermost open container grows, so the pointers to its ancestors stay valid.
    json* place(json value) {
        if (open_.empty()) {
            root = std::move(value);
            return &root;
        }
        json& parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        json& slot = parent[key_];  // a repeated key: the last one wins, as with json::parse
        slot = std::move(value);
        return &slot;
    }
    bool add(json value) {
        place(std::move(value));
        return true;
    }
    bool open(json value) {
        open_.push_back(place(std::move(value)));
        return true;
    }
    bool close() {
        open_.pop_back();
        return true;
    }

    std::vector<json*> open_;
    string_t key_;
};

}  // namespace

std::string read_limited(ResponseBody& response, std::size_t maximum) {
    std::string body;
    std::array<char, READ_SIZE> buffer;
    for (;;) {
        const std::size_t left = maximum - body.size();  // body.size() <= maximum here
        const std::size_t ask = left >= buffer.size() ? buffer.size() : left + 1;
        const std::size_t count = response.read(std::span(buffer.data(), ask));
        if (count == 0) {
            return body;
        }
        body.append(buffer.data(), std::min(count, ask));
        if (body.size() > maximum) {
            throw UpdateError("Die heruntergeladene Datei ist unerwartet groß.");
        }
    }
}

UpdateInfo parse_update_info(std::string_view body, const UpdateSettings& settings) {
    const auto not_json = [] { return UpdateError("Die Update-Information ist keine gültige JSON-Datei."); };
    if (body.starts_with(BYTE_ORDER_MARK)) {
        body.remove_prefix(BYTE_ORDER_MARK.size());
    }
    if (body.starts_with(BYTE_ORDER_MARK)) {
        throw not_json();  // only one is allowed, and the parser would skip another
    }
    // The parser refuses text that is not well-formed UTF-8.
    ManifestBuilder builder;
    if (!nlohmann::json::sax_parse(body.begin(), body.end(), &builder)) {
        throw not_json();
    }
    const nlohmann::json& manifest = builder.root;
    if (!manifest.is_object()) {
        throw UpdateError("Die Update-Information hat ein ungültiges Format.");
    }
    UpdateInfo info;
    info.version = detail::trim_space(text_of(manifest, "version"));
    info.download_url = detail::trim_space(text_of(manifest, "download_url"));
    info.sha256 = detail::ascii_lower(detail::trim_space(text_of(manifest, "sha256")));
    info.notes = detail::utf8_prefix(detail::trim_space(text_of(manifest, "notes")), MAX_NOTES_CHARS);

    version_tuple(info.version);
    validate_update_url(info.download_url, settings);
    if (!detail::is_sha256_hex(info.sha256)) {
        throw UpdateError("In der Update-Information fehlt eine gültige SHA-256-Prüfsumme.");
    }
    return info;
}

UpdateInfo fetch_update_info(const UpdateSettings& settings) {
    validate_update_url(settings.manifest_url, settings);
    std::string body;
    try {
        detail::HttpsResponse response({
            .url = settings.manifest_url,
            .ca_bundle = settings.ca_bundle,
            .timeout = settings.manifest_timeout,
            .check_redirect = [&settings](const std::string& url) { validate_update_url(url, settings); },
        });
        validate_update_url(response.final_url(), settings);
        body = read_limited(response, MAX_MANIFEST_BYTES);
    } catch (const UpdateError&) {
        throw;
    } catch (const std::exception& error) {
        std::throw_with_nested(
            UpdateError(std::string("Die Update-Information konnte nicht abgerufen werden: ") + error.what()));
    }
    return parse_update_info(body, settings);
}

}  // namespace kolvaro::updater
