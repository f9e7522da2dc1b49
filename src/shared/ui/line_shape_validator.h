#pragma once

#include <QPointer>
#include <QValidator>

class QLineEdit;

namespace tarsin {

enum class TypedCase { AsTyped, WordStarts, EveryLetter };

// Shapes what a line edit takes before the change lands: line breaks become spaces and,
// when asked, letters are capitalised. Shaping
// inside validation, not after the edit, means the text the field shows is the text its change
// signals carry, so a form that copies the field on change stores exactly what the user sees. A
// validator the field had before (digits only, say) still has the last word on the shaped text.
class LineShapeValidator final : public QValidator
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LineShapeValidator)

public:
    // The field's shaper, installed (around its current validator) on first use.
    static LineShapeValidator *of(QLineEdit *edit);

    void setCase(TypedCase typedCase) { m_case = typedCase; }
    TypedCase typedCase() const { return m_case; }

    State validate(QString &input, int &pos) const override;
    void fixup(QString &input) const override;

private:
    LineShapeValidator(QLineEdit *edit, const QValidator *inner);

    QPointer<const QValidator> m_inner;
    TypedCase m_case = TypedCase::AsTyped;
};

} // namespace tarsin
