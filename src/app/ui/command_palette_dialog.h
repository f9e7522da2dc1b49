#pragma once

#include "app/command_palette.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QFrame;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace tarsin {

class AppRouter;
class ProviderContainer;

// "Open anything": a query field over the list of screens, settings, actions and found
// records, at the top centre of the window it covers. Arrows move the selection, Enter or a
// click opens the row, Esc or a click outside closes it.
class CommandPaletteDialog final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CommandPaletteDialog)

public:
    // The keyboard goes back where it was when the palette closes, else to `focusHome`.
    CommandPaletteDialog(AppRouter &router, CommandPaletteState::Search search,
                         const QString &initialQuery, QWidget *window,
                         QWidget *focusHome = nullptr);

    QLineEdit *queryField() const { return m_query; }
    CommandPaletteState *state() const { return m_state; }
    QFrame *panel() const { return m_panel; }
    // The row widgets in display order; the selected one carries the property "selected".
    const QList<QWidget *> &rowWidgets() const { return m_rows; }
    QScrollArea *list() const { return m_scroll; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void rebuild();
    void highlight();
    void activate(const PaletteRow &row);
    void placePanel();
    void dismiss();

    AppRouter &m_router;
    CommandPaletteState *m_state;
    QFrame *m_panel;
    QLineEdit *m_query;
    QScrollArea *m_scroll;
    QVBoxLayout *m_listLayout;
    QList<QWidget *> m_rows;
    QList<PaletteRow> m_shown;
    QPointer<QWidget> m_previousFocus;
    QPointer<QWidget> m_focusHome;
    bool m_isClosing = false;
};

// Shows the palette over the window of `context`, with the query (if any) in its field and the
// caret after it; a palette already open there takes the query instead.
CommandPaletteDialog *openCommandPalette(QWidget *context, ProviderContainer &container,
                                         const QString &initialQuery = {});

} // namespace tarsin
