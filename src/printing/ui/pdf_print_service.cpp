#include "printing/ui/pdf_print_service.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

#include <cmath>

namespace tarsin {

namespace {

QPageSize pageSizeOf(const QSizeF &points)
{
    return QPageSize(points, QPageSize::Point, QString(), QPageSize::ExactMatch);
}

} // namespace

std::optional<QString> printPdfPages(QPrinter &printer, const QByteArray &pdf)
{
    QBuffer buffer;
    buffer.setData(pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() == 0)
        return QStringLiteral("The PDF could not be read.");
    printer.setFullPage(true);
    const auto pageLayoutFor = [](const QSizeF &points) {
        return QPageLayout(pageSizeOf(points), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                           QPageLayout::Point);
    };
    printer.setPageLayout(pageLayoutFor(document.pagePointSize(0)));
    QPainter painter;
    if (!painter.begin(&printer))
        return QStringLiteral("The printer could not be started.");
    for (int page = 0; page < document.pageCount(); ++page) {
        const QSizeF points = document.pagePointSize(page);
        if (page > 0) {
            printer.setPageLayout(pageLayoutFor(points));
            printer.newPage();
        }
        const double dotsPerPoint = printer.resolution() / 72.0;
        const QSize dots(int(std::ceil(points.width() * dotsPerPoint)),
                         int(std::ceil(points.height() * dotsPerPoint)));
        const QImage image = document.render(page, dots);
        painter.drawImage(QRectF(QPointF(0, 0), QSizeF(dots)), image);
    }
    painter.end();
    return std::nullopt;
}

QCoro::Task<std::optional<QString>> DialogPdfPrintService::printPdf(QWidget *parent, QByteArray pdf,
                                                                    QString jobName)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(jobName);
    QPointer<QPrintDialog> dialog = new QPrintDialog(&printer, parent);
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    const int answer = dialog->exec();
    delete dialog;
    if (answer != QDialog::Accepted)
        co_return std::nullopt;
    co_return printPdfPages(printer, pdf);
}

} // namespace tarsin
