/*
 * Runs an import from choosing a CSV file to writing its valid rows. A worker thread reads and
 * parses the file, then the screen's own thread loads the live records, builds the preview and
 * stores it. Fields hold the state, and refresh derives from them which page, banners and buttons
 * are seen, so it must follow each change to them. The longer steps are coroutines started by
 * button clicks; the screen can be deleted while they wait, so they look at a QPointer before
 * touching it again. The list model points into the stored preview instead of copying it.
 */
#include "import/ui/import_screen.h"

#include "items/item_providers.h"
#include "parties/party_providers.h"
#include "shared/file_save.h"
#include "shared/providers/provider_container.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/dialog_helpers.h"
#include "shared/ui/responsive.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"
#include "shared/user_facing_error.h"

#include <QAbstractListModel>
#include <QCoro/QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <stdexcept>

#include "import/csv_import_format.h"
#include "import/import_file.h"
#include "import/ui/import_pickers.h"

namespace tarsin {

// The preview's lines for a list view that asks only for the lines it shows.
class ImportPreviewModel final : public QAbstractListModel
{
public:
    using QAbstractListModel::QAbstractListModel;

    // Keeps the pointer, not a copy: the vector must stay alive and unchanged until the next call.
    // The reset makes the view forget all it knew of the old rows.
    void setRows(const std::vector<ImportTableRow> *rows, QColor error, QColor success,
                 QColor muted)
    {
        beginResetModel();
        m_rows = rows;
        m_error = error;
        m_success = success;
        m_muted = muted;
        endResetModel();
    }
    int rowCount(const QModelIndex &parent = {}) const override
    {
        // A flat list has no children, so a valid parent gets 0, as does a model that has no rows
        // set yet.
        return parent.isValid() || !m_rows ? 0 : int(m_rows->size());
    }
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!m_rows || index.row() < 0 || index.row() >= int(m_rows->size()))
            return {};
        const ImportTableRow &row = (*m_rows)[std::size_t(index.row())];
        if (role == Qt::DisplayRole) {
            // A valid row shows its detail and a bad one its errors on one line. A bad row titled
            // "Row 4" with errors A and B reads "Row 4", "A  B", "Row 4" on three lines; an empty
            // second part is left out.
            const QString second = row.valid ? row.detail : row.errors.join(QStringLiteral("  "));
            QString text = row.title;
            if (!second.isEmpty())
                text += QLatin1Char('\n') + second;
            return QString(text + QStringLiteral("\nRow ") + QString::number(row.rowNumber));
        }
        if (role == Qt::ForegroundRole)
            return QVariant::fromValue(!row.valid ? m_error : (row.exists ? m_muted : m_success));
        // The same choice as the colour above, as a word. Validity is tested first because
        // `exists` has a meaning only for valid rows.
        if (role == Qt::UserRole)
            return QVariant(
                !row.valid ? QStringLiteral("error")
                           : (row.exists ? QStringLiteral("exists") : QStringLiteral("ready")));
        return {};
    }

private:
    // Not owned; points to the rows inside the screen's m_preview.
    const std::vector<ImportTableRow> *m_rows = nullptr;
    QColor m_error, m_success, m_muted;
};

namespace {

QLabel *makeBanner(const QColor &background, const QColor &text, QWidget *parent,
                   const QString &objectName)
{
    QLabel *banner = makeLabel(QString(), TextSlot::BodyMedium, parent, objectName);
    banner->setWordWrap(true);
    banner->setContentsMargins(12, 8, 12, 8);
    banner->setStyleSheet(QStringLiteral("background: ") + cssColor(background) +
                          QStringLiteral("; color: ") + cssColor(text) +
                          QStringLiteral("; border-radius: 8px;"));
    // Stays hidden until refresh finds a reason to show it.
    banner->hide();
    return banner;
}

QLabel *makeChip(const QColor &background, const QColor &text, QWidget *parent,
                 const QString &objectName)
{
    QLabel *chip = makeLabel(QString(), TextSlot::LabelLarge, parent, objectName);
    chip->setContentsMargins(10, 4, 10, 4);
    chip->setStyleSheet(QStringLiteral("background: ") + cssColor(background) +
                        QStringLiteral("; color: ") + cssColor(text) +
                        QStringLiteral("; border-radius: 12px;"));
    return chip;
}

// Runs on a worker thread, so it works from its arguments alone and touches no widget. A file that
// was read but cannot be used comes back as a result with errors; a file that cannot be read at
// all makes readImportFile throw, which the caller handles.
ReadFileResult readAndParse(const QString &path, ImportKind kind, ImportEncoding encoding)
{
    ReadFileResult read;
    read.path = path;
    read.fileName = QFileInfo(path).fileName();
    const ImportFileBytes file = readImportFile(path, kMaxImportBytes);
    // Goes into both lists, so the error is found whichever kind the caller goes on to preview.
    const auto refuse = [&read](const QString &error) {
        read.items.errors.append(error);
        read.parties.errors.append(error);
    };
    if (file.isTooLarge) {
        // The figure in this text is written by hand; changing kMaxImportBytes means changing it
        // here too.
        refuse(QStringLiteral("The file is too large to import (the limit is 20 MB)."));
        return read;
    }
    const DecodedImport decoded = decodeImportBytes(file.bytes, encoding);
    if (decoded.error) {
        // refresh offers the Windows-1252 button by this flag, and readAsWindows1252 does nothing
        // without it.
        read.isNotUtf8 = true;
        refuse(*decoded.error);
        return read;
    }
    read.warning = decoded.note;
    if (kind == ImportKind::items)
        read.items = parseItemsCsv(decoded.text);
    else
        read.parties = parsePartiesCsv(decoded.text);
    return read;
}

} // namespace

// Creates all four pages once and stacks them; later changes just switch between them. `container`
// is kept for the providers read in the coroutines, so it must outlive the screen.
ImportScreen::ImportScreen(ProviderContainer &container, ImportKind kind,
                           std::function<void()> onBack, QWidget *parent)
    : QWidget(parent)
    , m_goBack(std::move(onBack))
    , m_container(container)
    , m_kind(kind)
{
    setObjectName(QStringLiteral("importScreen"));
    const ColorScheme &scheme = appThemeOf(palette()).scheme;
    const AppStatusColors status = appStatusColorsOf(palette());

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QHBoxLayout *bar = nullptr;
    outer->addWidget(makeTopBar(this, 12, &bar));
    QPushButton *back = makeButton(QStringLiteral("Back"), ButtonVariant::Plain, this,
                                   QStringLiteral("importBack"));
    back->setIcon(appIcon(QStringLiteral("chevronLeft"), scheme.primary));
    connect(back, &QPushButton::clicked, this, [this] { goBack(); });
    bar->addWidget(back);
    bar->addWidget(makeLabel(QStringLiteral("Import ") + importKindLabel(kind),
                             TextSlot::TitleLarge, this, QStringLiteral("importTitle")));
    bar->addStretch(1);

    auto *body = new QVBoxLayout;
    body->setContentsMargins(pagePadding(this));
    body->setSpacing(12);
    outer->addLayout(body, 1);

    auto *toolbar = new QHBoxLayout;
    toolbar->setSpacing(8);
    QPushButton *download = makeButton(QStringLiteral("Download template"), ButtonVariant::Outlined,
                                       this, QStringLiteral("downloadTemplate"));
    // The returned task is dropped here and in the other handlers; the coroutine still runs to its
    // end by itself. That is why these methods handle their own failures and lifetime instead of
    // leaving them to a caller.
    connect(download, &QPushButton::clicked, this, [this] { saveTemplate(); });
    QPushButton *choose = makeButton(QStringLiteral("Choose CSV file"), ButtonVariant::Filled, this,
                                     QStringLiteral("chooseFile"));
    connect(choose, &QPushButton::clicked, this, [this] { pickAndReadFile(); });
    m_fileLabel = makeMutedLabel(QString(), TextSlot::BodyMedium, this, QStringLiteral("fileName"));
    toolbar->addWidget(download);
    toolbar->addWidget(choose);
    toolbar->addWidget(m_fileLabel, 1);
    body->addLayout(toolbar);

    m_warningBanner = makeBanner(status.infoContainer, status.onInfoContainer, this,
                                 QStringLiteral("encodingWarning"));
    body->addWidget(m_warningBanner);
    m_gstBanner = makeBanner(status.warningContainer, status.onWarningContainer, this,
                             QStringLiteral("gstMissingBanner"));
    m_gstBanner->setText(QStringLiteral("No GST column found \u2014 all items will be imported at "
                                        "0% GST. Add a \"GST Rate\" column, or edit rates after "
                                        "import."));
    body->addWidget(m_gstBanner);

    m_pages = new QStackedLayout;
    m_loadingPage = new QWidget(this);
    auto *loadingLayout = new QVBoxLayout(m_loadingPage);
    auto *ring = new QProgressBar(m_loadingPage);
    ring->setObjectName(QStringLiteral("importLoading"));
    // A range of 0 to 0 makes the bar show endless activity, as the length of the read is not
    // known.
    ring->setRange(0, 0);
    loadingLayout->addWidget(ring, 0, Qt::AlignCenter);
    m_pages->addWidget(m_loadingPage);

    m_intro = new QWidget(this);
    m_intro->setObjectName(QStringLiteral("importIntro"));
    auto *introLayout = new QVBoxLayout(m_intro);
    introLayout->addStretch();
    QLabel *introTitle = makeLabel(QStringLiteral("Import your ") + importKindNoun(kind) +
                                       QStringLiteral(" list from a spreadsheet"),
                                   TextSlot::TitleMedium, m_intro, QStringLiteral("introTitle"));
    introTitle->setAlignment(Qt::AlignCenter);
    introLayout->addWidget(introTitle);
    QLabel *introText = makeMutedLabel(
        QStringLiteral("Download the template, fill it in (or export from your old software as "
                       "CSV), then choose the file. You'll see a preview before anything is saved "
                       "\u2014 only valid rows are imported."),
        TextSlot::BodyMedium, m_intro, QStringLiteral("introText"));
    introText->setWordWrap(true);
    introText->setAlignment(Qt::AlignCenter);
    introText->setMaximumWidth(460);
    // Centred by the spare width on both sides, not by an alignment: an aligned label keeps
    // its one-line height and cuts the text it wraps.
    introText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Stretches of 1, 2 and 1 give the text about half the width, some 400 of 800 pixels, until
    // its maximum of 460 is reached; the sides take the rest.
    auto *introRow = new QHBoxLayout;
    introRow->addStretch(1);
    introRow->addWidget(introText, 2);
    introRow->addStretch(1);
    introLayout->addLayout(introRow);
    introLayout->addStretch();
    m_pages->addWidget(m_intro);

    m_fileErrors = new QWidget(this);
    m_fileErrors->setObjectName(QStringLiteral("importFileErrors"));
    auto *errorsLayout = new QVBoxLayout(m_fileErrors);
    errorsLayout->addStretch();
    QLabel *cant = makeLabel(QStringLiteral("This file can't be imported"), TextSlot::TitleMedium,
                             m_fileErrors);
    cant->setAlignment(Qt::AlignCenter);
    errorsLayout->addWidget(cant);
    // A layout of its own for the error lines, so that clearing them leaves the title and the
    // button in place.
    m_fileErrorLines = new QVBoxLayout;
    errorsLayout->addLayout(m_fileErrorLines);
    m_readAsWestern = makeButton(QStringLiteral("Read as Windows-1252"), ButtonVariant::Outlined,
                                 m_fileErrors, QStringLiteral("readAsWindows1252"));
    connect(m_readAsWestern, &QPushButton::clicked, this, [this] { readAsWindows1252(); });
    errorsLayout->addWidget(m_readAsWestern, 0, Qt::AlignCenter);
    errorsLayout->addStretch();
    m_pages->addWidget(m_fileErrors);

    m_previewPage = new QWidget(this);
    m_previewPage->setObjectName(QStringLiteral("importPreviewList"));
    auto *previewLayout = new QVBoxLayout(m_previewPage);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    auto *chips = new QHBoxLayout;
    chips->setSpacing(8);
    m_readyChip = makeChip(status.successContainer, status.onSuccessContainer, m_previewPage,
                           QStringLiteral("readyChip"));
    m_existingChip = makeChip(status.infoContainer, status.onInfoContainer, m_previewPage,
                              QStringLiteral("existingChip"));
    m_errorsChip = makeChip(status.warningContainer, status.onWarningContainer, m_previewPage,
                            QStringLiteral("errorsChip"));
    chips->addWidget(m_readyChip);
    chips->addWidget(m_existingChip);
    chips->addWidget(m_errorsChip);
    chips->addStretch();
    previewLayout->addLayout(chips);
    m_list = new QListView(m_previewPage);
    m_list->setObjectName(QStringLiteral("importRows"));
    // Lets the view take one item's size for all, so laying out a long file does not mean asking
    // the model about each row.
    m_list->setUniformItemSizes(true);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_model = new ImportPreviewModel(m_list);
    m_list->setModel(m_model);
    previewLayout->addWidget(m_list, 1);
    m_pages->addWidget(m_previewPage);
    body->addLayout(m_pages, 1);

    m_actionBar = new QWidget(this);
    m_actionBar->setObjectName(QStringLiteral("importActionBar"));
    auto *actions = new QHBoxLayout(m_actionBar);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->addStretch();
    m_cancel = makeButton(QStringLiteral("Cancel"), ButtonVariant::Plain, m_actionBar,
                          QStringLiteral("cancelImport"));
    connect(m_cancel, &QPushButton::clicked, this, [this] { goBack(); });
    m_busyBar = new QProgressBar(m_actionBar);
    m_busyBar->setObjectName(QStringLiteral("importProgress"));
    m_busyBar->setRange(0, 0);
    m_busyBar->setMaximumWidth(120);
    m_import =
        makeButton(QString(), ButtonVariant::Filled, m_actionBar, QStringLiteral("commitImport"));
    connect(m_import, &QPushButton::clicked, this, [this] { commitImport(); });
    actions->addWidget(m_cancel);
    actions->addWidget(m_busyBar);
    actions->addWidget(m_import);
    body->addWidget(makeDivider(Qt::Horizontal, this));
    body->addWidget(m_actionBar);
    // Comes last because it touches widgets made throughout the constructor. With no preview yet
    // it opens the intro page.
    refresh();
}

ImportScreen::~ImportScreen() = default;

void ImportScreen::goBack()
{
    if (m_goBack)
        m_goBack();
}

// Brings every changing widget in line with the fields and can be called at any time. Loading wins
// over everything, then comes the intro when there is no preview, then file errors, then the
// preview itself.
void ImportScreen::refresh()
{
    m_fileLabel->setText(m_fileName.value_or(QString()));
    m_warningBanner->setText(m_warning.value_or(QString()));
    m_warningBanner->setVisible(m_warning.has_value());
    // False for errors of the whole file; rows with errors of their own still count as a preview.
    const bool shown = m_preview && m_preview->errors.isEmpty();
    m_gstBanner->setVisible(shown && m_preview->gstMissing);
    // The earlier preview is only covered, not dropped, so it is back on screen if the new read
    // fails.
    if (m_loading) {
        m_pages->setCurrentWidget(m_loadingPage);
    } else if (!m_preview) {
        m_pages->setCurrentWidget(m_intro);
    } else if (!m_preview->errors.isEmpty()) {
        // The lines are made anew on each refresh; without clearing, the old ones would pile up.
        clearLayout(m_fileErrorLines);
        for (const QString &error : m_preview->errors) {
            QLabel *line =
                makeLabel(error, TextSlot::BodyMedium, m_fileErrors, QStringLiteral("fileError"));
            line->setAlignment(Qt::AlignCenter);
            line->setWordWrap(true);
            m_fileErrorLines->addWidget(line);
        }
        m_readAsWestern->setVisible(m_isNotUtf8);
        m_pages->setCurrentWidget(m_fileErrors);
    } else {
        m_pages->setCurrentWidget(m_previewPage);
    }
    m_actionBar->setVisible(!m_loading && shown);
    m_cancel->setEnabled(!m_busy);
    m_busyBar->setVisible(m_busy);
    if (shown) {
        // Of 10 rows with 2 existing and 1 invalid, 7 are ready and the button says "Import 7
        // items". The chips for existing and invalid rows are hidden at zero, while the ready chip
        // stays.
        const int n = m_preview->toImportCount();
        const int existing = m_preview->existingCount();
        const int invalid = m_preview->invalidCount();
        m_readyChip->setText(QString::number(n) + QStringLiteral(" ready"));
        m_existingChip->setText(QString::number(existing) +
                                QStringLiteral(" already exist (skipped)"));
        m_existingChip->setVisible(existing > 0);
        m_errorsChip->setText(QString::number(invalid) + QStringLiteral(" with errors (skipped)"));
        m_errorsChip->setVisible(invalid > 0);
        m_import->setText(n == 0 ? QStringLiteral("Nothing to import")
                                 : QStringLiteral("Import ") + importCountText(m_kind, n));
        // With nothing to import the button stays visible but disabled, and its text says why.
        m_import->setEnabled(n >= 1 && !m_busy);
    }
}

QCoro::Task<> ImportScreen::pickAndReadFile()
{
    QPointer<ImportScreen> self(this);
    const FileTypeGroup types{QStringLiteral("CSV"), {QStringLiteral("csv")}};
    const std::optional<QString> path =
        co_await m_container.read(importFilePickerProvider).pickFile(types);
    // Cancelling the dialog leaves the current file and preview as they were.
    if (!self || !path)
        co_return;
    co_await readFile(*path, ImportEncoding::Utf8);
}

// Reads the last shown file again from m_path, without a new dialog, after its bytes failed to
// decode as UTF-8.
QCoro::Task<> ImportScreen::readAsWindows1252()
{
    if (m_loading || !m_isNotUtf8 || m_path.isEmpty())
        co_return;
    co_await readFile(m_path, ImportEncoding::Windows1252);
}

// The path is taken by value because the coroutine outlives the call and m_path, which
// readAsWindows1252 passes in, is assigned again before it ends.
QCoro::Task<> ImportScreen::readFile(QString path, ImportEncoding encoding)
{
    QPointer<ImportScreen> self(this);
    m_loading = true;
    refresh();
    try {
        // Copied to a local so that the worker captures plain values and never reaches into the
        // screen.
        const ImportKind kind = m_kind;
        // The read travels behind one pointer: the coroutine frame holds nothing else of it.
        QFuture<std::shared_ptr<ReadFileResult>> job = QtConcurrent::run([path, kind, encoding] {
            // Carried as text: the worker's future would keep only std::exception of it.
            try {
                return std::make_shared<ReadFileResult>(readAndParse(path, kind, encoding));
            } catch (const std::exception &error) {
                // A failed read still yields a result, with only `failure` filled in, so the
                // future itself completes normally.
                auto failed = std::make_shared<ReadFileResult>();
                failed->failure = failureMessage(error);
                return failed;
            }
        });
        // Execution continues here on the screen's thread. If the screen has gone meanwhile, the
        // worker's result is simply dropped.
        const std::shared_ptr<ReadFileResult> read = co_await job;
        if (!self)
            co_return;
        // Thrown again on this side, so that failed reads and failed repository calls end in the
        // one handler below.
        if (read->failure)
            throw UserFacingError(*read->failure);
        std::shared_ptr<ImportPreview> preview;
        if (kind == ImportKind::items) {
            // The live items are loaded for each file read, after parsing, so duplicates are
            // judged against the catalogue as it is now and not as it was when the screen opened.
            QFuture<std::vector<Item>> live = m_container.read(itemRepositoryProvider).liveItems();
            const std::vector<Item> items = co_await live;
            if (!self)
                co_return;
            preview = std::make_shared<ImportPreview>(buildItemImportPreview(read->items, items));
        } else {
            QFuture<std::vector<Party>> live =
                m_container.read(partyRepositoryProvider).getLiveParties();
            const std::vector<Party> parties = co_await live;
            if (!self)
                co_return;
            preview =
                std::make_shared<ImportPreview>(buildPartyImportPreview(read->parties, parties));
        }
        showRead(*read, std::move(*preview));
    } catch (const std::exception &error) {
        // File name, path and preview are set only in showRead, so a failure before it leaves the
        // previous file's state whole; just the loading state is undone and the reason shown.
        if (self) {
            m_loading = false;
            refresh();
            showSnack(this, QStringLiteral("Could not read the file: ") + failureMessage(error));
        }
    }
}

// Replaces the whole state of the previous file in one step, also for a file whose preview holds
// nothing but errors. Nothing waits in between, so no half-changed state is drawn.
void ImportScreen::showRead(const ReadFileResult &read, ImportPreview preview)
{
    m_fileName = read.fileName;
    m_path = read.path;
    m_isNotUtf8 = read.isNotUtf8;
    m_preview = std::move(preview);
    m_warning = read.warning;
    m_loading = false;
    const AppStatusColors status = appStatusColorsOf(palette());
    // The model points into m_preview, so it has to be given the rows again right after the
    // assignment above, before the event loop lets the list ask for lines.
    m_model->setRows(&m_preview->rows, appThemeOf(palette()).scheme.error, status.success,
                     appThemeOf(palette()).scheme.onSurfaceVariant);
    refresh();
}

QCoro::Task<> ImportScreen::commitImport()
{
    // The same conditions under which refresh disables the button, held here for the method
    // itself.
    if (!m_preview || m_preview->toImportCount() < 1 || m_busy)
        co_return;
    QPointer<ImportScreen> self(this);
    // Asked before m_busy is set, so a refusal has nothing to undo and the preview stays ready.
    if (m_preview->gstMissing) {
        const featureUi::ConfirmPrompt prompt{
            QStringLiteral("No GST column found"),
            QStringLiteral("This file has no GST-rate column, so all items will be imported at 0% "
                           "GST. You can edit each item's GST rate later. Import anyway?"),
            QStringLiteral("Cancel"), QStringLiteral("Import at 0% GST")};
        const bool yes = co_await featureUi::confirmPrompt(this, prompt);
        if (!self || !yes)
            co_return;
    }
    // Disables Cancel and Import while the write runs. Back in the top bar stays usable, so the
    // screen may be gone when the write ends.
    m_busy = true;
    refresh();
    try {
        int count = 0;
        if (m_kind == ImportKind::items) {
            QFuture<int> write =
                m_container.read(itemRepositoryProvider).importItems(m_preview->items);
            // The number reported to the user is the one the repository returns, not the count
            // from the preview.
            count = co_await write;
        } else {
            QFuture<int> write =
                m_container.read(partyRepositoryProvider).importParties(m_preview->parties);
            count = co_await write;
        }
        if (!self)
            co_return;
        // Shown on the window, since goBack leads to this screen's deletion and a message placed
        // on it would vanish too. m_busy stays set, so no second import can start until then.
        showSnack(window(),
                  QStringLiteral("Imported ") + importCountText(m_kind, count) + QLatin1Char('.'));
        goBack();
    } catch (const std::exception &error) {
        if (self) {
            // The preview is kept, so the user can try again at once. The message below holds only
            // as long as the repositories write all rows or none.
            m_busy = false;
            refresh();
            showSnack(this, QStringLiteral("Import failed \u2014 nothing was saved: ") +
                                failureMessage(error));
        }
    }
}

QCoro::Task<> ImportScreen::saveTemplate()
{
    QPointer<ImportScreen> self(this);
    QString content = m_kind == ImportKind::items ? itemsCsvTemplate() : partiesCsvTemplate();
    // Gives "tarsin-item-template.csv" or "tarsin-party-template.csv".
    QString fileName =
        QStringLiteral("tarsin-") + importKindNoun(m_kind) + QStringLiteral("-template.csv");
    const FileSaveResult result = co_await saveTextToChosenFolder(
        m_container.read(importFolderPickerProvider), std::move(content), std::move(fileName),
        QStringLiteral("Save template here"));
    // A result without a message ends quietly, as does one that arrives after the screen is gone.
    if (self && result.message)
        showSnack(this, *result.message);
}

} // namespace tarsin
