// The wizard on a PostgreSQL server of the throwaway test cluster: an address in the path box, the table
// list, the address remembered without a password, start-up that never connects on its own, the preview
// read through a cursor of its own, a connection lost under the preview, and the run.
#include "app/settings_store.h"
#include "db/backend.h"
#include "db/error.h"
#include "db/pg/scroll_source.h"
#include "db/recordset.h"
#include "db/remembered_address.h"
#include "db/wait_yield.h"
#include "page_fixture.h"
#include "tests/server/server_support.h"
#include "tests/support/test_support.h"
#include "wizard/form1.h"
#include "wizard/form2.h"
#include "wizard/form3.h"
#include "wizard/form4.h"
#include "wizard/recordset_model.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <arpa/inet.h>
#include <cstdlib>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using wizard_test::PageTest;

// Customers with repeats (mixed-case names, as the server keeps them when quoted), a view, a table of
// another schema, and a large table for the preview.
const char* const kShop = R"(
CREATE TABLE "Customers" ("ID" integer PRIMARY KEY, "FirstName" text, "LastName" text, "City" text);
INSERT INTO "Customers" VALUES (1, 'Maria', 'Anders', 'Berlin'), (2, 'Ana', 'Trujillo', 'Mexico'),
    (3, 'Maria', 'Anders', 'Hamburg'), (4, 'Thomas', 'Hardy', 'London'), (5, 'Ana', 'Trujillo', 'Mexico');
CREATE VIEW "BerlinCustomers" AS SELECT * FROM "Customers" WHERE "City" = 'Berlin';
CREATE SCHEMA archive;
CREATE TABLE archive."Orders" ("OrderID" integer, "Product" text);
CREATE TABLE "Big" ("ID" integer, "Note" text);
INSERT INTO "Big" SELECT i, CASE WHEN i = 3 THEN repeat('x', 100000) ELSE 'row ' || i END
    FROM generate_series(1, 20000) AS i;
GRANT SELECT ON ALL TABLES IN SCHEMA public, archive TO PUBLIC;
GRANT USAGE ON SCHEMA archive TO PUBLIC;
)";

class ServerPages : public PageTest {
protected:
    void SetUp() override {
        PageTest::SetUp();
        if (!servertest::cluster().skip.empty())
            return;
        server = std::make_unique<servertest::ServerDatabase>();
        server->sql(kShop);
    }

    std::string settingsText() const {
        QFile file(QString::fromStdString(app::SettingsStore::filePath()));
        return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : std::string();
    }

    static void settle() {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }

    std::unique_ptr<servertest::ServerDatabase> server;
};

TEST_F(ServerPages, AnAddressListsTheTablesTheUserMayRead) {
    ROWSIFTER_REQUIRE_SERVER();
    const servertest::Cluster& c = servertest::cluster();
    struct Case {
        const char* what;
        std::string uri;
        std::string password;
    };
    const Case cases[] = {
        {"a trusted role, the password box empty", server->uri(c.user), ""},
        {"a role that must give a password, in the box", server->uri(c.passwordUser), c.password},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        wizard::unloadAll();
        openDatabase(k.uri, k.password);
        EXPECT_TRUE(desktop.reports().empty()) << (desktop.reports().empty() ? "" : desktop.reports()[0].text);
        ASSERT_TRUE(wizard::isLoaded(2));
        EXPECT_TRUE(wizard::form2().isVisible());
        EXPECT_FALSE(wizard::form1().isVisible());
        EXPECT_EQ(entries(wizard::form2().List1), (QStringList{"Big", "Customers", "archive.Orders"}));
        EXPECT_EQ(app::SettingsStore::read(app::kDatabaseKey), k.uri);
    }
}

TEST_F(ServerPages, AnAddressWithAPasswordIsRefusedAndNeverWrittenDown) {
    ROWSIFTER_REQUIRE_SERVER();
    const servertest::Cluster& c = servertest::cluster();
    // The password as an address carries it (blanks escaped); its first word is what must never be stored.
    std::string escaped;
    for (const char ch : c.password)
        escaped += ch == ' ' ? std::string("%20") : std::string(1, ch);
    const std::string secret = c.password.substr(0, c.password.find(' '));
    const std::string inUser = "postgresql://" + c.passwordUser + ":" + escaped + "@/" + server->name() + "?host=" +
                               c.host + "&port=" + c.port;
    const std::string inQuery = server->uri(c.passwordUser) + "&password=" + escaped;
    for (const std::string& uri : {inUser, inQuery}) {
        SCOPED_TRACE(uri);
        wizard::unloadAll();
        desktop.boxes.clear();
        wizard::Form1& page = wizard::form1();
        page.show();
        page.Text1->clear();
        page.Text1->setFocus();
        // Typed one key at a time: the box is remembered at every change, and no state of it may keep
        // any of the password, not even its first letters while the address is unfinished.
        for (const char ch : uri) {
            QTest::keyClick(page.Text1, ch);
            const std::string stored = app::SettingsStore::read(app::kDatabaseKey);
            ASSERT_EQ(stored.find(secret.substr(0, 4)), std::string::npos) << stored;
        }
        ASSERT_EQ(page.Text1->text().toStdString(), uri);
        press(page.PushButton3);
        ASSERT_EQ(desktop.reports().size(), 1u);
        EXPECT_NE(desktop.reports()[0].description.find("password"), std::string::npos);
        EXPECT_EQ(desktop.reports()[0].text.find(secret), std::string::npos);
        EXPECT_TRUE(page.isVisible());
        EXPECT_FALSE(wizard::isLoaded(2) && wizard::form2().isVisible());
        EXPECT_EQ(settingsText().find(secret), std::string::npos);
    }
}

TEST(RememberedAddress, KeepsEverythingButThePassword) {
    const struct {
        const char* typed;
        const char* kept;
    } cases[] = {
        {"/home/me/shop.mdb", "/home/me/shop.mdb"},
        {"postgresql://app@db.example.com:5433/shop?sslmode=verify-full", "postgresql://app@db.example.com:5433/shop?sslmode=verify-full"},
        {"postgresql://app:secret@db.example.com/shop", "postgresql://app@db.example.com/shop"},
        {"postgres://app:s%40cret@[::1]:5432/shop", "postgres://app@[::1]:5432/shop"},
        {"postgresql:///shop?host=/run/pg&Password=secret&port=5433", "postgresql:///shop?host=/run/pg&port=5433"},
        {"postgresql://h1:5432,h2:5433/shop", "postgresql://h1:5432,h2:5433/shop"},
        {"postgresql://app:secr", "postgresql://app"}, // unfinished: no port is made of letters
        {"postgresql:///shop?pass%77ord=secret", "postgresql:///shop?"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(db::rememberedDataSource(k.typed), k.kept) << k.typed;
}

TEST_F(ServerPages, StartUpWithARememberedAddressStaysOnTheDatabasePage) {
    ROWSIFTER_REQUIRE_SERVER();
    for (const std::string& uri : {server->uri(servertest::cluster().user),
                                   std::string("postgresql://nobody@127.0.0.1:1/none?connect_timeout=1")}) {
        SCOPED_TRACE(uri);
        wizard::unloadAll();
        app::SettingsStore::save(app::kDatabaseKey, uri);
        wizard::startUp();
        EXPECT_TRUE(wizard::form1().isVisible());
        EXPECT_EQ(wizard::form1().Text1->text().toStdString(), uri);
        EXPECT_FALSE(wizard::isLoaded(2));
        EXPECT_TRUE(desktop.reports().empty()) << "nothing tried to connect";
    }
}

TEST_F(ServerPages, ThePreviewReadsOneScreenThroughItsOwnCursorAndLetsGoWithTheGrid) {
    ROWSIFTER_REQUIRE_SERVER();
    openDatabase(server->uri(servertest::cluster().user));
    const auto before = db::pg::scrollCounters();
    chooseTable("Big");
    wizard::Form3& fields = wizard::form3();
    ASSERT_TRUE(fields.isVisible());
    settle();
    const auto shown = db::pg::scrollCounters();
    EXPECT_EQ(shown.open - before.open, 1) << "one cursor, on a connection of its own";
    EXPECT_EQ(shown.rowsFetched - before.rowsFetched, db::pg::kScrollBlockRows) << "the first screen: one block";
    EXPECT_EQ(server->rows("SELECT count(*) FROM pg_stat_activity WHERE datname = current_database() AND "
                           "application_name = 'rowsifter' AND state = 'idle in transaction'"),
              std::vector<std::string>{"1"});

    // A cell of 100,000 characters comes over cut to a little more than the grid shows.
    const db::Recordset* rows = wizard::boundRecordset(fields.DataGrid1);
    ASSERT_NE(rows, nullptr);
    const std::string longCell = rows->valueAt(2, 1).toText();
    EXPECT_GT(longCell.size(), 1000u);
    EXPECT_LT(longCell.size(), 5000u);
    EXPECT_EQ(rows->valueAt(19999, 0), db::Value(std::int64_t{20000}));

    // To the end and back: blocks come and go, the grid keeps a few.
    QScrollBar* bar = fields.DataGrid1->verticalScrollBar();
    for (int i = 0; i < 10; ++i) {
        bar->setValue(bar->maximum());
        settle();
    }
    EXPECT_EQ(fields.DataGrid1->model()->rowCount(), 20000);
    EXPECT_LT(db::pg::scrollCounters().rowsFetched - before.rowsFetched, 20000) << "no row read for nothing";

    wizard::unbindGrid(fields.DataGrid1);
    EXPECT_EQ(db::pg::scrollCounters().open, before.open) << "the cursor's connection went with the grid";
}

TEST_F(ServerPages, AConnectionLostUnderThePreviewIsSaidOnceAndEmptiesTheGrid) {
    ROWSIFTER_REQUIRE_SERVER();
    openDatabase(server->uri(servertest::cluster().user));
    chooseTable("Big");
    wizard::Form3& fields = wizard::form3();
    settle();
    desktop.boxes.clear();
    server->sql("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE datname = current_database() AND "
                "application_name = 'rowsifter' AND state = 'idle in transaction'");
    QScrollBar* bar = fields.DataGrid1->verticalScrollBar();
    for (int i = 0; i < 5; ++i) {
        bar->setValue(bar->maximum());
        fields.DataGrid1->viewport()->repaint();
        settle();
    }
    ASSERT_EQ(desktop.boxes.size(), 1u);
    EXPECT_NE(desktop.boxes[0].text.find(servertest::cluster().host), std::string::npos) << desktop.boxes[0].text;
    EXPECT_EQ(fields.DataGrid1->model()->rowCount(), 0);
    EXPECT_EQ(fields.DataGrid1->model()->columnCount(), 0);
    EXPECT_TRUE(fields.isVisible());
}

TEST_F(ServerPages, TheRunWritesTheTableOnTheServerAndShowsIt) {
    ROWSIFTER_REQUIRE_SERVER();
    reachOutputPage(server->uri(servertest::cluster().user), "Customers", {"FirstName", "LastName"});
    wizard::Form4& page = wizard::form4();
    press(page.PushButton4);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Done."});
    EXPECT_TRUE(desktop.reports().empty());
    EXPECT_EQ(server->rows("SELECT \"ID\" FROM \"Customers2\" ORDER BY 1"), (std::vector<std::string>{"1", "2", "4"}));
    ASSERT_NE(page.DataGrid1->model(), nullptr);
    EXPECT_EQ(page.DataGrid1->model()->rowCount(), 3);
}

TEST_F(ServerPages, AFailedRunIsReportedOnceNamingTheServer) {
    ROWSIFTER_REQUIRE_SERVER();
    server->sql("REVOKE CREATE ON SCHEMA public FROM PUBLIC");
    reachOutputPage(server->uri(servertest::cluster().user), "Customers", {"City"});
    press(wizard::form4().PushButton4);
    ASSERT_EQ(desktop.reports().size(), 1u);
    EXPECT_NE(desktop.reports()[0].description.find(servertest::cluster().host), std::string::npos)
        << desktop.reports()[0].description;
    EXPECT_TRUE(messageTexts().empty()) << "no Done.";
    EXPECT_TRUE(server->rows("SELECT 1 FROM pg_class WHERE relname = 'Customers2'").empty());
}

// Waits for a server let the window have its turn: a listener on this machine that never answers.
TEST(ServerWaits, ConnectingToASilentServerYieldsUntilTheDeadline) {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(listener, 1), 0);
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const std::string uri = "postgresql://nobody@127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/none";

    static int yields = 0;
    yields = 0;
    ::setenv("ROWSIFTER_SERVER_DEADLINE", "0.3", 1);
    db::setWaitYield([] { ++yields; });
    bool failed = false;
    try {
        db::openBackend(uri, "", true);
    } catch (const db::Error& e) {
        failed = true;
        EXPECT_NE(std::string(e.what()).find("did not answer"), std::string::npos) << e.what();
    }
    db::setWaitYield(nullptr);
    ::unsetenv("ROWSIFTER_SERVER_DEADLINE");
    ::close(listener);
    EXPECT_TRUE(failed);
    EXPECT_GT(yields, 0);
}

} // namespace
