#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPrinter>
#include <QString>

#include <optional>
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

// The system print dialog (CUPS on Linux), then the PDF to the printer picked there.
class DialogPdfPrintService final : public PdfPrintService
{
public:
    QCoro::Task<std::optional<QString>> printPdf(QWidget *parent, QByteArray pdf,
                                                 QString jobName) override;
};

// How a PDF reaches the printer the dialog set up.
enum class PdfPrintRoute {
    File,        // "Print to file": the bytes themselves, text and all
    PrintSystem, // the print system takes the PDF (CUPS's lp), the job options given along
    Pages,       // elsewhere: each page rendered off the UI thread, drawn one page a step
};

PdfPrintRoute pdfPrintRouteFor(const QPrinter &printer);

// The PDF to the printer by its route, never holding the UI thread for more than one page's
// drawing; nothing when done, else the reason.
QCoro::Task<std::optional<QString>> sendPdfToPrinter(QPrinter &printer, QByteArray pdf,
                                                     QString jobName);

// What the print dialog chose that the print system is told; read apart from the printer so a
// printer the system does not know (no duplex, no name) does not hide the user's choice.
struct PrintSystemJob
{
    QString printerName;
    int copies = 1;
    int fromPage = 0; // 0: every page
    int toPage = 0;
    QPrinter::DuplexMode duplex = QPrinter::DuplexAuto;
};
PrintSystemJob printSystemJobOf(const QPrinter &printer);

// The arguments of lp for the printer's name, copies, page range and sides.
QStringList printSystemArguments(const PrintSystemJob &job, const QString &jobName,
                                 const QString &path);

} // namespace tarsin
