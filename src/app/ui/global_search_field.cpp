/*
 * Acts as a button in the shape of a line edit: a press or the first typed text goes through
 * handOver, which empties the field, drops the focus and then emits paletteRequested. The icon
 * follows the palette, and the key hint follows the width.
 */
#include "app/ui/global_search_field.h"

#include "shared/ui/app_icons.h"
#include "shared/ui/app_theme.h"
#include "shared/ui/key_cap.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>

namespace tarsin {

GlobalSearchField::GlobalSearchField(QWidget *parent)
    : QLineEdit(parent)
{
    setObjectName(QStringLiteral("globalSearchField"));
    setPlaceholderText(QStringLiteral("Search parties, items, invoices\u2026"));
    setFixedHeight(36);
    setMaximumWidth(460);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_icon = addAction(QIcon(), QLineEdit::LeadingPosition);
#ifdef Q_OS_MACOS
    const QString keys = QStringLiteral("\u2318K");
#else
    const QString keys = QStringLiteral("Ctrl K");
#endif
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 8, 0);
    row->addStretch(1);
    m_chip = new KeyHintChip(keys, this, QStringLiteral("globalSearchKeyHint"));
    row->addWidget(m_chip);
    // The bar gives way on a narrow window: the field shrinks to its icon, the hint goes first.
    setMinimumWidth(40);
    // textEdited fires for the user's typing but not for clear(), so handOver can empty the field
    // without calling itself again.
    connect(this, &QLineEdit::textEdited, this, &GlobalSearchField::handOver);
    refreshIcon();
}

void GlobalSearchField::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    // With a hint 50 px wide, the field shows it from 150 px and keeps 62 px of text margin free
    // for it; at 149 px both go.
    const bool hasRoom = width() >= 3 * m_chip->sizeHint().width();
    m_chip->setVisible(hasRoom);
    setTextMargins(0, 0, hasRoom ? m_chip->sizeHint().width() + 12 : 0, 0);
}

void GlobalSearchField::handOver(const QString &text)
{
    clear();
    clearFocus();
    emit paletteRequested(text);
}

void GlobalSearchField::mousePressEvent(QMouseEvent *event)
{
    // The base class is not called, so the press places no caret and starts no selection.
    event->accept();
    handOver(QString());
}

void GlobalSearchField::refreshIcon()
{
    // The field's own look is a rule of the application's sheet.
    m_icon->setIcon(
        appIcon(QStringLiteral("search"), appThemeOf(palette()).scheme.onSurfaceVariant));
}

void GlobalSearchField::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        refreshIcon();
}

} // namespace tarsin
