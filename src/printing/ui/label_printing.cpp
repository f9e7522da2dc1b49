/*
 * Asks how many labels to print and prints a sheet of that many identical ones for one item.
 * printItemLabels runs the whole flow as one coroutine: barcode check, count dialog, wait for the
 * fonts, PDF build, print dialog. The screen can be destroyed while the flow is suspended, so a
 * guarded pointer is tested again before the screen is used after a wait. The container is held by
 * reference and has to outlive the flow.
 */
#include "printing/ui/label_printing.h"

#include "printing/invoice_fonts.h"
#include "printing/label_sheet.h"
#include "printing/pdf_build_job.h"
#include "printing/printing_providers.h"
#include "printing/ui/pdf_print_service.h"
#include "printing/ui/printing_ui_providers.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/dialog_actions.h"
#include "shared/ui/form_field.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"

#include <QCoro/QCoroFuture>
#include <QCoro/QCoroSignal>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarsin {

QCoro::Task<std::optional<int>> askLabelCount(QWidget *parent)
{
    DialogBuilder build = [](QWidget *window) {
        auto *dialog = new AppDialog(QStringLiteral("Print labels"), window);
        dialog->setObjectName(QStringLiteral("labelCountDialog"));
        auto *form = new QWidget;
        auto *layout = new QVBoxLayout(form);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *field = new QLineEdit(QStringLiteral("24"), form);
        field->setObjectName(QStringLiteral("labelCount"));
        // The hint only steers on-screen keyboards; other text can still be entered, so
        // readLabelCount judges what was typed.
        field->setInputMethodHints(Qt::ImhDigitsOnly);
        layout->addWidget(makeFormField(QStringLiteral("How many labels?"), field, form));
        QLabel *error =
            makeLabel(QString(), TextSlot::BodySmall, form, QStringLiteral("labelCountError"));
        error->setStyleSheet(QStringLiteral("color: ") +
                             cssColor(appThemeOf(form->palette()).scheme.error));
        error->hide();
        layout->addWidget(error);
        dialog->setContent(form);
        const CancelConfirmActions actions = addCancelConfirmActions(
            dialog, QStringLiteral("cancel"), QStringLiteral("Print"), QStringLiteral("print"));
        // Shared by the button and the Enter key. A refusal keeps the dialog open under its
        // message; an entry with neither refusal nor count finishes with 0, which the check after
        // the wait turns into no count.
        const auto accept = [dialog, field, error] {
            const LabelCountEntry entry = readLabelCount(field->text());
            if (entry.refusal) {
                error->setText(*entry.refusal);
                error->show();
                return;
            }
            dialog->finishWith(entry.count ? QVariant(*entry.count) : QVariant(0));
        };
        QObject::connect(actions.confirm, &QPushButton::clicked, dialog, accept);
        QObject::connect(field, &QLineEdit::returnPressed, dialog, accept);
        field->selectAll();
        return dialog;
    };
    const auto result = co_await showResponsiveDialog(parent, std::move(build));
    // An entry of 24 comes back as 24; a dialog closed without a result and a result of 0 both
    // mean nothing to print.
    if (!result || result->toInt() < 1)
        co_return std::nullopt;
    co_return result->toInt();
}

QCoro::Task<> printItemLabels(QWidget *screen, ProviderContainer &container, Item item)
{
    QPointer<QWidget> self(screen);
    if (!item.barcode || item.barcode->isEmpty()) {
        showSnack(screen, QStringLiteral("Add a barcode first"));
        co_return;
    }
    const std::optional<int> count = co_await askLabelCount(screen);
    if (!self || !count)
        co_return;
    LiveValue<InvoiceFonts> &fonts = container.read(invoiceFontsProvider);
    // The signal tells of a change, not of the end of loading, so the state is tested again after
    // each one.
    while (fonts.isLoading())
        co_await qCoro(&fonts, &LiveValueBase::changed);
    if (!self)
        co_return;
    // When loading ends without a value, the labels are still built, with a default theme.
    const PdfTheme theme = fonts.value() ? pdfThemeFromFonts(*fonts.value()) : PdfTheme();
    const LabelData label{item.name, item.salePricePaise, *item.barcode};
    // Everything is captured by copy, so the job does not lean on this coroutine's locals.
    QFuture<QByteArray> build =
        runPdfBuild([theme, label, n = *count] { return buildLabelSheetPdf(n, theme, label); });
    const QByteArray pdf = co_await build;
    if (!self)
        co_return;
    QString jobName = QStringLiteral("labels-") + item.name + QStringLiteral(".pdf");
    const std::optional<QString> failure =
        co_await container.read(pdfPrintServiceProvider).printPdf(screen, pdf, std::move(jobName));
    if (self && failure)
        showSnack(screen, *failure);
}

} // namespace tarsin
