/*
 * Adds or edits one expense or other income entry in a modal form and returns the saved record.
 * The opener creates a shared result slot and the form; the form fills its controls from the
 * setup, keeps the tax preview current through refresh() and writes when confirmed. save() gathers
 * the raw inputs, has them checked, awaits the repository and puts the record into the slot before
 * closing the dialog. If the write fails, the form stays open with what was typed.
 */
#include "money/ui/expense_editor_dialog.h"

#include "items/ui/items_ui_pieces.h"
#include "money/expense_screen_view.h"
#include "money/invoice_payment_form.h"
#include "money/money_input.h"
#include "money/money_providers.h"
#include "money/ui/money_ui_parts.h"
#include "safety/closed_financial_year_exception.h"
#include "shared/clock.h"
#include "shared/ist_date.h"
#include "shared/money_format.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_dialog.h"
#include "shared/ui/async_views.h"
#include "shared/ui/day_picker.h"
#include "shared/ui/dialog_actions.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/form_field.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoro/QCoroFuture>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

namespace tarsin {

namespace {

// Takes the calendar day in IST and returns that day's midnight, so the default date carries no
// time of day. At 20:00 UTC on 31 March it is already 01:30 on 1 April in IST, so the result is
// the midnight of 1 April.
std::int64_t todayIstExpenseEditorDialog()
{
    const IstDateTime now = istDateTimeFromMillis(nowUtcMillis());
    return istMidnightMillis(int(now.year), now.month, now.day);
}

// The editor's state and controls; it lives as long as the dialog.
class ExpenseForm final : public QWidget
{
public:
    // The order matters: the action buttons and the confirm text must be set before refresh(),
    // which uses them, and build() must have made the controls refresh() reads.
    ExpenseForm(ProviderContainer &container, ExpenseEditorSetup setup,
                std::shared_ptr<std::optional<Expense>> result, AppDialog *dialog)
        : QWidget(dialog)
        , m_container(container)
        , m_setup(std::move(setup))
        , m_result(std::move(result))
        , m_dialog(dialog)
    {
        setObjectName(QStringLiteral("expenseEditorForm"));
        const std::optional<Expense> &existing = m_setup.existing;
        // An existing entry keeps its date; a new one starts on today.
        m_date = existing ? existing->expenseDate : todayIstExpenseEditorDialog();
        const QString word = expenseKindWord(m_setup.kind);
        const QString confirm = existing ? QStringLiteral("Save") : QStringLiteral("Add ") + word;
        m_actions = addCancelConfirmActions(dialog, QStringLiteral("expenseCancel"), confirm,
                                            QStringLiteral("expenseSave"));
        m_confirmText = confirm;
        build();
        connect(m_actions.confirm, &QPushButton::clicked, this, [this] { save(); });
        refresh();
    }

private:
    // Any kind other than this code is treated as an expense. The answer decides whether the tax
    // credit part exists for the user and which repository save() writes to.
    bool isIncome() const { return m_setup.kind == QLatin1StringView("other_income"); }

    void build()
    {
        const std::optional<Expense> &existing = m_setup.existing;
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(12);

        m_category = new QComboBox(this);
        m_category->setObjectName(QStringLiteral("expenseCategory"));
        // The id is stored as a qint64 variant, and the lookups below wrap theirs the same way, so
        // the same type is compared.
        for (const ExpenseCategory &category : m_setup.categories)
            m_category->addItem(category.name, QVariant::fromValue(qint64(category.id)));
        // Picks the entry's own category when editing, otherwise the first one offered, or none if
        // the list is empty.
        std::optional<std::int64_t> chosen;
        if (existing)
            chosen = existing->categoryId;
        else if (!m_setup.categories.empty())
            chosen = m_setup.categories.front().id;
        // Happens only when editing, since a new entry's choice comes from the list itself. With
        // categories 1 and 2 and an entry in 7, findData gives -1, so an item holding 7 is
        // appended and selected. Without it the box would have no selection and saving an
        // unrelated change would lose the category.
        if (chosen && m_category->findData(QVariant::fromValue(qint64(*chosen))) < 0) {
            m_category->addItem(m_setup.missingCategory
                                    ? m_setup.missingCategory->name + QStringLiteral(" (deleted)")
                                    : QStringLiteral("Deleted category"),
                                QVariant::fromValue(qint64(*chosen)));
        }
        m_category->setCurrentIndex(
            chosen ? m_category->findData(QVariant::fromValue(qint64(*chosen))) : -1);
        layout->addWidget(makeFormField(QStringLiteral("Category *"), m_category, this));

        m_amount = new QLineEdit(existing ? plainRupees(existing->amountPaise) : QString(), this);
        m_amount->setObjectName(QStringLiteral("expenseAmount"));
        m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        auto *amountRow = new QWidget(this);
        auto *amountLayout = new QHBoxLayout(amountRow);
        amountLayout->setContentsMargins(0, 0, 0, 0);
        amountLayout->addWidget(makeLabel(QStringLiteral("₹ "), TextSlot::BodyLarge, amountRow));
        amountLayout->addWidget(m_amount, 1);
        // Connected after the initial text is in place, as are the other controls that lead to
        // refresh(). It uses labels and boxes created further down, which are still null at this
        // point.
        connect(m_amount, &QLineEdit::textChanged, this, [this] { refresh(); });
        m_dateButton = makeButton(formatIstDate(m_date), ButtonVariant::Outlined, this,
                                  QStringLiteral("expenseDate"));
        m_dateButton->setIcon(calendarIcon(palette().color(QPalette::WindowText)));
        connect(m_dateButton, &QPushButton::clicked, this, [this] { pickDate(); });
        auto *pair = new QHBoxLayout;
        pair->addWidget(makeFormField(QStringLiteral("Amount *"), amountRow, this), 1);
        pair->addWidget(makeFormField(QStringLiteral("Date"), m_dateButton, this), 1);
        layout->addLayout(pair);

        auto *methods = new QHBoxLayout;
        methods->setSpacing(6);
        m_methods = new QButtonGroup(this);
        m_methods->setExclusive(true);
        const QString method = existing ? existing->paymentMethod : QStringLiteral("cash");
        for (const auto &[code, label] : expensePaymentMethods()) {
            QPushButton *chip = makeButton(label, ButtonVariant::Outlined, this,
                                           QStringLiteral("expenseMethod_") + code);
            chip->setCheckable(true);
            // A method code that matches no chip leaves them all unchecked, and method() then
            // answers cash.
            chip->setChecked(code == method);
            // The code travels with the button, so method() need not work back from the label.
            chip->setProperty("method", code);
            m_methods->addButton(chip);
            methods->addWidget(chip);
        }
        methods->addStretch();
        layout->addLayout(methods);

        m_itc = new QCheckBox(QStringLiteral("Claim Input Tax Credit (ITC)"), this);
        m_itc->setObjectName(QStringLiteral("expenseItc"));
        // For other income the box is both unticked and hidden, even if the stored entry has the
        // claim set.
        m_itc->setChecked(existing && existing->itcClaimed && !isIncome());
        m_itcNote = makeMutedLabel(QStringLiteral("The amount above is treated as GST-inclusive."),
                                   TextSlot::BodySmall, this);
        m_itc->setVisible(!isIncome());
        m_itcNote->setVisible(!isIncome());
        layout->addWidget(m_itc);
        layout->addWidget(m_itcNote);
        connect(m_itc, &QCheckBox::toggled, this, [this] { refresh(); });

        // Holds everything that matters only with a claim, so refresh() can show or hide the group
        // in one call.
        m_itcBox = new QWidget(this);
        auto *itcLayout = new QVBoxLayout(m_itcBox);
        itcLayout->setContentsMargins(0, 0, 0, 0);
        itcLayout->setSpacing(12);
        m_rate = new QComboBox(m_itcBox);
        m_rate->setObjectName(QStringLiteral("expenseGstRate"));
        for (const auto &[bps, label] : expenseGstRates())
            m_rate->addItem(label, bps);
        // Rates are kept in basis points: 1800 is 18 percent, the starting rate when the entry has
        // none.
        const int rate = existing && existing->gstRateBps ? int(*existing->gstRateBps) : 1800;
        // findData gives -1 for a rate that is not offered, and max(0, -1) then selects the first
        // one instead of leaving the box empty.
        m_rate->setCurrentIndex(std::max(0, int(m_rate->findData(rate))));
        connect(m_rate, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
        itcLayout->addWidget(makeFormField(QStringLiteral("GST rate"), m_rate, m_itcBox));
        auto *preview = new QFrame(m_itcBox);
        preview->setObjectName(QStringLiteral("expenseGstPreview"));
        preview->setProperty("card", true);
        auto *previewRow = new QHBoxLayout(preview);
        m_taxable =
            makeLabel(QString(), TextSlot::BodyMedium, preview, QStringLiteral("expenseTaxable"));
        m_gst = makeLabel(QString(), TextSlot::BodyMedium, preview, QStringLiteral("expenseGst"));
        previewRow->addWidget(m_taxable);
        previewRow->addStretch();
        previewRow->addWidget(m_gst);
        itcLayout->addWidget(preview);
        m_gstin = new QLineEdit(existing ? existing->vendorGstin.value_or(QString()) : QString(),
                                m_itcBox);
        m_gstin->setObjectName(QStringLiteral("expenseVendorGstin"));
        capitaliseWhileTyping(m_gstin, true);
        itcLayout->addWidget(makeFormField(QStringLiteral("Vendor GSTIN"), m_gstin, m_itcBox));
        itcLayout->addWidget(makeMutedLabel(QStringLiteral("Optional — for your ITC records."),
                                            TextSlot::BodySmall, m_itcBox));
        m_bill = new QLineEdit(existing ? existing->billNumber.value_or(QString()) : QString(),
                               m_itcBox);
        m_bill->setObjectName(QStringLiteral("expenseBillNumber"));
        itcLayout->addWidget(makeFormField(QStringLiteral("Bill number"), m_bill, m_itcBox));
        layout->addWidget(m_itcBox);

        m_notes =
            new QPlainTextEdit(existing ? existing->notes.value_or(QString()) : QString(), this);
        m_notes->setObjectName(QStringLiteral("expenseNotes"));
        // Room for about three lines of text plus a fixed margin: a line spacing of 18 gives 18 *
        // 3 + 24 = 78 pixels.
        m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 3 + 24);
        layout->addWidget(makeFormField(QStringLiteral("Notes"), m_notes, this));
        m_amount->setFocus();
    }

    int rateBps() const { return m_rate->currentData().toInt(); }

    // Falls back to cash, the same default a new entry starts with, when no chip is checked.
    QString method() const
    {
        QAbstractButton *checked = m_methods->checkedButton();
        return checked ? checked->property("method").toString() : QStringLiteral("cash");
    }

    // Derives every dependent part of the form from the current inputs and m_saving. It changes no
    // input itself, so it can be called at any time after build(), and has to be called after each
    // change of m_saving.
    void refresh()
    {
        m_itcBox->setVisible(!isIncome() && m_itc->isChecked());
        // Works from the raw text on each keystroke, even while the preview is hidden, so the
        // figures are current when the box is ticked.
        const auto [taxable, gst] = gstSplitPreview(m_amount->text(), rateBps());
        m_taxable->setText(QStringLiteral("Taxable ") + formatMoney(taxable));
        m_gst->setText(QStringLiteral("GST ") + formatMoney(gst));
        // The confirm text is passed each time so that the button can get its own wording back
        // after being busy. Cancel is disabled alongside it while a write is running.
        setButtonBusy(m_actions.confirm, m_saving, m_confirmText);
        m_actions.cancel->setEnabled(!m_saving);
    }

    QCoro::Task<> pickDate()
    {
        // The form may be destroyed while the picker is open, so self is tested before any member
        // is used.
        QPointer<ExpenseForm> self(this);
        const DayPickerSetup setup =
            moneyUi::dayPickerSetup(QStringLiteral("Date"), QStringLiteral("expense"), m_date);
        const std::optional<std::int64_t> picked = co_await pickIstDay(this, setup, m_date);
        if (!self || !picked)
            co_return;
        // The date and the button's text must change together; refresh() does not update the
        // button.
        m_date = *picked;
        m_dateButton->setText(formatIstDate(m_date));
    }

    QCoro::Task<> save()
    {
        // A second click during a running write ends here, so one confirmation cannot add the
        // entry twice.
        if (m_saving)
            co_return;
        ExpenseEditorValues values;
        values.amountText = m_amount->text();
        // With nothing selected, categoryId keeps its default and the check below has to deal with
        // it.
        if (m_category->currentIndex() >= 0)
            values.categoryId = m_category->currentData().toLongLong();
        values.expenseDate = m_date;
        values.paymentMethod = method();
        // The kind is tested again here, so other income cannot carry a claim whatever the hidden
        // box says.
        values.itcClaimed = !isIncome() && m_itc->isChecked();
        // The rate, GSTIN and bill number are passed on even when the claim is unticked; the
        // checker receives itcClaimed along with them.
        values.gstRateBps = rateBps();
        values.vendorGstin = m_gstin->text();
        values.billNumber = m_bill->text();
        values.notes = m_notes->toPlainText();
        // The check returns either a complaint to show or the input ready for the repository. A
        // complaint leaves before m_saving is set, so there is nothing to undo.
        const auto checked = checkExpenseEditor(values);
        if (const auto *complaint = std::get_if<QString>(&checked)) {
            showSnack(this, *complaint);
            co_return;
        }
        const ExpenseInput input = std::get<ExpenseInput>(checked);
        // From here until the outcome is known the buttons are locked; every path that keeps the
        // form open must reset this flag and call refresh().
        m_saving = true;
        refresh();
        QPointer<ExpenseForm> self(this);
        ExpenseRepository &repository = m_container.read(isIncome() ? otherIncomeRepositoryProvider
                                                                    : expenseRepositoryProvider);
        // Named first: GCC 12 destroys a temporary made inside a co_await expression twice.
        QFuture<Expense> pending = m_setup.existing
                                       ? repository.updateExpense(m_setup.existing->id, input)
                                       : repository.addExpense(input);
        // A failed write does not throw here but at get(), after the check that the form still
        // exists.
        const auto saved = co_await featureUi::outcomeOf(std::move(pending));
        if (!self)
            co_return;
        // The record goes into the shared slot before the dialog is finished, because the opener
        // reads the slot as soon as the dialog answers. m_saving stays true on success, so the
        // buttons remain locked while the dialog closes.
        try {
            *m_result = saved.get();
            m_dialog->finishWith(true);
        } catch (const ClosedFinancialYearException &closed) {
            // Unlocks the form so the user can, for instance, choose another date and try again.
            // This case is caught ahead of the general one because it has its own snack bar.
            m_saving = false;
            refresh();
            showFyClosedSnack(this, closed);
        } catch (...) {
            m_saving = false;
            refresh();
            featureUi::showFailureSnack(this, QStringLiteral("Could not save ") +
                                                  expenseKindWord(m_setup.kind) +
                                                  QStringLiteral(": "));
        }
    }

    ProviderContainer &m_container;
    ExpenseEditorSetup m_setup;
    // Shared with the opener, which reads the record from it; the dialog's own answer only says
    // that saving succeeded.
    std::shared_ptr<std::optional<Expense>> m_result;
    // The form is created as this dialog's child, so the pointer stays valid for the form's
    // lifetime.
    AppDialog *m_dialog;
    CancelConfirmActions m_actions;
    QString m_confirmText;
    // In milliseconds. The button shows a formatted copy, but this value is what gets saved.
    std::int64_t m_date = 0;
    bool m_saving = false;

    QComboBox *m_category = nullptr;
    QLineEdit *m_amount = nullptr;
    QPushButton *m_dateButton = nullptr;
    QButtonGroup *m_methods = nullptr;
    QCheckBox *m_itc = nullptr;
    QLabel *m_itcNote = nullptr;
    QWidget *m_itcBox = nullptr;
    QComboBox *m_rate = nullptr;
    QLabel *m_taxable = nullptr;
    QLabel *m_gst = nullptr;
    QLineEdit *m_gstin = nullptr;
    QLineEdit *m_bill = nullptr;
    QPlainTextEdit *m_notes = nullptr;
};

} // namespace

// Returns the saved record, or nothing if the dialog closes without a successful save.
QCoro::Task<std::optional<Expense>>
showExpenseEditorDialog(QWidget *context, ProviderContainer &container, ExpenseEditorSetup setup)
{
    // Allocated on the heap and owned jointly, so the form can still write to it whatever the
    // order in which the form and this coroutine end.
    auto result = std::make_shared<std::optional<Expense>>();
    const QString title = (setup.existing ? QStringLiteral("Edit ") : QStringLiteral("Add ")) +
                          expenseKindWord(setup.kind);
    // The captured references stay valid because the awaiting frame holds them. The form takes its
    // own copy of the setup.
    const DialogForm form = [&](AppDialog *dialog) -> QWidget * {
        return new ExpenseForm(container, setup, result, dialog);
    };
    if (!co_await showFormDialog(context, title, "expenseEditorDialog", form))
        co_return std::nullopt;
    co_return *result;
}

} // namespace tarsin
