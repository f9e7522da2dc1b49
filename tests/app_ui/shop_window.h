#pragma once

#include "app/ui/main_window.h"
#include "database/app_database_provider.h"
#include "printing/ui/pdf_preview_pane.h"
#include "router/app_router.h"
#include "shared/ui/async_views.h"
#include "shared/ui/data_table_view.h"
#include "support/fixed_clock.h"
#include "support/shop_book.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QPdfView>
#include <QWidget>

#include <memory>
#include <string>

#include "app_fixture.h"

namespace tarsin::test {

// The chain of widgets that asks for the most width, for a failure to name what widens.
inline std::string widestChain(const QWidget *from)
{
    std::string chain;
    while (from) {
        const int wants = std::max(from->minimumSizeHint().width(), from->minimumWidth());
        chain += from->metaObject()->className();
        if (!from->objectName().isEmpty())
            chain += "#" + from->objectName().toStdString();
        chain += " " + std::to_string(wants) + "\n";
        const QWidget *next = nullptr;
        int most = -1;
        for (const QWidget *child :
             from->findChildren<const QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (child->isWindow() || !child->isVisible())
                continue;
            const int w = std::max(child->minimumSizeHint().width(), child->minimumWidth());
            if (w > most) {
                most = w;
                next = child;
            }
        }
        from = next;
    }
    return chain;
}

// The program's window over the small shop book, with the clock in the book's month. Used by
// the layout tests and by the screenshot tour, which must see the same screens.
class ShopWindow
{
public:
    explicit ShopWindow(QSize size)
        : m_clock(ShopBook::now())
    {
        book = await(m_app.container().read(appDatabaseProvider).run([](Connection &c) {
            return ShopBook::fill(c);
        }));
        window = std::make_unique<MainWindow>(m_app.container());
        window->resize(size);
        window->show();
        QApplication::setActiveWindow(window.get());
        m_app.waitForLocation(QStringLiteral("/home"));
        settle();
    }
    ~ShopWindow() { window.reset(); }
    ShopWindow(const ShopWindow &) = delete;
    ShopWindow &operator=(const ShopWindow &) = delete;

    ProviderContainer &container() { return m_app.container(); }
    AppRouter &router() { return m_app.router(); }

    // Shows a location as the only page and waits until it has read what it shows.
    QWidget *go(const QString &location)
    {
        router().go(location);
        spinUntil([&] { return window->currentLocation() == location; }, 3000);
        settle();
        return window->currentPage();
    }
    QWidget *push(const QString &location)
    {
        router().push(location);
        spinUntil([&] { return window->currentLocation() == location; }, 3000);
        settle();
        return window->currentPage();
    }

    // On a preview page, until its PDF is built and QtPdf, which draws pages on threads of its
    // own, shows the first page with something printed on it; false when that never comes.
    bool waitForPreview(QWidget *page)
    {
        auto *pane = page ? page->findChild<PdfPreviewPane *>() : nullptr;
        if (!pane)
            return true;
        if (!spinUntil([&] { return !pane->isBuilding() && pane->pageCount() > 0; }))
            return false;
        auto *view = pane->findChild<QPdfView *>(QStringLiteral("previewPdfView"));
        return view && spinUntil([&] { return showsInk(view->viewport()->grab().toImage()); });
    }

    // Until the database worker is idle and no list shows its loading page.
    void settle()
    {
        for (int round = 0; round < 3; ++round) {
            await(container().read(appDatabaseProvider).run([](Connection &) {}));
            spinUntil([&] { return !isLoading(); }, 3000);
            for (int i = 0; i < 20; ++i)
                QCoreApplication::processEvents();
        }
    }

    ShopBook book;
    std::unique_ptr<MainWindow> window;

private:
    // Dark pixels: printed text on the white sheet, not the blank sheet on its grey ground.
    static bool showsInk(const QImage &image)
    {
        int dark = 0;
        for (int y = 0; y < image.height(); y += 2) {
            for (int x = 0; x < image.width(); x += 2) {
                if (qGray(image.pixel(x, y)) < 96 && ++dark > 50)
                    return true;
            }
        }
        return false;
    }

    bool isLoading() const { return showsLoadingView(window->currentPage()); }

    FixedClock m_clock;
    AppFixture m_app;
};

} // namespace tarsin::test
