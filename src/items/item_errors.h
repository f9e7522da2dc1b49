#pragma once

#include "shared/user_facing_error.h"

#include <QString>

namespace tarsin {

// The refusals of the catalogue and stock screens; each message is the text the user reads.

class DuplicateBarcodeException final : public UserFacingError
{
public:
    explicit DuplicateBarcodeException(const QString &itemName)
        : UserFacingError(QStringLiteral("Barcode already used by \"") + itemName +
                          QStringLiteral("\"."))
        , m_itemName(itemName)
    {
    }
    const QString &itemName() const { return m_itemName; }

private:
    QString m_itemName;
};

class ItemImageException final : public UserFacingError
{
public:
    using UserFacingError::UserFacingError;

    static ItemImageException wrongType()
    {
        return ItemImageException(QStringLiteral("Choose a JPG or PNG image."));
    }
    static ItemImageException tooLarge()
    {
        return ItemImageException(QStringLiteral("Image is too large \u2014 the limit is 5 MB."));
    }
    static ItemImageException tooManyPixels()
    {
        return ItemImageException(
            QStringLiteral("Image is too large \u2014 the limit is 40 megapixels."));
    }
};

class EmptyCategoryNameException final : public UserFacingError
{
public:
    EmptyCategoryNameException()
        : UserFacingError(QStringLiteral("Category name cannot be empty."))
    {
    }
};

class DuplicateCategoryNameException final : public UserFacingError
{
public:
    explicit DuplicateCategoryNameException(const QString &name)
        : UserFacingError(QStringLiteral("A category named \"") + name +
                          QStringLiteral("\" already exists."))
        , m_name(name)
    {
    }
    const QString &name() const { return m_name; }

private:
    QString m_name;
};

class EmptyLocationNameException final : public UserFacingError
{
public:
    EmptyLocationNameException()
        : UserFacingError(QStringLiteral("Location name cannot be empty."))
    {
    }
};

class DuplicateLocationNameException final : public UserFacingError
{
public:
    explicit DuplicateLocationNameException(const QString &name)
        : UserFacingError(QStringLiteral("A location named \"") + name +
                          QStringLiteral("\" already exists."))
        , m_name(name)
    {
    }
    const QString &name() const { return m_name; }

private:
    QString m_name;
};

class DefaultLocationDeleteException final : public UserFacingError
{
public:
    DefaultLocationDeleteException()
        : UserFacingError(QStringLiteral("This is the default location. Make another location "
                                         "the default before deleting it."))
    {
    }
};

class EmptyItemCustomFieldNameException final : public UserFacingError
{
public:
    EmptyItemCustomFieldNameException()
        : UserFacingError(QStringLiteral("Field name cannot be empty."))
    {
    }
};

class ItemCustomFieldLimitException final : public UserFacingError
{
public:
    ItemCustomFieldLimitException()
        : UserFacingError(QStringLiteral("You can have up to 5 custom fields. Delete or rename "
                                         "an existing one first."))
    {
    }
};

// Serial tracking for an item whose stock is not all covered by in-stock serial numbers.
class UntrackedStockException final : public UserFacingError
{
public:
    using UserFacingError::UserFacingError;
};

// An adjustment of a serial-tracked item that would part its stock from its serials: units
// added without serial numbers, or removed without naming the serials that leave.
class SerialAdjustmentException final : public UserFacingError
{
public:
    using UserFacingError::UserFacingError;
};

// An adjustment that would change nothing: the quantity is empty, or its conversion from the
// secondary unit comes to less than one thousandth of the base unit.
class EmptyAdjustmentException final : public UserFacingError
{
public:
    EmptyAdjustmentException()
        : UserFacingError(QStringLiteral("Enter a quantity to adjust."))
    {
    }
};

} // namespace tarsin
