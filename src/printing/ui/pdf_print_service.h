#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <optional>

class QPrinter;
class QWidget;

namespace tarsin {

// Sends PDF bytes to a printer the user picks.
class PdfPrintService
{
public:
    virtual ~PdfPrintService() = default;

    // Nothing when printed or cancelled, else the reason it failed.
    virtual QCoro::Task<std::optional<QString>> printPdf(QWidget *parent, QByteArray pdf,
                                                         QString jobName) = 0;
};

// The system print dialog (CUPS on Linux), then every page at the printer's resolution on
// paper of the page's own size.
class DialogPdfPrintService final : public PdfPrintService
{
public:
    QCoro::Task<std::optional<QString>> printPdf(QWidget *parent, QByteArray pdf,
                                                 QString jobName) override;
};

// Draws each page of the PDF onto the printer; nothing when done, else the reason.
std::optional<QString> printPdfPages(QPrinter &printer, const QByteArray &pdf);

} // namespace tarsin
