// Reaching a server: addresses, passwords, and servers that refuse or never answer. Traffic stays on this
// machine: the test cluster's socket, a closed loopback port and a loopback listener that never answers.
#include "db/pg/session.h"
#include "db/pg/uri.h"
#include "tests/server/server_support.h"
#include "tests/support/test_support.h"
#include <arpa/inet.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using testsupport::errorOf;

TEST(ServerAddress, RecognisedByItsSchemeOnly) {
    const struct {
        const char* text;
        bool uri;
    } cases[] = {
        {"postgresql://app@db.example/shop", true},
        {"postgres://db/shop", true},
        {"POSTGRES://db/shop", false}, // libpq reads the scheme in lower case only
        {"postgresql:///shop?host=/var/run/postgresql", true},
        {"postgresql:shop", false},
        {"shop.db", false},
        {"./postgresql://x", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(db::pg::isUri(c.text), c.uri) << c.text;
}

TEST(ServerAddress, APasswordInTheAddressIsRefusedWithoutRepeatingIt) {
    for (const char* uri :
         {"postgresql://app:s3cret@db.example/shop", "postgresql://app@db.example/shop?password=s3cret",
          "postgres://db/shop?sslmode=require&password=s3cret"}) {
        const db::Error e = errorOf([&] { db::pg::checkUri(uri); });
        EXPECT_EQ(e.number(), db::err::WrongPassword) << uri;
        EXPECT_NE(e.description().find("ROWSIFTER_PASSWORD"), std::string::npos) << e.description();
        EXPECT_EQ(e.description().find("s3cret"), std::string::npos) << e.description();
        EXPECT_EQ(db::pg::withoutPassword(uri).find("s3cret"), std::string::npos) << uri;
    }
    for (const char* uri : {"postgresql://app@db.example/shop?sslmode=verify-full", "postgresql:///shop?host=/tmp"})
        EXPECT_NO_THROW(db::pg::checkUri(uri)) << uri;
}

// A loopback socket: listening (connections are accepted by the kernel, nothing ever answers) or closed.
class LoopbackPort {
public:
    explicit LoopbackPort(bool listening) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size);
        m_port = ntohs(address.sin_port);
        if (listening) {
            ::listen(m_fd, 4);
        } else {
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~LoopbackPort() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LoopbackPort(const LoopbackPort&) = delete;
    LoopbackPort& operator=(const LoopbackPort&) = delete;
    std::string uri() const { return "postgresql://someone@127.0.0.1:" + std::to_string(m_port) + "/shop"; }
    std::string where() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    int m_fd = -1;
    int m_port = 0;
};

TEST(ServerReach, ClosedAndSilentServersEndInOneReportNamingTheServer) {
    ::setenv("ROWSIFTER_SERVER_DEADLINE", "0.3", 1);
    LoopbackPort closed(false);
    db::Error e = errorOf([&] { db::pg::Session::connect(closed.uri(), ""); });
    EXPECT_NE(e.description().find(closed.where()), std::string::npos) << e.description();
    EXPECT_NE(e.description().find("refused"), std::string::npos) << e.description();

    LoopbackPort silent(true);
    e = errorOf([&] { db::pg::Session::connect(silent.uri(), ""); });
    EXPECT_NE(e.description().find(silent.where()), std::string::npos) << e.description();
    EXPECT_NE(e.description().find("did not answer"), std::string::npos) << e.description();
    ::unsetenv("ROWSIFTER_SERVER_DEADLINE");
}

TEST(ServerReach, PasswordsFromTheCallerOrLibpqsOwnSources) {
    ROWSIFTER_REQUIRE_SERVER();
    servertest::ServerDatabase database;
    const auto& c = servertest::cluster();
    const std::string uri = database.uri(c.passwordUser);
    ::unsetenv("PGPASSWORD");

    EXPECT_EQ(errorOf([&] { db::pg::Session::connect(uri, "wrong"); }).number(), db::err::WrongPassword);
    const db::Error none = errorOf([&] { db::pg::Session::connect(uri, ""); });
    EXPECT_EQ(none.number(), db::err::WrongPassword);
    EXPECT_NE(none.description().find("asks for a password"), std::string::npos) << none.description();

    EXPECT_NO_THROW(db::pg::Session::connect(uri, c.password));
    ::setenv("PGPASSWORD", c.password.c_str(), 1);
    EXPECT_NO_THROW(db::pg::Session::connect(uri, ""));
    ::unsetenv("PGPASSWORD");
}

TEST(ServerReach, SessionSettingsAreFixedWhateverTheRoleSays) {
    ROWSIFTER_REQUIRE_SERVER();
    servertest::ServerDatabase database;
    database.sql("ALTER ROLE " + servertest::cluster().user + " SET DateStyle = 'SQL, DMY'; ALTER ROLE " +
                 servertest::cluster().user + " SET bytea_output = 'escape'; ALTER ROLE " + servertest::cluster().user +
                 " SET TimeZone = 'Asia/Tokyo'");
    auto session = db::pg::Session::connect(database.uri(servertest::cluster().user), "");
    std::vector<std::string> seen;
    session->forEachRow(
        "SELECT DATE '2024-03-01'::text, '\\x0102'::bytea::text, TIMESTAMPTZ '2024-03-01 12:00+00'::text, "
        "(0.1::float8)::text",
        {}, [](const auto&) {},
        [&](const db::pg::Row& row) {
            for (int i = 0; i < row.columns(); ++i)
                seen.emplace_back(row.text(i));
        });
    EXPECT_EQ(seen, (std::vector<std::string>{"2024-03-01", "\\x0102", "2024-03-01 12:00:00+00", "0.1"}));
    database.sql("ALTER ROLE " + servertest::cluster().user + " RESET ALL");
}

} // namespace
