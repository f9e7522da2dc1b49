/*
 * Runs the real shop window against a backup that is made and restored within the same test, then
 * checks what the user meets while the restore waits for a restart. The banner is looked up afresh
 * on two list pages and over a new invoice, whose controls and save shortcut are tried last. The
 * order matters: the window without a banner can only be seen before the restore.
 */
#include "database/app_database_provider.h"
#include "database/database_file_steps.h"
#include "invoicing/ui/invoice_editor_screen.h"
#include "safety/backup_service.h"
#include "safety/restore_staging.h"
#include "safety/ui/restore_pending_banner.h"
#include "shared/app_support_directory.h"
#include "shared/ui/searchable_select_field.h"
#include "shared/ui/snack_bar.h"
#include "support/wait.h"

#include <QCoro/QCoroTask>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "app_ui/shop_window.h"
#include "backup/backup_fixture.h"

using namespace tarsin;
using namespace tarsin::test;

namespace {

// A banner that does not exist and one that is hidden both give false, so callers need not know
// when the window creates it.
bool bannerShows(ShopWindow &shop)
{
    auto *banner = shop.window->findChild<RestorePendingBanner *>();
    return banner && banner->isVisible();
}

} // namespace

// Until the restart, every page says why nothing can be saved and offers "Restart now"; the
// editor shows, and takes no typing; a save that is tried anyway names the reason.
TEST(RestorePendingScreens, EveryPageAndTheEditorSayARestoreIsWaiting)
{
    ShopWindow shop(QSize(1200, 680));
    EXPECT_FALSE(bannerShows(shop));
    BackupService service(shop.container().read(appDatabaseProvider), ensureAppSupportDirectory());
    const QString archive = QDir(ensureAppSupportDirectory()).filePath(QStringLiteral("b.zip"));
    QCoro::waitFor(service.createBackupZip(archive));
    waitOrThrow(service.restoreFromFile(archive));
    // The banner may need further events before it shows, so this polls; the checks after it make
    // no sense without it, hence ASSERT.
    ASSERT_TRUE(spinUntil([&] { return bannerShows(shop); }));
    auto *restart =
        shop.window->findChild<QPushButton *>(QStringLiteral("restorePendingBannerRestart"));
    ASSERT_TRUE(restart);
    EXPECT_EQ(restart->text(), QStringLiteral("Restart now"));

    for (const QString &location : {QStringLiteral("/items"), QStringLiteral("/parties")}) {
        SCOPED_TRACE(location.toStdString());
        shop.go(location);
        EXPECT_TRUE(bannerShows(shop));
    }
    QWidget *page = shop.push(QStringLiteral("/invoices/new"));
    auto *editor = qobject_cast<InvoiceEditorScreen *>(page);
    ASSERT_TRUE(editor);
    EXPECT_TRUE(bannerShows(shop));
    auto *party = editor->findChild<SearchableSelectField *>();
    ASSERT_TRUE(party);
    EXPECT_FALSE(party->isEnabled());
    // Only leaving the editor is left to do.
    QStringList usable;
    // The search covers descendants at every depth. A button or line edit wrongly left usable adds
    // its object name, even an empty one, and breaks the comparison.
    for (QWidget *control : editor->findChildren<QWidget *>()) {
        if (control->isVisible() && control->isEnabled() &&
            (qobject_cast<QAbstractButton *>(control) || qobject_cast<QLineEdit *>(control)))
            usable.append(control->objectName());
    }
    // Child order follows the widget tree; sorting keeps the comparison independent of the layout.
    usable.sort();
    EXPECT_EQ(usable, QStringList({QStringLiteral("editorCancel"), QStringLiteral("editorClose")}));

    QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(spinUntil([&] {
        SnackBar *bar = SnackBar::of(editor);
        return bar->isShowing() &&
               bar->currentMessage() == QString::fromUtf8(restorePendingRefusal);
    })) << "the refusal is not shown";
}
