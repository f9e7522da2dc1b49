#pragma once

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>

#include <functional>

class QBuffer;
class QHBoxLayout;
class QLabel;
class QPdfDocument;
class QPdfView;
class QPushButton;
class QStackedLayout;

namespace tarsin {

class ProviderContainer;
struct InvoiceFonts;

// Shows the very bytes that print and save: the PDF a build makes, drawn by QtPdf, with
// Print and Save PDF actions. A new key discards the shown pages and builds again; a build
// overtaken by a newer one is dropped.
class PdfPreviewPane final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PdfPreviewPane)

public:
    using Build = std::function<QCoro::Task<QByteArray>()>;

    explicit PdfPreviewPane(ProviderContainer &container, QWidget *parent = nullptr);
    ~PdfPreviewPane() override;

    // `fileName` is offered when saving and names the print job; pages are shown at most
    // `pageWidth` logical pixels wide.
    void showPdf(const QString &key, Build build, const QString &fileName, int pageWidth);

    const QString &key() const { return m_key; }
    const QByteArray &pdfBytes() const { return m_bytes; }
    const QString &fileName() const { return m_fileName; }
    int pageCount() const;
    bool isBuilding() const { return m_building; }

signals:
    // The pages of the latest build are on screen.
    void pagesShown();

private:
    QCoro::Task<> runBuild(quint64 generation, Build build);
    QCoro::Task<> printShown();
    QCoro::Task<> saveShown();

    ProviderContainer &m_container;
    QStackedLayout *m_stack;
    QWidget *m_loading;
    QLabel *m_error;
    QWidget *m_viewHolder;
    QPdfView *m_view;
    QPdfDocument *m_document;
    QBuffer *m_buffer;
    QPushButton *m_print;
    QPushButton *m_save;
    QString m_key;
    QString m_fileName;
    QByteArray m_bytes;
    quint64 m_generation = 0;
    bool m_building = false;
};

// A preview page's frame: a top bar with Back ("<name>Back"), the title ("<name>Title") and
// room for actions, a divider, and a body that shows a message or the pane.
struct PreviewPageFrame
{
    QLabel *title = nullptr;
    QHBoxLayout *actions = nullptr;
    QStackedLayout *body = nullptr;
    QWidget *message = nullptr;
    PdfPreviewPane *pane = nullptr;

    // Empties the actions and the message, before a page shows anew what it has read.
    void clear() const;
    // Shows `view` (made in `message`) in place of the pane.
    void showMessage(QWidget *view) const;
    void showLoading() const;
    void showError(const QString &text) const;
    // A centred "<what> not found" named `name`.
    void showNotFound(const QString &what, const QString &name) const;
    // Builds the PDF through `build` with the invoice fonts as they are now; the build fails
    // with the fonts' own error when they could not be read.
    void showPdf(ProviderContainer &container, const QString &key,
                 std::function<QCoro::Task<QByteArray>(const InvoiceFonts *)> build,
                 const QString &fileName, int pageWidth) const;
};
PreviewPageFrame makePreviewPageFrame(QWidget *page, ProviderContainer &container,
                                      const QString &name, const QString &title,
                                      std::function<void()> back, int actionSpacing);

} // namespace tarsin
