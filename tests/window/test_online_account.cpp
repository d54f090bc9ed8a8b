// An account in the window's Online dialog: made there, its session kept in
// the online settings file (the user's alone), the window's seat going by
// its name (a guest's window that types it is marked as a guest), logged out
// and in again, the password changed and the account deleted.

#include "OnlineTestSupport.h"
#include "server/SqliteTableStore.h"
#include "window/AccountPanel.h"
#include "window/OnlineDialog.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>

namespace {

TAccountPanel& PanelOf(TForm1& w) {
    QTest::keyClick(&w, Qt::Key_O);
    EXPECT_TRUE(WaitFor([&] { return bool(w.OnlineDialog); }));
    auto* panel = w.OnlineDialog->findChild<TAccountPanel*>();
    EXPECT_TRUE(panel);
    return *panel;
}

// Clicks button and waits for the panel's request to be answered.
bool Request(QPushButton* button) {
    Click(button);
    return WaitFor([&] { return button->isEnabled() || !button->isVisible(); }, 10000);
}

} // namespace

TEST(OnlineAccount, MadeInTheDialogItsSeatGoesByItsNameUntilItIsDeleted) {
    TTestServer server;
    QTemporaryDir dir;
    QString error;
    auto store = TSqliteTableStore::Open(dir.filePath("state"), error);
    ASSERT_TRUE(store) << error.toStdString();
    server.Server->SetStore(std::move(store));
    CapturedErrors errors;
    // Asked for a name, the window would say "Guest": logged in, it never asks.
    auto w = OnlineWindow(dir, "Guest");
    TAccountPanel& panel = PanelOf(*w);
    w->OnlineDialog->ServerEdit->setText(QString("127.0.0.1:%1").arg(server.Url.port()));
    EXPECT_EQ(panel.StatusLabel->text(), "Not logged in: you play as a guest.");
    panel.NameEdit->setText("Ann");
    panel.PasswordEdit->setText("ann's password");
    SaveShot(*w->OnlineDialog, "window-account-guest");
    ASSERT_TRUE(Request(panel.MakeBtn));
    ASSERT_EQ(panel.StatusLabel->text(), "Logged in as Ann at this server.")
        << panel.MessageLabel->text().toStdString();
    const QString session = TAccountPanel::SessionFor(w->OnlineSettingsFile, server.Url);
    EXPECT_EQ(session.size(), 64);
    EXPECT_EQ(QFileInfo(w->OnlineSettingsFile).permissions() & 0x0077, 0);
    {
        QFile file(w->OnlineSettingsFile);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("ann's password"));
    }
    SaveShot(*w->OnlineDialog, "window-account");

    Click(w->OnlineDialog->NewTableBtn);
    ASSERT_TRUE(WaitFor([&] { return w->Online && w->Online->Me() != 0; }, 10000));
    const QString code = w->Online->Connection->Table();
    EXPECT_EQ(w->Playing->NameOf(w->Online->Me()), "Ann");

    // A window without the account that types its name sits as a guest.
    QTemporaryDir dir2;
    auto guest = OnlineWindow(dir2, "ann");
    guest->PlayOnline({server.Url, code});
    ASSERT_TRUE(WaitFor([&] { return guest->Online && guest->Online->Me() != 0; }, 10000));
    EXPECT_EQ(guest->Playing->NameOf(guest->Online->Me()), "ann (guest)");
    EXPECT_TRUE(WaitFor([&] { return w->Playing->NameOf(guest->Online->Me()) == "ann (guest)"; }));

    // Out, and in again with the password, which is changed; then deleted.
    ASSERT_TRUE(Request(panel.LogOutBtn));
    EXPECT_EQ(panel.StatusLabel->text(), "Not logged in: you play as a guest.");
    EXPECT_TRUE(TAccountPanel::SessionFor(w->OnlineSettingsFile, server.Url).isEmpty());
    panel.NameEdit->setText("ANN");
    panel.PasswordEdit->setText("wrong password");
    ASSERT_TRUE(Request(panel.LogInBtn));
    EXPECT_EQ(panel.MessageLabel->text(), "the name or the password is wrong");
    panel.PasswordEdit->setText("ann's password");
    ASSERT_TRUE(Request(panel.LogInBtn));
    EXPECT_EQ(panel.StatusLabel->text(), "Logged in as Ann at this server.");
    panel.PasswordEdit->setText("ann's password");
    panel.NewPasswordEdit->setText("a new password");
    ASSERT_TRUE(Request(panel.ChangeBtn));
    EXPECT_EQ(panel.MessageLabel->text(),
              "The password is changed; every other session has ended.");
    Click(panel.DeleteBtn);
    EXPECT_EQ(panel.DeleteBtn->text(), "Delete for good");
    panel.PasswordEdit->setText("a new password");
    ASSERT_TRUE(Request(panel.DeleteBtn));
    EXPECT_TRUE(panel.MessageLabel->text().startsWith("The account is deleted: "))
        << panel.MessageLabel->text().toStdString();
    EXPECT_TRUE(TAccountPanel::SessionFor(w->OnlineSettingsFile, server.Url).isEmpty());
    EXPECT_TRUE(errors.Messages.isEmpty()) << errors.Messages.join('\n').toStdString();
}
