// Takes a picture of every route of the program, with the dialogs its lists open, at 1366 × 768,
// at 1200 × 680 (the window it opens on a 1280 × 720 screen)
// and at 800 × 600, on the small shop book in the light theme: scripts/screenshots runs it and
// docs/layout.md says how to read the pictures.
#include "app/ui/app_root.h"
#include "invoicing/invoice_editor_state.h"
#include "invoicing/ui/invoice_editor_screen.h"
#include "passcode/passcode_providers.h"
#include "passcode/ui/lock_screen.h"
#include "shared/ui/app_fonts.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/data_table_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QSet>
#include <QStyleFactory>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>

#include "shop_window.h"

using namespace tarsin;

namespace {

struct Shot
{
    // Becomes the stem of the picture's file name and is what the name filter matches. It also
    // selects extra steps in main(): "reports" and names ending in "-new" get further pictures.
    QString name;
    QString location;
    bool dialogs = false; // also the dialogs its toolbar buttons and first row menu open
};

// The ids in the routes come from the book of the window being pictured, so main() builds the list
// again for each window size.
QList<Shot> tour(const test::ShopBook &book)
{
    const QString sale = QString::number(book.saleId);
    const QString purchase = QString::number(book.purchaseId);
    const QString estimate = QString::number(book.openEstimateId);
    const QString converted = QString::number(book.convertedEstimateId);
    const QString party = QString::number(book.customerId);
    QList<Shot> shots = {
        {QStringLiteral("home"), QStringLiteral("/home")},
        {QStringLiteral("invoices"), QStringLiteral("/invoices"), true},
        {QStringLiteral("invoice"), QStringLiteral("/invoices/") + sale},
        {QStringLiteral("invoice-preview"),
         QStringLiteral("/invoices/") + sale + QStringLiteral("/preview")},
        {QStringLiteral("invoice-new"), QStringLiteral("/invoices/new")},
        {QStringLiteral("credit-note-new"), QStringLiteral("/credit-notes/new")},
        {QStringLiteral("debit-note-new"), QStringLiteral("/debit-notes/new")},
        {QStringLiteral("purchases"), QStringLiteral("/purchases"), true},
        {QStringLiteral("purchase"), QStringLiteral("/purchases/") + purchase},
        {QStringLiteral("purchase-edit"),
         QStringLiteral("/purchases/") + purchase + QStringLiteral("/edit")},
        {QStringLiteral("purchase-new"), QStringLiteral("/purchases/new")},
        {QStringLiteral("items"), QStringLiteral("/items"), true},
        {QStringLiteral("import-items"), QStringLiteral("/import/items")},
        {QStringLiteral("parties"), QStringLiteral("/parties"), true},
        {QStringLiteral("party-ledger"),
         QStringLiteral("/parties/") + party + QStringLiteral("/ledger")},
        {QStringLiteral("import-parties"), QStringLiteral("/import/parties")},
        {QStringLiteral("expenses"), QStringLiteral("/expenses"), true},
        {QStringLiteral("other-income"), QStringLiteral("/other-income"), true},
        {QStringLiteral("reports"), QStringLiteral("/reports")},
        {QStringLiteral("cash-bank"), QStringLiteral("/cash-bank"), true},
        {QStringLiteral("account"), QStringLiteral("/cash-bank/") + book.bankUuid},
        {QStringLiteral("account-statement"),
         QStringLiteral("/cash-bank/") + book.bankUuid + QStringLiteral("/statement")},
        {QStringLiteral("cheques"), QStringLiteral("/cheques")},
        {QStringLiteral("recurring"), QStringLiteral("/recurring"), true},
        {QStringLiteral("recurring-queue"), QStringLiteral("/recurring/queue")},
        {QStringLiteral("recurring-new"), QStringLiteral("/recurring/new")},
        {QStringLiteral("recurring-edit"), QStringLiteral("/recurring/") +
                                               QString::number(book.templateId) +
                                               QStringLiteral("/edit")},
        {QStringLiteral("recycle-bin"), QStringLiteral("/recycle-bin"), true},
        {QStringLiteral("estimates"), QStringLiteral("/documents/estimate"), true},
        {QStringLiteral("estimate"), QStringLiteral("/documents/estimate/") + estimate},
        {QStringLiteral("estimate-converted"), QStringLiteral("/documents/estimate/") + converted},
        {QStringLiteral("estimate-edit"),
         QStringLiteral("/documents/estimate/") + estimate + QStringLiteral("/edit")},
        {QStringLiteral("estimate-preview"),
         QStringLiteral("/documents/estimate/") + estimate + QStringLiteral("/preview")},
        {QStringLiteral("estimate-new"), QStringLiteral("/documents/estimate/new")},
    };
    // Each kind adds its list and its editor: "proforma" gives /documents/proforma and, as
    // "proforma-new", /documents/proforma/new.
    for (const char *kind : {"proforma", "delivery_challan", "sale_order", "purchase_order"}) {
        const QString wire = QString::fromLatin1(kind);
        shots.append({wire, QStringLiteral("/documents/") + wire});
        shots.append({wire + QStringLiteral("-new"),
                      QStringLiteral("/documents/") + wire + QStringLiteral("/new")});
    }
    for (const char *key : {"business", "invoices", "money", "data", "security", "general"})
        shots.append({QStringLiteral("settings-") + QString::fromLatin1(key),
                      QStringLiteral("/settings?category=") + QString::fromLatin1(key)});
    return shots;
}

// Renders the widget itself, so a window lying over it does not get into the picture. The folder
// must already exist; a failed write is reported and returned as false.
bool save(QWidget *widget, const QString &file)
{
    if (!widget->grab().save(file, "PNG")) {
        std::fprintf(stderr, "screenshots: could not write %s\n", qPrintable(file));
        return false;
    }
    std::printf("%s\n", qPrintable(file));
    return true;
}

QSet<QWidget *> shownWindows()
{
    QSet<QWidget *> shown;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            shown.insert(w);
    }
    return shown;
}

// Runs `open` (a click that may run a dialog's own event loop) and takes a picture of the
// window or menu it opens, then closes that; nothing is saved when nothing opens.
void captureOpened(const std::function<void()> &open, const QString &file)
{
    // The windows already open, the shop window among them, must not be taken for the one that
    // `open` brings up.
    const QSet<QWidget *> before = shownWindows();
    QWidget *seen = nullptr;
    bool taken = false;
    QElapsedTimer clock;
    clock.start();
    qint64 seenAt = 0;
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (taken)
            return;
        // An open menu or other popup is preferred; otherwise a visible window that was not there
        // before is taken.
        QWidget *opened = QApplication::activePopupWidget();
        if (!opened) {
            for (QWidget *w : shownWindows()) {
                if (!before.contains(w))
                    opened = w;
            }
        }
        if (!opened)
            return;
        // A newly seen window starts the wait over. One first seen at 200 ms is pictured at the
        // first tick from 700 ms on, which gives its contents time to load and lay out.
        if (opened != seen) {
            seen = opened;
            seenAt = clock.elapsed();
            return;
        }
        if (clock.elapsed() - seenAt < 500)
            return;
        // Set before saving and closing, so that a tick arriving meanwhile does nothing.
        taken = true;
        save(opened, file);
        // Rejecting a dialog ends its own event loop, which lets a blocked open() return.
        if (auto *dialog = qobject_cast<QDialog *>(opened))
            dialog->reject();
        else
            opened->close();
    });
    // Must run before open(): a modal dialog keeps that call from returning, and the timer then
    // fires inside the dialog's event loop.
    poll.start();
    open();
    // For a click that returns at once, as with a menu that does not block, the timer gets its
    // chance here. If nothing opens, the wait runs out and no picture is made.
    test::spinUntil([&] { return taken; }, 1500);
}

// Works in two steps on the page now shown: first the visible buttons of its toolbar, then the
// menu of the first row in its table.
void dialogsOf(test::ShopWindow &shop, const QString &folder, const Shot &shot)
{
    QWidget *page = shop.window->currentPage();
    if (!page)
        return;
    int n = 0;
    const QString location = shop.window->currentLocation();
    if (QWidget *bar = page->findChild<QWidget *>(QStringLiteral("listButtons"))) {
        for (QAbstractButton *button : bar->findChildren<QAbstractButton *>()) {
            if (!button->isVisible())
                continue;
            // Hidden buttons take no number, but a button that opens nothing still uses one, so
            // the numbers of the saved files can have gaps.
            const QString file =
                folder + QStringLiteral("/%1-dialog-%2.png").arg(shot.name).arg(++n);
            captureOpened([button] { button->click(); }, file);
            // A button that opened a page instead: back to the list.
            if (shop.window->currentLocation() != location) {
                save(shop.window.get(), file);
                shop.go(location);
                page = shop.window->currentPage();
                bar = page->findChild<QWidget *>(QStringLiteral("listButtons"));
                if (!bar)
                    return;
            }
        }
    }
    for (DataTableView *table : page->findChildren<DataTableView *>()) {
        // A hidden table, an empty one or one without an actions column has no row menu to open.
        if (!table->isVisible() || table->rowCount() == 0 || table->actionsColumnWidth() == 0)
            continue;
        QTableView *grid = table->tableView();
        const QPoint more = table->moreButtonRect(0).center();
        // The pointer is moved over the button first, so that any hover state is in place when the
        // click comes.
        QTest::mouseMove(grid->viewport(), more);
        captureOpened([&] { QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, more); },
                      folder + QStringLiteral("/%1-row-menu.png").arg(shot.name));
        // One table is enough, and a second would write to the same file name.
        break;
    }
}

// The GSTR-3B return of the reports page, as the shop types it in: picked from the list (or
// the picker of a small window) and pictured once its table is in.
bool gstr3bOf(QWidget *page, const QString &folder)
{
    if (!page)
        return true;
    if (auto *list = page->findChild<QListWidget *>(QStringLiteral("reportList"));
        list && list->isVisible()) {
        // The item is scrolled into view before its rectangle is asked for, because that rectangle
        // follows the scroll position and a click outside the viewport would miss.
        for (int i = 0; i < list->count(); ++i) {
            if (list->item(i)->text() == QLatin1StringView("GSTR-3B")) {
                list->scrollToItem(list->item(i));
                QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                  list->visualItemRect(list->item(i)).center());
            }
        }
    } else if (auto *picker = page->findChild<QComboBox *>(QStringLiteral("reportPicker"))) {
        // The picker is matched by the end of the text, so an entry with something before the
        // report's name is found too; the list above needs the exact name.
        const int index = picker->findText(QStringLiteral("GSTR-3B"), Qt::MatchEndsWith);
        if (index >= 0) {
            // The page follows the user's pick, which a program's index change is not.
            picker->setCurrentIndex(index);
            Q_EMIT picker->activated(index);
        }
    }
    auto *title = page->findChild<QLabel *>(QStringLiteral("reportTitle"));
    test::spinUntil(
        [title] { return title && title->text().startsWith(QStringLiteral("GSTR-3B")); }, 5000);
    // The condition is never true, so this simply runs the event loop for the given time and lets
    // the table finish laying out.
    test::spinUntil([] { return false; }, 300);
    return save(page->window(), folder + QStringLiteral("/reports-gstr3b.png"));
}

// An editor filled as the layout test fills it (the longest names, 1250 × 98,765.43 with a
// discount, eight lines), pictured as `<name>-lines.png`.
bool linesOf(QWidget *page, const QString &folder, const QString &name)
{
    // A null page or another kind of screen counts as success, which lets main() pass in every
    // route ending in "-new".
    auto *editor = qobject_cast<InvoiceEditorScreen *>(page);
    if (!editor)
        return true;
    InvoiceEditorState &state = editor->state();
    // The editor's items arrive from the worker after it opens.
    test::spinUntil([&] { return !state.activeItems().empty(); }, 5000);
    // A copy, so that sorting leaves the editor's own list in its order.
    std::vector<Item> items = state.activeItems();
    if (items.empty()) {
        std::fprintf(stderr, "screenshots: %s has no items to fill\n", qPrintable(name));
        return false;
    }
    // Longest names first, so that the rows get the names hardest to fit. The list is not empty
    // here, which the remainder in the loop relies on.
    std::sort(items.begin(), items.end(),
              [](const Item &a, const Item &b) { return a.name.size() > b.name.size(); });
    // The three arrays are read by the same row number. Row 0 is 1250 at 98765.43, or
    // 123,456,787.50 before its discount of 12.5; row 1 has its discount left empty.
    const char *quantities[] = {"1250", "7", "12.5", "999"};
    const char *rates[] = {"98765.43", "125000", "0.5", "4999.99"};
    const char *discounts[] = {"12.5", "", "100", "3"};
    for (int row = 0; row < 8; ++row) {
        if (row >= int(state.lineRows().size()))
            state.addLineRow(false);
        state.selectItemForLine(row, items[std::size_t(row) % items.size()]);
        // The arrays have four entries. The texts go in after the item is selected, so they
        // replace whatever that filled in; rows 4 to 7 keep the item's own values.
        if (row < 4) {
            state.setLineQuantityText(row, QString::fromLatin1(quantities[row]));
            state.setLineRateText(row, QString::fromLatin1(rates[row]));
            state.setLineDiscountText(row, QString::fromLatin1(discounts[row]));
        }
    }
    test::spinUntil([] { return false; }, 300);
    return save(page->window(), folder + QLatin1Char('/') + name + QStringLiteral("-lines.png"));
}

} // namespace

// Returns 2 when no folder is given, and 1 when a page, report, filled editor or lock picture
// fails. The tour carries on after a failure, so one run reports them all.
int main(int argc, char **argv)
{
    // Has to be set before QApplication is built, which is when Qt chooses its platform; a value
    // set by the caller is kept.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder> [name-filter]\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    // A fixed style, font and theme keep the look from following the desktop the tour runs on.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    registerAppFonts();
    QApplication::setFont(appFont(TextSlot::BodyMedium));
    AppRoot::applyTheme(lightAppTheme());
    bool ok = true;
    for (const QSize size : {QSize(1366, 768), QSize(1200, 680), QSize(800, 600)}) {
        const QString folder = out + QStringLiteral("/%1x%2").arg(size.width()).arg(size.height());
        QDir().mkpath(folder);
        test::ShopWindow shop(size);
        for (const Shot &shot : tour(shop.book)) {
            // The filter matches any part of a name: "estimate" also takes "estimates" and
            // "estimate-new".
            if (!only.isEmpty() && !shot.name.contains(only))
                continue;
            QWidget *page = shop.go(shot.location);
            if (!shop.waitForPreview(page))
                std::fprintf(stderr, "screenshots: %s shows no drawn page\n",
                             qPrintable(shot.name));
            // save() stands before `&& ok` so that it still runs after an earlier failure; the
            // other way round, the first failure would stop all later pictures.
            ok = save(shop.window.get(),
                      folder + QLatin1Char('/') + shot.name + QStringLiteral(".png")) &&
                 ok;
            if (shot.dialogs)
                dialogsOf(shop, folder, shot);
            if (shot.name == QLatin1StringView("reports"))
                ok = gstr3bOf(page, folder) && ok;
            if (shot.name.endsWith(QLatin1StringView("-new")))
                ok = linesOf(page, folder, shot.name) && ok;
        }
        // The lock screen is a window of its own and not a route, so it is filtered and pictured
        // apart from the tour. It reads its controller from the shop's container and is destroyed
        // before the shop.
        if (only.isEmpty() || QStringLiteral("lock").contains(only)) {
            LockScreen lock(shop.container().read(passcodeControllerProvider), 30'000);
            lock.resize(size);
            lock.show();
            test::spinUntil([] { return false; }, 200);
            ok = save(&lock, folder + QStringLiteral("/lock.png")) && ok;
        }
    }
    return ok ? 0 : 1;
}
