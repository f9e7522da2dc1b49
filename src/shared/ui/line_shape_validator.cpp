#include "shared/ui/line_shape_validator.h"

#include "shared/single_line_text.h"

#include <QLineEdit>

namespace tarsin {

namespace {

QString shaped(const QString &text, TypedCase typedCase)
{
    QString result = toSingleLine(text);
    switch (typedCase) {
    case TypedCase::AsTyped:
        break;
    case TypedCase::EveryLetter:
        result = result.toUpper();
        break;
    case TypedCase::WordStarts:
        for (qsizetype i = 0; i < result.size(); ++i) {
            if (i == 0 || result[i - 1].isSpace())
                result[i] = result[i].toUpper();
        }
        break;
    }
    return result;
}

} // namespace

LineShapeValidator::LineShapeValidator(QLineEdit *edit, const QValidator *inner)
    : QValidator(edit)
    , m_inner(inner)
{
}

LineShapeValidator *LineShapeValidator::of(QLineEdit *edit)
{
    // The shaper is the field's own child, so it may be changed through the field.
    if (const auto *mine = qobject_cast<const LineShapeValidator *>(edit->validator()))
        return const_cast<LineShapeValidator *>(mine);
    auto *shaper = new LineShapeValidator(edit, edit->validator());
    edit->setValidator(shaper);
    return shaper;
}

QValidator::State LineShapeValidator::validate(QString &input, int &pos) const
{
    // A CR LF pair becomes one space: the cursor moves back by what went before it.
    const qsizetype before = toSingleLine(input.left(pos)).size();
    input = shaped(input, m_case);
    pos = int(qMin(before, input.size()));
    return m_inner ? m_inner->validate(input, pos) : Acceptable;
}

void LineShapeValidator::fixup(QString &input) const
{
    input = shaped(input, m_case);
    if (m_inner)
        m_inner->fixup(input);
}

} // namespace tarsin
