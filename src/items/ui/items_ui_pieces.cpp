/*
 * Supplies small parts the items screens share: the naming scheme of their list managers, the
 * message for a failed stock change, and two icons painted in code. Both icons go through one
 * helper that prepares the canvas and pen, so they differ only in their strokes.
 */
#include "items/ui/items_ui_pieces.h"

#include "safety/closed_financial_year_exception.h"
#include "shared/ui/app_icons.h"
#include "shared/ui/async_views.h"
#include "shared/ui/snack_bar.h"
#include "shared/ui/ui_helpers.h"
#include "shared/user_facing_error.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace tarsin {

// A box named "unit" gives "unitError" and "unitAdd"; the row and button names are the same for
// each manager.
NameListEditor::Setup itemListSetup(const QString &label, const QString &fieldObjectName,
                                    const QString &emptyText, const QString &emptyObjectName)
{
    NameListEditor::Setup setup;
    setup.nameLabel = label;
    setup.emptyText = emptyText;
    setup.nameBox = fieldObjectName;
    setup.nameError = fieldObjectName + u"Error";
    setup.addButton = fieldObjectName + u"Add";
    setup.emptyLabel = emptyObjectName;
    setup.rowName = QStringLiteral("namedRow");
    setup.rowNameTakesId = false;
    setup.titleName = QStringLiteral("rowName");
    setup.renameButton = QStringLiteral("renameRow");
    setup.deleteButton = QStringLiteral("deleteRow");
    setup.labelAbove = true;
    setup.capitalisesWords = false;
    return setup;
}

void showStockChangeFailure(QWidget *anyWidget, const std::exception &error, const QString &lead)
{
    // This works because the error comes by reference and keeps its real type; the cast gives null
    // for other errors.
    if (const auto *closed = dynamic_cast<const ClosedFinancialYearException *>(&error))
        showFyClosedSnack(anyWidget, *closed);
    else
        showSnack(anyWidget, lead + failureMessage(error));
}

namespace {

QIcon drawnIcon(const QColor &colour, const std::function<void(QPainter &)> &draw)
{
    QPixmap pixmap(48, 48);
    // A new pixmap's contents are undefined, so it must be cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    draw(painter);
    return QIcon(pixmap);
}

} // namespace

QIcon minusIcon(const QColor &colour)
{
    // Runs from 10 to 38, so its middle is at 24, the centre of the 48-pixel canvas.
    return drawnIcon(colour, [](QPainter &p) { p.drawLine(10, 24, 38, 24); });
}

QIcon calendarIcon(const QColor &colour)
{
    return drawnIcon(colour, [](QPainter &p) {
        // The page spans 8 to 40 across. The rings at 16 and 32 sit 8 in from either side and
        // cross its top edge at 11.
        p.drawRoundedRect(QRectF(8, 11, 32, 29), 3, 3);
        p.drawLine(8, 19, 40, 19);
        p.drawLine(16, 6, 16, 13);
        p.drawLine(32, 6, 32, 13);
    });
}

} // namespace tarsin
