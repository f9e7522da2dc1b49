/*
 * Builds the drop-down lists for the print options and wires them to the preview state. Each list
 * is filled from the option's known values, set to the state's effective value, and connected so
 * that a user's pick is written to the state first and `picked` runs afterwards. The lists keep a
 * reference to the state, so it must outlive them; the company is read only while they are built.
 */
#include "printing/ui/invoice_print_options_view.h"

#include <QComboBox>

namespace tarsin {

namespace {

QComboBox *makeBox(const QString &name, QWidget *parent)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

} // namespace

std::vector<PrintOptionControl> makePrintOptionControls(InvoicePreviewState &state,
                                                        const CompanyProfileData &company,
                                                        std::function<void()> picked,
                                                        QWidget *parent)
{
    std::vector<PrintOptionControl> controls;
    const InvoicePrintFormat format = state.effectiveFormat(company);
    // Picks are applied after the list's own signal has returned, since `picked` rebuilds the
    // very lists being used.
    const auto apply = [picked](QComboBox *box, std::function<void(const QVariant &)> pick) {
        // `activated` fires for user picks and not for setCurrentIndex, so filling the lists
        // triggers nothing. The state changes at once and only `picked` is queued; with the box as
        // context, it is dropped if the box is deleted before its turn.
        QObject::connect(box, &QComboBox::activated, box, [box, pick, picked](int index) {
            pick(box->itemData(index));
            QMetaObject::invokeMethod(box, picked, Qt::QueuedConnection);
        });
    };

    if (!isThermalFormat(format)) {
        QComboBox *theme = makeBox(QStringLiteral("printThemeBox"), parent);
        for (const InvoiceTheme value :
             {InvoiceTheme::Classic, InvoiceTheme::Modern, InvoiceTheme::Minimal})
            theme->addItem(invoiceThemeLabel(value), int(value));
        theme->setCurrentIndex(int(state.effectiveTheme(company)));
        apply(theme, [&state](const QVariant &v) { state.pickTheme(InvoiceTheme(v.toInt())); });
        controls.push_back({QStringLiteral("Theme"), theme});

        QComboBox *accent = makeBox(QStringLiteral("printAccentBox"), parent);
        accent->setPlaceholderText(QStringLiteral("Accent"));
        accent->addItem(QStringLiteral("Theme default"), QVariant());
        for (const InvoiceAccentEntry &entry : invoiceAccentEntries())
            accent->addItem(entry.label, entry.hex);
        const std::optional<QString> current = state.effectiveAccent(company);
        // No accent in effect selects row 0, "Theme default". An accent that matches no entry
        // leaves -1, which shows the placeholder "Accent". The search starts at 1 to skip the
        // default row and ignores case and outer spaces, so " #AbCdEf " would match an entry
        // "#abcdef".
        int selected = current ? -1 : 0;
        for (int i = 1; current && i < accent->count(); ++i) {
            if (accent->itemData(i).toString().compare(current->trimmed(), Qt::CaseInsensitive) ==
                0)
                selected = i;
        }
        accent->setCurrentIndex(selected);
        // The default row carries an invalid QVariant, which is passed on as nullopt rather than
        // as an empty colour string.
        apply(accent, [&state](const QVariant &v) {
            state.pickAccent(v.isValid() ? std::optional<QString>(v.toString()) : std::nullopt);
        });
        controls.push_back({QStringLiteral("Accent"), accent});
    }

    QComboBox *page = makeBox(QStringLiteral("printFormatBox"), parent);
    for (const InvoicePrintFormatSpec &spec : invoicePrintFormatSpecs())
        page->addItem(spec.label, int(spec.format));
    page->setCurrentIndex(int(format));
    apply(page, [&state](const QVariant &v) { state.pickFormat(InvoicePrintFormat(v.toInt())); });
    controls.push_back({QStringLiteral("Page format"), page});

    QComboBox *copies = makeBox(QStringLiteral("printCopiesBox"), parent);
    for (int count = 1; count <= InvoicePreviewState::kMaxCopies; ++count)
        copies->addItem(copiesLabel(count, format), count);
    // Rows start at one copy, so three copies sit at index 2. The state's count has to stay within
    // 1 to kMaxCopies for a row to be selected.
    copies->setCurrentIndex(state.copies() - 1);
    apply(copies, [&state](const QVariant &v) {
        state.pickCopies(v.isValid() ? std::optional<int>(v.toInt()) : std::nullopt);
    });
    controls.push_back({QStringLiteral("Copies"), copies});
    return controls;
}

} // namespace tarsin
