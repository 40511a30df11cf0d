#include "db/pg/uri.h"
#include "db/ascii.h"
#include "db/backend.h"
#include "db/error.h"
#include "db/server_address.h"
#include <libpq-fe.h>
#include <memory>

namespace db::pg {

using ascii::startsWithNoCase;

namespace {

struct OptionsDeleter {
    void operator()(PQconninfoOption* options) const { PQconninfoFree(options); }
};
using OptionsPtr = std::unique_ptr<PQconninfoOption, OptionsDeleter>;

OptionsPtr parse(const std::string& uri) {
    char* error = nullptr;
    OptionsPtr options(PQconninfoParse(uri.c_str(), &error));
    if (!options) {
        std::string why = error ? error : "out of memory";
        PQfreemem(error);
        while (!why.empty() && (why.back() == '\n' || why.back() == ' '))
            why.pop_back();
        throw Error(err::FileNotFound, "The server address cannot be read: " + why +
                                           ". Write it as postgresql://user@host:5432/database (see the manual).");
    }
    return options;
}

std::string optionValue(const PQconninfoOption* options, std::string_view keyword) {
    for (const PQconninfoOption* o = options; o->keyword; ++o)
        if (keyword == o->keyword && o->val)
            return o->val;
    return {};
}

} // namespace

bool isUri(std::string_view text) {
    return isServerUri(text);
}

void checkUri(const std::string& uri) {
    const OptionsPtr options = parse(uri);
    if (!optionValue(options.get(), "password").empty())
        throw Error(err::WrongPassword,
                    "The server address carries a password, which is refused: an address is remembered and shown. "
                    "Leave the password out of the address and give it in the password box, in ROWSIFTER_PASSWORD, "
                    "at the prompt, or in ~/.pgpass.");
}

std::string describeServer(const std::string& uri) {
    const OptionsPtr options = parse(uri);
    std::string host = optionValue(options.get(), "host");
    if (host.empty())
        host = optionValue(options.get(), "hostaddr");
    std::string port = optionValue(options.get(), "port");
    if (port.empty())
        port = "5432";
    if (host.empty())
        return "the PostgreSQL server on this machine (port " + port + ")";
    if (host.front() == '/')
        return "the PostgreSQL server at the socket folder " + host + " (port " + port + ")";
    return "the PostgreSQL server at " + host + ":" + port;
}

std::string withoutPassword(const std::string& uri) {
    // The user part: scheme://user:password@host...
    std::string shown = uri;
    const std::size_t start = shown.find("://");
    if (start != std::string::npos) {
        const std::size_t hostEnd = shown.find_first_of("/?", start + 3);
        const std::size_t at = shown.rfind('@', hostEnd == std::string::npos ? std::string::npos : hostEnd);
        if (at != std::string::npos && at > start) {
            const std::size_t colon = shown.find(':', start + 3);
            if (colon != std::string::npos && colon < at)
                shown.replace(colon + 1, at - colon - 1, "***");
        }
    }
    // ...and ?password=... or &password=...
    for (std::size_t at = shown.find('?'); at != std::string::npos; at = shown.find('&', at + 1)) {
        if (startsWithNoCase(std::string_view(shown).substr(at + 1), "password=")) {
            const std::size_t valueStart = at + 10;
            const std::size_t valueEnd = shown.find('&', valueStart);
            shown.replace(valueStart, (valueEnd == std::string::npos ? shown.size() : valueEnd) - valueStart, "***");
        }
    }
    return shown;
}

} // namespace db::pg

namespace db {

std::string shownDataSource(const std::string& dataSource) {
    return pg::isUri(dataSource) ? pg::withoutPassword(dataSource) : dataSource;
}

void checkServerAddress(const std::string& dataSource) {
    if (pg::isUri(dataSource))
        pg::checkUri(dataSource);
}

std::size_t longestTableName(const std::string& dataSource) {
    return pg::isUri(dataSource) ? 63 : 0;
}

} // namespace db
