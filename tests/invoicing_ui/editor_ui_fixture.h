/*
 * Sets up what an editor test needs and acts on it as a user would: rows go in through database
 * jobs that the helpers wait for, an editor is opened in the window, and keys and text are sent to
 * the widget with the focus. Add the profile and items first, then open the editor, then type.
 * Database and interface work finish at their own pace, so the helpers settle after input, or poll
 * with a time limit where a widget may take longer to appear. The closing callback only raises a
 * counter and the route callback only stores the route, for the test to read.
 */
#pragma once

#include "database/app_database_provider.h"
#include "database/change_set_writer.h"
#include "database/connection.h"
#include "invoicing/invoice_editor_state.h"
#include "invoicing/ui/invoice_editor_screen.h"
#include "items/item_repository.h"
#include "shared/ist_date.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/snack_bar.h"
#include "support/temp_app_folder.h"
#include "support/wait.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace tarsin::test {

// A shown window holding one editor over a real database in a temporary folder, with the
// navigation it asked for recorded instead of performed.
class EditorUi
{
public:
    EditorUi()
        : m_container(std::make_unique<ProviderContainer>(std::vector<ProviderOverride>{
              appDatabaseProvider.overrideWith([path = m_folder.path()](ProviderContainer &) {
                  return std::make_unique<AppDatabase>([path] { return path; });
              })}))
    {
        window.resize(1400, 900);
        window.setLayout(new QVBoxLayout);
        window.show();
    }
    // The editor goes first because it was given a reference to the container. Left to the window,
    // which is the first member and so the last destroyed, it would outlive the container.
    ~EditorUi()
    {
        delete editor;
        m_container->disposeAll();
    }
    EditorUi(const EditorUi &) = delete;
    EditorUi &operator=(const EditorUi &) = delete;

    AppDatabase &db() { return m_container->read(appDatabaseProvider); }
    ProviderContainer &container() { return *m_container; }
    // Blocks until the job is done and returns its result, which is why the jobs below can capture
    // their arguments by reference.
    template <class F> auto run(F &&f) { return await(db().run(std::forward<F>(f))); }

    // The default state is the one addParty gives its parties, so profile and party share a state
    // unless a test passes another code here.
    void addProfile(const QString &stateCode = QStringLiteral("29"), bool gstEnabled = true)
    {
        run([stateCode, gstEnabled](Connection &c) {
            CompanyProfileCompanion profile;
            profile.name = QStringLiteral("Test Traders");
            profile.stateCode = stateCode;
            profile.gstEnabled = gstEnabled;
            insert(c, profile);
        });
    }
    // The price is in paise, so 10000 is 100 rupees. Stock is in thousandths, so each item starts
    // with 50 units, and 1800 basis points make 18 % GST.
    Item addItem(const QString &name, std::int64_t salePaise, std::optional<QString> barcode = {})
    {
        return run([&](Connection &c) {
            ItemFields fields;
            fields.name = name;
            fields.taxRateBps = 1800;
            fields.salePricePaise = salePaise;
            fields.openingStockMilli = 50000;
            fields.barcode = barcode;
            return ItemRepository::createItem(c, fields);
        });
    }
    std::int64_t addParty(const QString &name, const QString &type = QStringLiteral("customer"))
    {
        return run([&](Connection &c) {
            PartiesCompanion party;
            party.name = name;
            party.type = type;
            party.stateCode = std::optional<QString>(QStringLiteral("29"));
            return insert(c, party);
        });
    }
    // The query must yield an integer, as COUNT(*) does even over no rows; std::get throws when
    // the value is held as another type.
    std::int64_t count(const QString &sql)
    {
        return run([sql](Connection &c) { return std::get<std::int64_t>(c.queryValue(sql)); });
    }

    // The number of the invoice with the highest id, whatever its date.
    QString number()
    {
        return run([](Connection &c) {
            return std::get<QString>(c.queryValue(
                QStringLiteral("SELECT invoice_number FROM invoices ORDER BY id DESC LIMIT 1")));
        });
    }

    // Opens the editor and, unless told not to, waits until its live lists have arrived.
    InvoiceEditorScreen &open(InvoiceEditorMode mode, std::optional<std::int64_t> purchaseId = {},
                              std::optional<std::int64_t> documentId = {}, bool waitForLists = true)
    {
        // The window becomes the parent, but the destructor deletes only the editor held here, so
        // open one editor per fixture.
        editor = new InvoiceEditorScreen(
            *m_container, mode, purchaseId, documentId,
            {[this] { ++closed; }, [this](const QString &route) { replacedBy = route; }}, &window);
        window.layout()->addWidget(editor);
        editor->show();
        QApplication::setActiveWindow(&window);
        if (!waitForLists)
            return *editor;
        // An empty list can mean "not loaded yet" or "no items", so the table is counted to tell
        // them apart. With no items the wait ends at once.
        spinUntil([this] {
            return !editor->state().activeItems().empty() ||
                   count(QStringLiteral("SELECT COUNT(*) FROM items")) == 0;
        });
        settle();
        return *editor;
    }

    // Waits for an empty database job, then gives the event loop ten passes, so that a result
    // handed to the interface and the updates it sets off get their turn. It does not wait for
    // timers that run longer.
    void settle()
    {
        await(db().run([](Connection &) {}));
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    template <class W = QWidget> W *find(const QString &name)
    {
        return window.findChild<W *>(name);
    }
    QWidget *focused() const { return QApplication::focusWidget(); }
    // Keys go where the keyboard focus is, as a user's would.
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // With nothing focused the key goes to the editor, so a shortcut can be tried right after
        // opening. Typing text has no such fallback and needs a focused widget.
        QWidget *target = focused() ? focused() : editor;
        QTest::keyClick(target, key, modifiers);
        settle();
    }
    void type(const QString &text)
    {
        QTest::keyClicks(focused(), text);
        settle();
    }
    bool focusIs(const QString &name)
    {
        return spinUntil([&] { return focused() && focused()->objectName() == name; }, 3000);
    }
    // Waits up to 3 seconds and returns null if no question shows. Hidden dialogs are passed over,
    // since one can still be a child of the window.
    AppDialog *question()
    {
        AppDialog *found = nullptr;
        spinUntil(
            [&] {
                for (AppDialog *dialog :
                     window.findChildren<AppDialog *>(QStringLiteral("editorQuestion")))
                    if (dialog->isVisible())
                        found = dialog;
                return found != nullptr;
            },
            3000);
        return found;
    }
    bool snackShows(const QString &text)
    {
        return spinUntil(
            [&] {
                SnackBar *bar = SnackBar::of(&window);
                if (bar->currentMessage() == text)
                    return true;
                // Another message is up: its timer is restarted at zero, to fire on the next pass
                // of the event loop, so that its full display time does not use up the 5 seconds.
                if (bar->isShowing())
                    if (auto *timer = bar->findChild<QTimer *>())
                        timer->start(0);
                return false;
            },
            5000);
    }

    QWidget window;
    InvoiceEditorScreen *editor = nullptr;
    int closed = 0;
    QString replacedBy;

private:
    // Declared before the container, so the folder exists when its path is read and is still there
    // while the container is torn down.
    TempAppFolder m_folder;
    std::unique_ptr<ProviderContainer> m_container;
};

} // namespace tarsin::test
