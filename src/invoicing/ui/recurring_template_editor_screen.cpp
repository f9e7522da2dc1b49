#include "invoicing/ui/recurring_template_editor_screen.h"

#include "invoicing/invoicing_providers.h"
#include "invoicing/ui/detail_parts.h"
#include "parties/party_providers.h"
#include "router/router_provider.h"
#include "shared/clock.h"
#include "shared/ist_date.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/async_views.h"
#include "shared/ui/day_picker.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/form_field.h"
#include "shared/ui/provider_watch.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"
#include "shared/user_facing_error.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarsin {

using namespace featureUi;

namespace {

std::int64_t todayIst()
{
    const IstDateTime now = istDateTimeFromMillis(nowUtcMillis());
    return istMidnightMillis(int(now.year), now.month, now.day);
}

QLineEdit *numberField(const QString &text, int width, QWidget *parent, const QString &name)
{
    auto *field = new QLineEdit(text, parent);
    field->setObjectName(name);
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field->setFixedWidth(width);
    return field;
}

} // namespace

RecurringTemplateEditorScreen::RecurringTemplateEditorScreen(ProviderContainer &container,
                                                             std::optional<std::int64_t> templateId,
                                                             QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_state(templateId)
{
    setObjectName(QStringLiteral("recurringTemplateEditor"));
    const detailParts::Frame frame = detailParts::makeFrame(this, [this] { back(); });
    m_title = frame.title;
    m_title->setText(templateId ? QStringLiteral("Edit Template")
                                : QStringLiteral("New Recurring Template"));
    m_save = makeButton(QStringLiteral("Save"), ButtonVariant::Filled, this,
                        QStringLiteral("templateSave"));
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    frame.actions->addWidget(m_save);

    QWidget *page = frame.body->parentWidget();
    m_loading = asyncLoadingView(page);
    frame.body->addWidget(m_loading);
    m_loadError =
        makeLabel(QString(), TextSlot::BodyMedium, page, QStringLiteral("templateLoadError"));
    m_loadError->setAlignment(Qt::AlignCenter);
    m_loadError->hide();
    frame.body->addWidget(m_loadError);
    m_form = new QWidget(page);
    frame.body->addWidget(m_form);
    frame.body->addStretch();
    buildForm();

    m_parties = new ProviderWatch<std::vector<Party>>(container, livePartiesProvider, this);
    connect(m_parties, &ProviderWatchBase::changed, this, [this] { syncParties(); });
    syncParties();

    if (m_state.isLoading()) {
        m_form->hide();
        m_save->setEnabled(false);
        load();
    } else {
        m_loading->hide();
        fillForm();
    }
}

RecurringTemplateEditorScreen::~RecurringTemplateEditorScreen() = default;

void RecurringTemplateEditorScreen::back()
{
    AppRouter &router = m_container.read(routerProvider);
    if (!router.pop())
        router.go(QStringLiteral("/recurring"));
}

void RecurringTemplateEditorScreen::buildForm()
{
    auto *layout = new QVBoxLayout(m_form);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    m_name = new QLineEdit(m_form);
    m_name->setObjectName(QStringLiteral("templateName"));
    connect(m_name, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_state.name = text; });
    layout->addWidget(makeFormField(QStringLiteral("Template Name"), m_name, m_form));

    auto *partyBox = new QWidget(m_form);
    auto *partyLayout = new QVBoxLayout(partyBox);
    partyLayout->setContentsMargins(0, 0, 0, 0);
    m_party = new QComboBox(partyBox);
    m_party->setObjectName(QStringLiteral("templateParty"));
    partyLayout->addWidget(makeFormField(QStringLiteral("Party (optional)"), m_party, partyBox));
    auto *bar = new QProgressBar(partyBox);
    bar->setRange(0, 0);
    bar->setFixedHeight(3);
    bar->setTextVisible(false);
    m_partyLoading = bar;
    partyLayout->addWidget(bar);
    m_partyError = makeLabel(QStringLiteral("Error loading parties"), TextSlot::BodySmall, partyBox,
                             QStringLiteral("templatePartyError"));
    m_partyError->setProperty("role", QStringLiteral("error"));
    m_partyError->hide();
    partyLayout->addWidget(m_partyError);
    connect(m_party, &QComboBox::activated, this, [this](int index) {
        const QVariant id = m_party->itemData(index);
        m_state.partyId =
            id.isValid() ? std::optional<std::int64_t>(id.toLongLong()) : std::nullopt;
    });
    layout->addWidget(partyBox);

    m_notes = new QPlainTextEdit(m_form);
    m_notes->setObjectName(QStringLiteral("templateNotes"));
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 2 + 24);
    connect(m_notes, &QPlainTextEdit::textChanged, this,
            [this] { m_state.notes = m_notes->toPlainText(); });
    layout->addWidget(makeFormField(QStringLiteral("Default Notes (optional)"), m_notes, m_form));

    layout->addWidget(makeLabel(QStringLiteral("Schedule"), TextSlot::TitleMedium, m_form));
    m_frequency = new QComboBox(m_form);
    m_frequency->setObjectName(QStringLiteral("templateFrequency"));
    m_frequency->addItems(
        {QStringLiteral("Daily"), QStringLiteral("Weekly"), QStringLiteral("Monthly")});
    connect(m_frequency, &QComboBox::activated, this, [this](int index) {
        m_state.frequency = RecurringFrequency(index);
        syncVisibility();
    });
    layout->addWidget(makeFormField(QStringLiteral("Frequency"), m_frequency, m_form));
    auto *intervalRow = new QHBoxLayout;
    m_interval = numberField(QString(), 80, m_form, QStringLiteral("templateInterval"));
    connect(m_interval, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_state.intervalText = text; });
    intervalRow->addWidget(
        makeFormField(intervalLabel(m_state.frequency), m_interval, m_form, &m_intervalLabel));
    m_dayBox = new QWidget(m_form);
    auto *dayLayout = new QVBoxLayout(m_dayBox);
    dayLayout->setContentsMargins(0, 0, 0, 0);
    m_day = numberField(QString(), 80, m_dayBox, QStringLiteral("templateDayOfMonth"));
    connect(m_day, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_state.dayOfMonthText = text; });
    dayLayout->addWidget(makeFormField(QStringLiteral("Day of month"), m_day, m_dayBox));
    intervalRow->addWidget(m_dayBox);
    intervalRow->addStretch();
    layout->addLayout(intervalRow);

    layout->addWidget(makeLabel(QStringLiteral("Ends"), TextSlot::TitleMedium, m_form));
    m_endMode = new QComboBox(m_form);
    m_endMode->setObjectName(QStringLiteral("templateEndMode"));
    m_endMode->addItems({QStringLiteral("Never (indefinite)"), QStringLiteral("On date"),
                         QStringLiteral("After N invoices")});
    connect(m_endMode, &QComboBox::activated, this, [this](int index) {
        m_state.endMode = RecurringEndMode(index);
        syncVisibility();
    });
    layout->addWidget(makeFormField(QStringLiteral("End condition"), m_endMode, m_form));
    m_dateBox = new QWidget(m_form);
    auto *dateRow = new QHBoxLayout(m_dateBox);
    dateRow->setContentsMargins(0, 0, 0, 0);
    m_endDate =
        makeLabel(QString(), TextSlot::BodyMedium, m_dateBox, QStringLiteral("templateEndDate"));
    dateRow->addWidget(m_endDate);
    QPushButton *pick = makeButton(QStringLiteral("Pick date"), ButtonVariant::Outlined, m_dateBox,
                                   QStringLiteral("templatePickDate"));
    pick->setIcon(appIcon(QStringLiteral("calendar"), appThemeOf(palette()).scheme.primary));
    connect(pick, &QPushButton::clicked, this, [this] { pickEndDate(); });
    dateRow->addWidget(pick);
    dateRow->addStretch();
    layout->addWidget(m_dateBox);
    m_countBox = new QWidget(m_form);
    auto *countLayout = new QVBoxLayout(m_countBox);
    countLayout->setContentsMargins(0, 0, 0, 0);
    m_count = numberField(QString(), 160, m_countBox, QStringLiteral("templateCount"));
    connect(m_count, &QLineEdit::textEdited, this,
            [this](const QString &text) { m_state.countText = text; });
    countLayout->addWidget(
        makeFormField(QStringLiteral("Number of invoices"), m_count, m_countBox));
    layout->addWidget(m_countBox);

    layout->addWidget(makeLabel(QStringLiteral("Lines"), TextSlot::TitleMedium, m_form));
    m_lines = new QVBoxLayout;
    m_lines->setSpacing(8);
    layout->addLayout(m_lines);
    QPushButton *add = makeButton(QStringLiteral("Add line"), ButtonVariant::Outlined, m_form,
                                  QStringLiteral("templateAddLine"));
    add->setIcon(appIcon(QStringLiteral("plus"), appThemeOf(palette()).scheme.primary));
    connect(add, &QPushButton::clicked, this, [this] {
        m_state.addLine();
        rebuildLines();
    });
    layout->addWidget(add, 0, Qt::AlignLeft);
}

void RecurringTemplateEditorScreen::fillForm()
{
    m_name->setText(m_state.name);
    {
        const QSignalBlocker blocker(m_notes);
        m_notes->setPlainText(m_state.notes);
    }
    m_frequency->setCurrentIndex(int(m_state.frequency));
    m_interval->setText(m_state.intervalText);
    m_day->setText(m_state.dayOfMonthText);
    m_endMode->setCurrentIndex(int(m_state.endMode));
    m_count->setText(m_state.countText);
    syncParties();
    syncVisibility();
    rebuildLines();
}

void RecurringTemplateEditorScreen::syncVisibility()
{
    m_intervalLabel->setText(intervalLabel(m_state.frequency));
    m_dayBox->setVisible(m_state.frequency == RecurringFrequency::Monthly);
    m_dateBox->setVisible(m_state.endMode == RecurringEndMode::OnDate);
    m_countBox->setVisible(m_state.endMode == RecurringEndMode::AfterCount);
    m_endDate->setText(m_state.endDate ? QStringLiteral("Ends: ") + formatIstDate(*m_state.endDate)
                                       : QStringLiteral("No end date chosen"));
}

void RecurringTemplateEditorScreen::syncParties()
{
    if (!m_party)
        return;
    m_partyLoading->setVisible(m_parties && m_parties->isLoading());
    m_partyError->setVisible(m_parties && m_parties->hasError());
    const QSignalBlocker blocker(m_party);
    m_party->clear();
    m_party->addItem(QStringLiteral("Walk-in / None"));
    if (m_parties && m_parties->value()) {
        for (const Party &party : *m_parties->value())
            m_party->addItem(party.name, QVariant::fromValue(qlonglong(party.id)));
    }
    const int chosen =
        m_state.partyId ? m_party->findData(QVariant::fromValue(qlonglong(*m_state.partyId))) : 0;
    m_party->setCurrentIndex(std::max(chosen, 0));
}

void RecurringTemplateEditorScreen::rebuildLines()
{
    clearLayout(m_lines);
    const auto &lines = m_state.lines();
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const TemplateLineDraft &line = lines[i];
        const QString suffix = QString::number(i);
        auto *card = new QFrame(m_form);
        card->setObjectName(QStringLiteral("templateLine") + suffix);
        card->setProperty("card", true);
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(12, 12, 12, 12);
        auto *top = new QHBoxLayout;
        auto *description = new QLineEdit(line.description, card);
        description->setObjectName(QStringLiteral("templateLineDescription") + suffix);
        description->setPlaceholderText(QStringLiteral("Description"));
        description->setAccessibleName(QStringLiteral("Description"));
        connect(description, &QLineEdit::textEdited, this,
                [this, i](const QString &text) { m_state.setLineDescription(i, text); });
        top->addWidget(description, 1);
        if (m_state.canRemoveLines()) {
            auto *remove =
                makeRowIconButton(QStringLiteral("removeCircle"), QStringLiteral("Remove line"),
                                  card, QStringLiteral("templateLineRemove") + suffix);
            connect(remove, &QToolButton::clicked, this, [this, i] {
                if (m_state.removeLine(i))
                    QMetaObject::invokeMethod(
                        this, [this] { rebuildLines(); }, Qt::QueuedConnection);
            });
            top->addWidget(remove);
        }
        column->addLayout(top);
        auto *figures = new QHBoxLayout;
        QLineEdit *qty =
            numberField(line.quantityText, 60, card, QStringLiteral("templateLineQty") + suffix);
        QLineEdit *rate =
            numberField(line.rateText, 80, card, QStringLiteral("templateLineRate") + suffix);
        QLineEdit *disc =
            numberField(line.discountText, 60, card, QStringLiteral("templateLineDisc") + suffix);
        const auto recalc = [this, i, qty, rate, disc] {
            m_state.setLineFigures(i, qty->text(), rate->text(), disc->text());
        };
        for (QLineEdit *field : {qty, rate, disc})
            connect(field, &QLineEdit::textEdited, this, recalc);
        figures->addWidget(makeFormField(QStringLiteral("Qty"), qty, card));
        figures->addWidget(makeFormField(QStringLiteral("Rate"), rate, card));
        figures->addWidget(makeFormField(QStringLiteral("Disc"), disc, card));
        figures->addStretch();
        column->addLayout(figures);
        m_lines->addWidget(card);
    }
}

QCoro::Task<> RecurringTemplateEditorScreen::load()
{
    QPointer<RecurringTemplateEditorScreen> self(this);
    const auto read = co_await outcomeOf(
        m_container.read(recurringRepositoryProvider).getTemplateWithLines(*m_state.templateId()));
    if (!self)
        co_return;
    try {
        const std::optional<TemplateWithLines> &stored = read.get();
        if (!stored) {
            m_state.finishLoading();
            m_loading->hide();
            m_loadError->setText(QStringLiteral("This template no longer exists."));
            m_loadError->show();
            co_return;
        }
        m_state.load(*stored);
    } catch (...) {
        m_loading->hide();
        m_loadError->setText(QStringLiteral("Error: ") + failureMessage(std::current_exception()));
        m_loadError->show();
        co_return;
    }
    m_loading->hide();
    m_form->show();
    m_save->setEnabled(true);
    fillForm();
}

QCoro::Task<> RecurringTemplateEditorScreen::pickEndDate()
{
    QPointer<RecurringTemplateEditorScreen> self(this);
    const std::int64_t today = todayIst();
    const std::int64_t initial =
        m_state.endDate && *m_state.endDate >= today ? *m_state.endDate : today;
    const QDate first = istDateTimeFromMillis(today).date();
    const DayPickerSetup setup{QStringLiteral("End date"),
                               QStringLiteral("templateEndDatePicker"),
                               QStringLiteral("templateEndCalendar"),
                               QStringLiteral("OK"),
                               QStringLiteral("templateEndDateOk"),
                               QString(),
                               first,
                               QDate(first.year() + 20, 1, 1),
                               0,
                               false};
    const std::optional<std::int64_t> picked = co_await pickIstDay(this, setup, initial);
    if (!self || !picked)
        co_return;
    m_state.endDate = *picked;
    syncVisibility();
}

QCoro::Task<> RecurringTemplateEditorScreen::save()
{
    if (m_state.isSaving() || m_state.isLoading())
        co_return;
    std::variant<TemplateSaveRequest, QString> prepared = m_state.prepareSave();
    if (const QString *refusal = std::get_if<QString>(&prepared)) {
        showSnack(this, *refusal);
        co_return;
    }
    TemplateSaveRequest request = std::get<TemplateSaveRequest>(std::move(prepared));
    QPointer<RecurringTemplateEditorScreen> self(this);
    m_state.setSaving(true);
    m_save->setEnabled(false);
    m_save->setText(QStringLiteral("Saving…"));
    RecurringRepository &repository = m_container.read(recurringRepositoryProvider);
    std::exception_ptr failure;
    try {
        // Checks that the repository makes before it starts throw here, not in the future.
        if (m_state.isNew()) {
            QFuture<InvoiceTemplate> created = repository.createTemplate(
                request.name, request.partyId, request.notes, request.frequency,
                request.intervalDays, request.dayOfMonth, todayIst(), request.endDate,
                request.maxOccurrences, request.lines);
            const Outcome<InvoiceTemplate> outcome = co_await outcomeOf(std::move(created));
            failure = outcome.error;
        } else {
            QFuture<void> saved = repository.saveTemplateChanges(*m_state.templateId(),
                                                                 request.changes(), request.lines);
            const Outcome<void> outcome = co_await outcomeOf(std::move(saved));
            failure = outcome.error;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    m_state.setSaving(false);
    m_save->setEnabled(true);
    m_save->setText(QStringLiteral("Save"));
    if (failure) {
        showSnack(this, QStringLiteral("Error: ") + failureMessage(failure));
        co_return;
    }
    m_container.invalidate(recurringDueProvider);
    back();
}

} // namespace tarsin
