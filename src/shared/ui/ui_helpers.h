#pragma once

#include "shared/ui/app_theme.h"

#include <QSize>
#include <QString>

#include <functional>

class QFrame;
class QHBoxLayout;
class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QToolButton;
class QWidget;

namespace tarsin {

// A label that never interprets its text: names and notes typed by the user may hold "<"
// and "&", which QLabel would otherwise guess to be markup.
QLabel *makeLabel(const QString &text, TextSlot slot, QWidget *parent,
                  const QString &objectName = {});

// A form's error line: in the error colour, wrapping, hidden until it has something to say.
QLabel *makeErrorLine(QWidget *parent, const QString &objectName,
                      TextSlot slot = TextSlot::BodySmall);

// Tooltip text for outside text: tooltips guess markup like QLabel does, so a name that looks
// like markup is escaped into a paragraph that shows it as typed; other text is unchanged.
QString plainToolTip(const QString &text);

// A label in the muted text colour (onSurfaceVariant).
QLabel *makeMutedLabel(const QString &text, TextSlot slot, QWidget *parent,
                       const QString &objectName = {});

enum class ButtonVariant { Filled, Outlined, Plain, Tonal };
QPushButton *makeButton(const QString &text, ButtonVariant variant, QWidget *parent,
                        const QString &objectName = {});

// The chevron "Back" button of a top bar; `onBack` runs on a click.
QToolButton *makeBackButton(QWidget *parent, const QString &objectName,
                            std::function<void()> onBack,
                            const QString &toolTip = QStringLiteral("Back"));

// A 1-px line in outlineVariant.
QFrame *makeDivider(Qt::Orientation orientation, QWidget *parent);

// A label showing an SVG file (the brand marks) drawn at `size`, sharp on high-DPI screens.
QLabel *makeSvgLabel(const QString &file, const QSize &size, QWidget *parent,
                     const QString &objectName = {});

// Re-applies the stylesheet after a dynamic property used by it changed.
void repolish(QWidget *widget);

// Draws the label's text in the tone's colour (Plain: the palette's text colour).
void setTextTone(QLabel *label, TextTone tone);

// Empties the layout. Its widgets leave the tree at once and are deleted once the event that
// asked for this is done, so a row's own click can rebuild the list it sits in.
void clearLayout(QLayout *layout);

// A bar styled as the main layout's top bar, for full-screen pages; `row` receives its layout.
QWidget *makeTopBar(QWidget *parent, int leftMargin, QHBoxLayout **row);

// Letters upper-cased (every letter) or word starts capitalised as the user types or pastes;
// the field's change signals carry the capitalised text.
void capitaliseWhileTyping(QLineEdit *edit, bool everyLetter);

// A single-line field: pasted line breaks become spaces and at most `maxLength` characters
// are taken (one of textLimits). A text already longer, stored before the limit, is kept
// whole so that nothing is cut unseen; a store that limits it then says so on saving.
void keepToOneLine(QLineEdit *edit, int maxLength);

} // namespace tarsin
