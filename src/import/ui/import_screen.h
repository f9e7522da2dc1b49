#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

#include "import/import_preview.h"

class QLabel;
class QListView;
class QPushButton;
class QProgressBar;
class QStackedLayout;
class QVBoxLayout;

namespace tarsin {

// A chosen file as read and parsed off the UI thread.
struct ReadFileResult
{
    QString path;
    QString fileName;
    std::optional<QString> warning;
    // The bytes were not UTF-8: the screen offers to read them in the Western code page.
    bool isNotUtf8 = false;
    // Why the file could not be read; nothing else is set then.
    std::optional<QString> failure;
    ImportParseResult<ItemImportRow> items;
    ImportParseResult<PartyImportRow> parties;
};

class ImportPreviewModel;
class ProviderContainer;

// "/import/items" and "/import/parties": a template to download, a CSV file to choose, a
// preview that says for every row whether it is imported, already present or wrong, and the
// import of the ready rows in one transaction.
class ImportScreen final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ImportScreen)

public:
    // `onBack` leaves the screen (the router's pop in the program).
    ImportScreen(ProviderContainer &container, ImportKind kind, std::function<void()> onBack,
                 QWidget *parent = nullptr);
    ~ImportScreen() override;

    const std::optional<ImportPreview> &preview() const { return m_preview; }
    bool isLoading() const { return m_loading; }
    bool isBusy() const { return m_busy; }

    QCoro::Task<> pickAndReadFile();
    // Reads the file shown as not UTF-8 again, in the Western code page.
    QCoro::Task<> readAsWindows1252();
    QCoro::Task<> commitImport();
    QCoro::Task<> saveTemplate();

private:
    void refresh();
    void goBack();
    void showRead(const ReadFileResult &read, ImportPreview preview);
    QCoro::Task<> readFile(QString path, ImportEncoding encoding);

    std::function<void()> m_goBack;
    ProviderContainer &m_container;
    ImportKind m_kind;
    std::optional<QString> m_fileName;
    std::optional<ImportPreview> m_preview;
    std::optional<QString> m_warning;
    QString m_path;
    bool m_isNotUtf8 = false;
    bool m_loading = false;
    bool m_busy = false;

    QLabel *m_fileLabel;
    QLabel *m_warningBanner;
    QLabel *m_gstBanner;
    QStackedLayout *m_pages;
    QWidget *m_loadingPage;
    QWidget *m_intro;
    QWidget *m_fileErrors;
    QVBoxLayout *m_fileErrorLines;
    QPushButton *m_readAsWestern;
    QWidget *m_previewPage;
    QLabel *m_readyChip;
    QLabel *m_existingChip;
    QLabel *m_errorsChip;
    QListView *m_list;
    ImportPreviewModel *m_model;
    QWidget *m_actionBar;
    QPushButton *m_cancel;
    QProgressBar *m_busyBar;
    QPushButton *m_import;
};

} // namespace tarsin
